/*
 * Drives the OpenH264 encoder through its life cycle, thread choice, simulcast, temporal layers
 * and packet size limits, and decodes its output with the FFmpeg decoder where picture content
 * matters. The encoder needs InitEncode and then a registered callback before Encode delivers
 * anything; each encoded layer reaches the collector as one output. Simulcast data is indexed from
 * the smallest layer, but outputs arrive largest first. Tests that look at picture quality keep or
 * regenerate the moving pattern by frame index, so the source of a decoded picture can be found
 * again.
 */
#include <gtest/gtest.h>

#include "H264TestSupport.h"
#include "support/LogTail.h"
#include "codecs/FFmpegAVCDecoder.h"
#include "codecs/OpenH264Encoder.h"
#include "rtc/codecs/ScalableVideoController.h"
#include "rtc/codecs/VideoCodec.h"

using namespace Halvoren;
namespace TS = Halvoren::Test;

namespace {

// Three simulcast streams, lowest first, each half the size of the next.
RTC::VideoCodec SimulcastCodec(int width, int height)
{
    auto codec = TS::H264Codec(width, height, 1500);
    codec.numberOfSimulcastStreams = 3;
    for (int s = 0; s < 3; ++s) {
        auto& stream = codec.simulcastStream[s];
        // The shift halves the size once per step below the top, so a width of 644 gives 161, 322
        // and 644. A size that is not a multiple of four loses its remainder in the lower streams.
        stream.width = width >> (2 - s);
        stream.height = height >> (2 - s);
        stream.maxFramerate = 30;
        stream.numberOfTemporalLayers = 1;
        stream.minBitrate = 50;
        // Target and maximum double per stream: 150, 300, 600 and 300, 600, 1200 kbit/s.
        stream.targetBitrate = 150u << s;
        stream.maxBitrate = 300u << s;
    }
    return codec;
}

// One core is reported and loss notification is off. The payload limit matters to the single NAL
// unit test, which passes its own value explicitly.
RTC::VideoEncoder::Settings EncoderSettings(size_t maxPayload = 1200)
{
    return RTC::VideoEncoder::Settings(RTC::VideoEncoder::Capabilities(false), 1, maxPayload);
}

// Takes bits per second, while the codec settings above are in kilobits. The position in the list
// is the simulcast index, and the whole rate of a stream is put on temporal layer 0.
RTC::VideoBitrateAllocation Allocation(std::initializer_list<uint32_t> perStream)
{
    RTC::VideoBitrateAllocation allocation;
    size_t s = 0;
    for (uint32_t bps : perStream)
        allocation.SetBitrate(s++, 0, bps);
    return allocation;
}

// Gives each simulcast layer a decoder of its own, because each layer is a separate H.264 stream
// whose delta frames build on earlier frames of that layer. Both vectors get their final size in
// the constructor: the decoders hold pointers to elements of `collectors`, which would dangle if
// that vector grew.
struct Decoders {
    explicit Decoders(size_t count) : decoders(count), collectors(count)
    {
        RTC::VideoDecoder::Settings settings;
        settings.set_codec_type(RTC::kVideoCodecH264);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(decoders[i].Configure(settings));
            decoders[i].RegisterDecodeCompleteCallback(&collectors[i]);
        }
    }
    std::vector<FFmpegAVCDecoder> decoders;
    std::vector<TS::DecodedCollector> collectors;
};

} // namespace

