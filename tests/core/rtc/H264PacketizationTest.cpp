// Our H.264 encoder in single NAL unit mode, at the payload size the send stream gives it, through
// GStreamer's payloader as the send chain sets it up (MTU, no aggregation, colour-space extension).
#include "codecs/H264EncoderSettings.h"
#include "codecs/OpenH264Encoder.h"
#include "rtc/gst/RtpPacketSize.h"

#include "../codecs/H264TestSupport.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtp/rtp.h>

#include <gtest/gtest.h>

using namespace Halvoren;
namespace TS = Halvoren::Test;

namespace {

struct RtpPacket {
    size_t size;
    uint8_t nalType;
};

// Runs the access units through rtph264pay as our send chain configures it; the packets that come out.
std::vector<RtpPacket> Packetize(const std::vector<TS::EncodedCollector::Output>& units)
{
    gst_init(nullptr, nullptr);
    const std::string description = "appsrc name=src format=time caps=video/x-h264,stream-format=byte-stream,"
                                    "alignment=au,colorimetry=bt709 ! rtph264pay name=pay aggregate-mode=none "
                                    "config-interval=-1 mtu="
        + std::to_string(RTC::Gst::kRtpPacketSize) + " ! appsink name=sink sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    EXPECT_TRUE(pipeline && !error) << (error ? error->message : "");
    if (error)
        g_error_free(error);
    if (!pipeline)
        return {};
    GstElement* payloader = gst_bin_get_by_name(GST_BIN(pipeline), "pay");
    GstRTPHeaderExtension* colour =
        gst_rtp_header_extension_create_from_uri("http://www.webrtc.org/experiments/rtp-hdrext/color-space");
    EXPECT_TRUE(colour);
    if (colour) {
        gst_rtp_header_extension_set_id(colour, 7);
        g_signal_emit_by_name(payloader, "add-extension", colour);
        gst_object_unref(colour);
    }
    gst_object_unref(payloader);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    for (size_t i = 0; i < units.size(); ++i) {
        const auto& image = units[i].image;
        GstBuffer* buffer = gst_buffer_new_memdup(image.data(), image.size());
        GST_BUFFER_PTS(buffer) = i * GST_SECOND / 30;
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    std::vector<RtpPacket> packets;
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 20 * GST_SECOND)) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
            const auto* payload = static_cast<const uint8_t*>(gst_rtp_buffer_get_payload(&rtp));
            if (gst_rtp_buffer_get_payload_len(&rtp) > 0)
                packets.push_back({gst_buffer_get_size(buffer), uint8_t(payload[0] & 0x1f)});
            gst_rtp_buffer_unmap(&rtp);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return packets;
}

// Noise: every macroblock expensive, so units grow to the limit.
RTC::scoped_refptr<RTC::I420Buffer> Noise(int width, int height, uint32_t seed)
{
    auto buffer = RTC::I420Buffer::Create(width, height);
    auto fill = [&](uint8_t* data, int stride, int w, int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                data[size_t(y) * size_t(stride) + size_t(x)] = uint8_t(seed >> 24);
            }
    };
    fill(buffer->MutableDataY(), buffer->StrideY(), width, height);
    fill(buffer->MutableDataU(), buffer->StrideU(), buffer->ChromaWidth(), buffer->ChromaHeight());
    fill(buffer->MutableDataV(), buffer->StrideV(), buffer->ChromaWidth(), buffer->ChromaHeight());
    return buffer;
}

} // namespace

// Single NAL unit mode knows no fragmentation (28, 29) or aggregation (24 to 27) packets: each unit
// must reach the network whole, in one packet within our packet size.
TEST(H264Packetization, SingleNalUnitModeSendsEachUnitInOnePacket)
{
    H264EncoderSettings settings;
    settings.packetization_mode = RTC::H264PacketizationMode::SingleNalUnit;
    OpenH264Encoder encoder(settings);
    // Noise at a generous rate: units as large as the encoder makes them.
    auto codec = TS::H264Codec(1280, 720, 20000);
    const RTC::VideoEncoder::Settings encoderSettings(RTC::VideoEncoder::Capabilities(false), 2,
                                                      RTC::Gst::kMaxRtpPayloadSize);
    ASSERT_EQ(0, encoder.InitEncode(&codec, encoderSettings));
    TS::EncodedCollector collector;
    encoder.RegisterEncodeCompleteCallback(&collector);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(0, encoder.Encode(TS::MakeFrame(Noise(1280, 720, uint32_t(i + 1)), uint32_t(i * 3000)), nullptr));
    ASSERT_EQ(10u, collector.outputs.size());

    const auto packets = Packetize(collector.outputs);
    ASSERT_GT(packets.size(), 100u);
    for (const auto& packet : packets) {
        EXPECT_TRUE(packet.nalType >= 1 && packet.nalType <= 23) << int(packet.nalType);
        EXPECT_LE(packet.size, RTC::Gst::kRtpPacketSize);
    }
}
