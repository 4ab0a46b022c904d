// The receive stream's answer to a decoder that falls behind: access units that waited too long are
// skipped up to the next key frame, which is asked for, so the delay cannot grow without end. A packet
// the jitter buffer still waits for long after it went missing asks for a key frame without stopping
// the decoding, a packet given up for that key frame skips to it. Real VP8 access units from our
// encoder, decoded by our decoder.
#include "rtc/base/RefCountedObject.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoDecoderFactoryTemplate.h"
#include "rtc/codecs/VideoEncoder.h"
#include "rtc/codecs/VpxCodecs.h"
#include "rtc/gst/GstUtils.h"
#include "rtc/gst/MediaStreams.h"
#include "rtc/pc/MediaTracks.h"
#include "support/VideoPattern.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace Halvoren::RTC;

namespace {

constexpr int kUnits = 10;

struct Collector : EncodedImageCallback {
    Result OnEncodedImage(const EncodedImage& image, const CodecSpecificInfo*) override
    {
        encoded.push_back(image);
        return Result(Result::OK);
    }
    std::vector<EncodedImage> encoded;
};

// kUnits VP8 access units, key frames where asked.
std::vector<EncodedImage> Stream(const std::set<int>& keys)
{
    Collector collector;
    auto encoder = CreateVpxEncoder(false);
    VideoCodec codec;
    codec.codecType = kVideoCodecVP8;
    codec.width = 320;
    codec.height = 240;
    codec.maxFramerate = 30;
    codec.startBitrate = 500;
    codec.maxBitrate = 500;
    codec.numberOfSimulcastStreams = 1;
    if (encoder->InitEncode(&codec, VideoEncoder::Settings(VideoEncoder::Capabilities(false), 1, 1200)) != 0)
        return {};
    encoder->RegisterEncodeCompleteCallback(&collector);
    for (int n = 0; n < kUnits; ++n) {
        const std::vector<VideoFrameType> types {keys.count(n) ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta};
        encoder->Encode(VideoFrame::Builder().set_video_frame_buffer(Halvoren::Test::MovingPattern(320, 240, n)).build(), &types);
    }
    encoder->Release();
    return collector.encoded;
}

struct Counter : VideoSinkInterface<VideoFrame> {
    void OnFrame(const VideoFrame&) override { ++frames; }
    int frames = 0;
};

class Source : public AdaptedVideoTrackSource {};

} // namespace

TEST(VideoReceiveStream, AccessUnitsThatWaitedTooLongAreSkippedToTheNextKeyFrame)
{
    ASSERT_TRUE(Gst::EnsureInitialized());
    constexpr int64_t kLate = 2 * Gst::VideoReceiveStream::kMaxDecodeWaitUs;
    struct Case {
        const char* what;
        std::set<int> keys;
        std::map<int, int64_t> waitedUs; // by unit; 0 for the rest
        int decoded;
        bool keyRequested;
        int stalledBefore = -1;     // the unit before which a packet's wait stalls
        int placeholderBefore = -1; // the unit before which a packet was given up for a key frame
    };
    const Case cases[] = {
        {"in time", {0}, {}, kUnits, false},
        {"waited, but not too long", {0}, {{4, Gst::VideoReceiveStream::kMaxDecodeWaitUs}}, kUnits, false},
        {"a late delta skips the rest", {0}, {{3, kLate}}, 3, true},
        {"a late delta skips to the next key", {0, 6}, {{3, kLate}, {4, kLate}}, 3 + 4, true},
        {"a late key frame is decoded", {0, 6}, {{6, kLate}}, kUnits, false},
        {"a stalled wait asks for a key frame and decodes on", {0, 6}, {}, kUnits, true, 3},
        {"a packet given up for the key frame asked for skips to it", {0, 6}, {}, 3 + 4, true, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto units = Stream(c.keys);
        ASSERT_EQ(units.size(), size_t(kUnits));
        VideoDecoderFactoryTemplate<LibvpxVp8DecoderTemplateAdapter> factory;
        auto source = make_ref_counted<Source>();
        Counter counter;
        source->AddOrUpdateSink(&counter, VideoSinkWants());
        int keyRequests = 0;
        Gst::VideoReceiveStream stream(&factory, SdpVideoFormat("VP8"), source, [&] { ++keyRequests; });
        uint16_t sequenceNumber = 0; // one packet a unit after the first
        for (int n = 0; n < kUnits; ++n) {
            if (n == c.stalledBefore)
                stream.OnStalledGap();
            if (n == c.placeholderBefore)
                stream.OnRtpPacket(sequenceNumber++, true);
            // Before the first key frame every packet asks for one.
            if (n > 0)
                stream.OnRtpPacket(sequenceNumber++);
            GstBuffer* buffer = gst_buffer_new_memdup(units[n].data(), units[n].size());
            if (!units[n].IsKey())
                GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
            const auto waited = c.waitedUs.find(n);
            stream.OnAccessUnit(buffer, nullptr, waited == c.waitedUs.end() ? 0 : waited->second);
            gst_buffer_unref(buffer);
        }
        stream.Stop();
        source->RemoveSink(&counter);
        EXPECT_EQ(counter.frames, c.decoded);
        EXPECT_EQ(keyRequests > 0, c.keyRequested);
        EXPECT_EQ(stream.counters().framesDropped, uint32_t(kUnits - c.decoded));
    }
}