TEST(OpenH264Encoder, RefusesBadSettingsAndFramesBeforeItIsReady)
{
    OpenH264Encoder encoder({});
    const auto frame = TS::MakeFrame(TS::MovingPattern(64, 64, 0), 0);
    EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_UNINITIALIZED, encoder.Encode(frame, nullptr));

    // Each of these settings spoils a single field of an otherwise valid codec, so a refusal can
    // be put down to that field.
    auto vp8 = TS::H264Codec(64, 64, 300);
    vp8.codecType = RTC::kVideoCodecVP8;
    auto noHeight = TS::H264Codec(64, 0, 300);
    auto noRate = TS::H264Codec(64, 64, 300);
    noRate.maxFramerate = 0;
    for (const auto* codec : {&vp8, &noHeight, &noRate})
        EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_ERR_PARAMETER, encoder.InitEncode(codec, EncoderSettings()));
    EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_ERR_PARAMETER, encoder.InitEncode(nullptr, EncoderSettings()));

    auto codec = TS::H264Codec(64, 64, 300);
    ASSERT_EQ(0, encoder.InitEncode(&codec, EncoderSettings()));
    TS::LogTail log;
    // Initialisation alone is not enough. Without a callback the encoder would have nowhere to
    // deliver the frame, so it must refuse with the same code as before InitEncode and say why in
    // the log.
    EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_UNINITIALIZED, encoder.Encode(frame, nullptr));
    EXPECT_TRUE(log.Contains("InitEncode() has been called, but an encode callback function has not been set"));

    TS::EncodedCollector collector;
    encoder.RegisterEncodeCompleteCallback(&collector);
    // A frame of another size than the encoder was set up for is refused, not read past its end.
    EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_ERR_PARAMETER, encoder.Encode(TS::MakeFrame(TS::MovingPattern(32, 32, 0), 0), nullptr));
    // The refused frame size must leave the encoder usable: the matching frame is accepted
    // afterwards, and it is the only one that produces an output.
    EXPECT_EQ(0, encoder.Encode(frame, nullptr));
    EXPECT_EQ(1u, collector.outputs.size());
    // Release takes the encoder back to the uninitialised state, so another InitEncode is needed
    // before encoding.
    encoder.Release();
    EXPECT_EQ(RTC::WEBRTC_VIDEO_CODEC_UNINITIALIZED, encoder.Encode(frame, nullptr));
}

TEST(OpenH264Encoder, ThreadCountBySizeCoresAndLimit)
{
    // Size and core count suggest a number of threads and the limit caps it: 3840x2160 on nine
    // cores gives 8, but 4 under a limit of 4. An absent limit means one thread, not an unlimited
    // number. At 1920x1080, eight cores give 3 and four cores give 2, while 640x480 stays at one
    // thread even with ten cores.
    struct Case {
        std::optional<int> limit;
        int width, height, cores, threads;
    } cases[] = {
        {4, 1920, 1080, 10, 4}, {4, 1280, 720, 10, 2}, {4, 640, 480, 10, 1}, {std::nullopt, 1920, 1080, 10, 1},
        {16, 3840, 2160, 16, 8}, {16, 1920, 1080, 8, 3}, {16, 1920, 1080, 4, 2}, {1, 1920, 1080, 16, 1},
        // Beyond 1080p the same steps: eight threads only with more than eight cores.
        {16, 3840, 2160, 6, 3}, {16, 3840, 2160, 8, 3}, {16, 3840, 2160, 9, 8}, {4, 3840, 2160, 9, 4},
        {16, 3840, 2160, 2, 1}, {16, 2560, 1440, 4, 2}, {std::nullopt, 3840, 2160, 16, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.threads, OpenH264Encoder::NumberOfThreads(c.limit, c.width, c.height, c.cores))
            << c.width << "x" << c.height << " cores " << c.cores;
}

// 720p at 2 Mbit/s, decoded again by our FFmpeg decoder: the first frame is an IDR, later ones are
// not unless asked, and the pictures come back close to what went in.
TEST(OpenH264Encoder, EncodesWhatTheDecoderGivesBack)
{
    OpenH264Encoder encoder({});
    auto codec = TS::H264Codec(1280, 720, 2000);
    codec.numberOfSimulcastStreams = 1; // its size left to the codec's, as our send stream does
    ASSERT_EQ(0, encoder.InitEncode(&codec, EncoderSettings()));
    TS::EncodedCollector collector;
    encoder.RegisterEncodeCompleteCallback(&collector);
    Decoders decoding(1);

    const RTC::ColorSpace bt709(RTC::ColorSpace::PrimaryID::kBT709, RTC::ColorSpace::TransferID::kBT709,
                                RTC::ColorSpace::MatrixID::kBT709, RTC::ColorSpace::RangeID::kFull);
    std::vector<RTC::scoped_refptr<RTC::I420Buffer>> sources;
    for (int i = 0; i < 30; ++i) {
        sources.push_back(TS::MovingPattern(1280, 720, i));
        // The RTP clock for video runs at 90 kHz, so 3000 ticks are one frame at 30 per second.
        // Unique timestamps let every output be matched to its input below.
        auto frame = TS::MakeFrame(sources.back(), uint32_t(i * 3000));
        // Only one frame gets a colour space, which shows that it travels with that frame and does
        // not stick to the following ones.
        if (i == 5)
            frame.set_color_space(bt709);
        // A key frame is requested at index 20 alone. Frame 0 is asked for as a delta frame and
        // must still come out as a key frame, because nothing precedes it that it could refer to.
        std::vector<RTC::VideoFrameType> types {i == 20 ? RTC::VideoFrameType::kVideoFrameKey : RTC::VideoFrameType::kVideoFrameDelta};
        ASSERT_EQ(0, encoder.Encode(frame, &types));
    }
    ASSERT_EQ(30u, collector.outputs.size());
    for (size_t i = 0; i < collector.outputs.size(); ++i) {
        const auto& out = collector.outputs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(i == 0 || i == 20, out.image.IsKey());
        EXPECT_EQ(i == 0 || i == 20, out.info.codecSpecific.H264.idr_frame);
        EXPECT_EQ(RTC::kVideoCodecH264, out.info.codecType);
        EXPECT_EQ(uint32_t(i * 3000), out.image.RtpTimestamp());
        EXPECT_EQ(i == 5, out.image.ColorSpace().has_value());
        // H.264 quantisers lie between 0 and 51. The lower bound also catches an image whose QP
        // was left at its unset value of -1.
        EXPECT_GE(out.image.qp_, 0);
        EXPECT_LE(out.image.qp_, 51);
        // Every output goes to the decoder in order, since delta frames refer to earlier pictures.
        // The assertion stops at the first failure, as later frames would fail because of it.
        ASSERT_EQ(0, decoding.decoders[0].Decode(out.image, false, 0));
    }
    ASSERT_EQ(30u, decoding.collectors[0].frames.size());
    double worst = 100;
    for (size_t i = 0; i < 30; ++i) {
        auto decoded = decoding.collectors[0].frames[i].video_frame_buffer()->ToI420();
        ASSERT_EQ(1280, decoded->width());
        ASSERT_EQ(720, decoded->height());
        // Keeping the minimum means one damaged picture fails the test, where an average would
        // hide it. For the QP comparison that follows, 255 stands for a value the decoder did not
        // report; it lies outside the range checked above and so cannot match.
        worst = std::min(worst, TS::Psnr(*sources[i], *decoded));
        // The decoder reads the same QP from the slice header as the encoder did.
        EXPECT_EQ(collector.outputs[i].image.qp_, int(decoding.collectors[0].qps[i].value_or(255)));
    }
    EXPECT_GT(worst, 35.0);
    EXPECT_EQ(bt709, decoding.collectors[0].frames[5].color_space());
}

// Three simulcast layers, the smallest of odd width: every layer is encoded at its size, frame types
// are taken by simulcast index (0 is the smallest layer), and pausing every layer then resuming makes
// each layer start again with a key frame.
TEST(OpenH264Encoder, SimulcastLayersKeyFramesAndFrameTypes)
{
    OpenH264Encoder encoder({});
    // Before InitEncode there are no layers, so no mapped resolution is reported. Afterwards it is
    // the size of the smallest layer.
    EXPECT_FALSE(encoder.GetEncoderInfo().mapped_resolution);
    auto codec = SimulcastCodec(644, 484); // 161x121, 322x242, 644x484
    ASSERT_EQ(0, encoder.InitEncode(&codec, EncoderSettings()));
    EXPECT_EQ(encoder.GetEncoderInfo().mapped_resolution, (RTC::VideoEncoder::Resolution {161, 121}));
    TS::EncodedCollector collector;
    encoder.RegisterEncodeCompleteCallback(&collector);
    Decoders decoding(3);
    // Held in a variable because the pause step replaces the rates with an empty allocation and
    // must then restore exactly these.
    const auto rates = RTC::VideoEncoder::RateControlParameters(Allocation({150000, 300000, 1000000}), 30);
    encoder.SetRates(rates);

    using T = RTC::VideoFrameType;
    constexpr T D = T::kVideoFrameDelta, K = T::kVideoFrameKey, E = T::kEmptyFrame;
    // `types` is indexed by simulcast layer with the smallest first, but `delivered` lists the
    // largest first. {E, D, D} therefore loses the last entry, layer 0, and {D, D, E} loses the
    // first, layer 2. The opening step asks for delta frames and still gets three key frames, as
    // each stream is new. {K, D, D} must make a key frame in layer 0 and leave the other layers
    // alone.
    struct Step {
        std::vector<T> types;
        bool pauseBefore;
        std::vector<std::pair<int, bool>> delivered; // (simulcast index, key), in encoder order
    } steps[] = {
        {{D, D, D}, false, {{2, true}, {1, true}, {0, true}}},
        {{D, D, D}, false, {{2, false}, {1, false}, {0, false}}},
        {{E, D, D}, false, {{2, false}, {1, false}}},
        {{D, D, E}, false, {{1, false}, {0, false}}},
        {{K, D, D}, false, {{2, false}, {1, false}, {0, true}}},
        {{D, D, D}, true, {{2, true}, {1, true}, {0, true}}},
        {{D, D, D}, false, {{2, false}, {1, false}, {0, false}}},
    };
    // Counts every frame handed to the encoder, including the one sent while paused, so the
    // picture keeps moving from call to call.
    int frameIndex = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(frameIndex);
        if (step.pauseBefore) {
            // An allocation without any rate pauses all layers. Encode then reports success but
            // delivers nothing, and the key frames expected after resuming are not requested
            // through the frame types.
            encoder.SetRates(RTC::VideoEncoder::RateControlParameters(RTC::VideoBitrateAllocation(), 30));
            collector.outputs.clear();
            EXPECT_EQ(0, encoder.Encode(TS::MakeFrame(TS::MovingPattern(644, 484, frameIndex++), 0), &step.types));
            EXPECT_TRUE(collector.outputs.empty()) << "a paused encoder sends nothing";
            encoder.SetRates(rates);
        }
        collector.outputs.clear();
        ASSERT_EQ(0, encoder.Encode(TS::MakeFrame(TS::MovingPattern(644, 484, frameIndex++), 0), &step.types));
        ASSERT_EQ(step.delivered.size(), collector.outputs.size());
        for (size_t i = 0; i < step.delivered.size(); ++i) {
            const auto& out = collector.outputs[i];
            const int s = step.delivered[i].first;
            EXPECT_EQ(s, out.image.SpatialIndex().value_or(-1));
            EXPECT_EQ(step.delivered[i].second, out.image.IsKey()) << "layer " << s;
            // Shifting the smallest size up reproduces all layers exactly, 161, 322, 644 by 121,
            // 242, 484, because 644 and 484 are both divisible by four.
            EXPECT_EQ(uint32_t(161 << s), out.image._encodedWidth);
            EXPECT_EQ(uint32_t(121 << s), out.image._encodedHeight);
            // Each layer's decoder sees all that layer's frames in sequence. That also shows that
            // a layer skipped with an empty frame type can continue with a delta frame.
            EXPECT_EQ(0, decoding.decoders[size_t(s)].Decode(out.image, false, 0)) << "layer " << s;
        }
    }
    // The smallest layer decodes to a picture close to the box-scaled source (openh264 codes even sizes
    // only and drops the last column and row).
    const auto& smallest = decoding.collectors[0].frames.back();
    ASSERT_EQ(160, smallest.width());
    ASSERT_EQ(120, smallest.height());
    auto reference = RTC::I420Buffer::Create(161, 121);
    // The loop leaves frameIndex one past the last frame sent, so the source of the last decoded
    // picture is one less.
    reference->ScaleFrom(*TS::MovingPattern(644, 484, frameIndex - 1));
    EXPECT_GT(TS::Psnr(*smallest.video_frame_buffer()->ToI420(), *reference), 30.0);
}

TEST(OpenH264Encoder, TemporalLayersCarryTheirIndexAndSyncFlags)
{
    OpenH264Encoder encoder({});
    auto codec = TS::H264Codec(320, 240, 600);
    codec.H264()->numberOfTemporalLayers = 3;
    ASSERT_EQ(0, encoder.InitEncode(&codec, EncoderSettings()));
    TS::EncodedCollector collector;
    encoder.RegisterEncodeCompleteCallback(&collector);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(0, encoder.Encode(TS::MakeFrame(TS::MovingPattern(320, 240, i), uint32_t(i)), nullptr));
    const auto structure = RTC::CreateScalabilityStructure(RTC::ScalabilityMode::kL1T3)->DependencyStructure();
    // What each frame of the 0-2-1-2 pattern must say about itself: its layer, the sync flag, and the
    // generic description of the structure (a key frame updates buffer 0 and references nothing).
    struct Expected {
        // Each buffer entry reads id, referenced, updated. Frame 1 reads buffer 0 and writes
        // nothing, so no later frame depends on it. Frame 2 reads buffer 0 and writes buffer 1,
        // which frame 3 then reads. The sync flag is set on the upper-layer frames that depend on
        // the base layer alone, hence on frames 1 and 2 but not on frame 3, which builds on layer
        // 1.
        int temporalId;
        bool sync;
        std::vector<RTC::CodecBufferUsage> buffers;
    };
    const Expected expected[] = {
        {0, false, {{0, false, true}}},
        {2, true, {{0, true, false}}},
        {1, true, {{0, true, false}, {1, false, true}}},
        {2, false, {{1, true, false}}},
        {0, false, {{0, true, true}}},
        {2, true, {{0, true, false}}},
        {1, true, {{0, true, false}, {1, false, true}}},
        {2, false, {{1, true, false}}},
    };
    ASSERT_EQ(8u, collector.outputs.size());
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const auto& out = collector.outputs[i];
        const auto& want = expected[i];
        EXPECT_EQ(want.temporalId, out.info.codecSpecific.H264.temporal_idx);
        EXPECT_EQ(want.temporalId, out.image.TemporalIndex().value_or(-1));
        EXPECT_EQ(want.sync, out.info.codecSpecific.H264.base_layer_sync);
        EXPECT_EQ(RTC::ScalabilityMode::kL1T3, out.info.scalability_mode);
        ASSERT_TRUE(out.info.generic_frame_info.has_value());
        EXPECT_EQ(want.temporalId, out.info.generic_frame_info->temporal_id);
        EXPECT_EQ(want.buffers, out.info.generic_frame_info->encoder_buffers);
        // One indication for each decode target, and three temporal layers give three targets.
        EXPECT_EQ(3u, out.info.generic_frame_info->decode_target_indications.size());
        // Only the key frame carries the structure the others' templates point into.
        EXPECT_EQ(i == 0, out.info.template_structure.has_value());
        if (out.info.template_structure) {
            EXPECT_EQ(structure, *out.info.template_structure);
        }
    }
    // A key frame restarts the structure at temporal layer 0 and carries the structure again.
    const std::vector<RTC::VideoFrameType> key {RTC::VideoFrameType::kVideoFrameKey};
    collector.outputs.clear();
    encoder.Encode(TS::MakeFrame(TS::MovingPattern(320, 240, 8), 8), nullptr);
    // Frame 9 would be in layer 2 if the pattern simply went on, so layer 0 here proves the
    // restart. Frame 10 confirms it: counted from the new key frame it is in layer 2, whereas the
    // old pattern would have put it in layer 1.
    encoder.Encode(TS::MakeFrame(TS::MovingPattern(320, 240, 9), 9), &key);
    encoder.Encode(TS::MakeFrame(TS::MovingPattern(320, 240, 10), 10), nullptr);
    ASSERT_EQ(3u, collector.outputs.size());
    EXPECT_EQ(0, collector.outputs[1].info.codecSpecific.H264.temporal_idx);
    EXPECT_TRUE(collector.outputs[1].image.IsKey());
    EXPECT_EQ(collector.outputs[1].info.template_structure, structure);
    EXPECT_EQ(collector.outputs[1].info.generic_frame_info->encoder_buffers, expected[0].buffers);
    EXPECT_FALSE(collector.outputs[2].info.template_structure.has_value());
    EXPECT_EQ(2, collector.outputs[2].info.codecSpecific.H264.temporal_idx);

    // openh264's own periodic key frames restart the structure too, and nothing is dropped.
    codec.H264()->keyFrameInterval = 6;
    // InitEncode is called again on the running encoder to apply the interval. The callback
    // registered earlier has to stay in force, as all 20 frames are expected in the same
    // collector.
    ASSERT_EQ(0, encoder.InitEncode(&codec, EncoderSettings()));
    collector.outputs.clear();
    for (int i = 0; i < 20; ++i)
        encoder.Encode(TS::MakeFrame(TS::MovingPattern(320, 240, i), uint32_t(i)), nullptr);
    ASSERT_EQ(20u, collector.outputs.size());
    int keys = 0;
    for (const auto& out : collector.outputs) {
        EXPECT_EQ(out.image.IsKey(), out.info.template_structure.has_value());
        if (out.image.IsKey()) {
            ++keys;
            EXPECT_EQ(0, out.info.codecSpecific.H264.temporal_idx);
            ASSERT_TRUE(out.info.generic_frame_info.has_value());
            EXPECT_EQ(expected[0].buffers, out.info.generic_frame_info->encoder_buffers);
        }
    }
    // Asks for at least two key frames instead of fixed positions, so the exact placement of the
    // periodic ones is left to openh264.
    EXPECT_GE(keys, 2);
}

// Single NAL unit mode: every NAL unit fits the payload size, so each travels in one RTP packet.
TEST(OpenH264Encoder, SingleNalUnitModeKeepsUnitsWithinThePayloadSize)
{
    H264EncoderSettings settings;
    settings.packetization_mode = RTC::H264PacketizationMode::SingleNalUnit;
    OpenH264Encoder encoder(settings);
    auto codec = TS::H264Codec(1280, 720, 3000);
    ASSERT_EQ(0, encoder.InitEncode(&codec, EncoderSettings(1200)));
    TS::EncodedCollector collector;
    encoder.RegisterEncodeCompleteCallback(&collector);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(0, encoder.Encode(TS::MakeFrame(TS::MovingPattern(1280, 720, i), 0), nullptr));
    ASSERT_EQ(3u, collector.outputs.size());
    for (const auto& out : collector.outputs) {
        EXPECT_EQ(RTC::H264PacketizationMode::SingleNalUnit, out.info.codecSpecific.H264.packetization_mode);
        const uint8_t* data = out.image.data();
        std::vector<size_t> starts;
        // Notes the offset just behind every 00 00 01 start code. Writing the bound as i + 3 <=
        // size keeps data[i + 2] inside the image and avoids unsigned wrap-around for an image
        // shorter than three bytes.
        for (size_t i = 0; i + 3 <= out.image.size(); ++i)
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
                starts.push_back(i + 3);
        if (out.image.IsKey()) {
            EXPECT_GT(starts.size(), 10u); // a 720p key frame needs many slices at 1200 bytes
        }
        // The length of a unit is the next start minus a four-byte start code minus its own start:
        // starts at 4 and 1104 give 1096 bytes. The end has no start code after it, so four is
        // added here and the same formula works for the last unit.
        starts.push_back(out.image.size() + 4);
        for (size_t n = 0; n + 1 < starts.size(); ++n)
            EXPECT_LE(starts[n + 1] - 4 - starts[n], 1200u);
    }
}
