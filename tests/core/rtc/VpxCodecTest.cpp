// VP8 and VP9 codecs made before anything else in the process touched GStreamer: a program may encode
// or decode before it makes its first peer connection. Each case runs in a child process of its own
// (the death-test machinery re-executes this program for it), so the codec is GStreamer's first user
// whatever order and filter the cases run in.
#include "rtc/codecs/CodecSpecificInfo.h"
#include "rtc/codecs/DecodedImageCallback.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/codecs/VideoBitrateAllocation.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoDecoder.h"
#include "rtc/codecs/VideoEncoder.h"
#include "rtc/codecs/VpxCodecs.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/I410Buffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"
#include "support/VideoPattern.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace Halvoren::RTC;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 3;

struct Collector : EncodedImageCallback, DecodedImageCallback {
    Result OnEncodedImage(const EncodedImage& image, const CodecSpecificInfo*) override
    {
        encoded.push_back(image);
        return Result(Result::OK);
    }
    int32_t Decoded(VideoFrame& frame) override
    {
        decoded.push_back(frame);
        return 0;
    }
    std::vector<EncodedImage> encoded;
    std::vector<VideoFrame> decoded;
};

VideoFrame Frame(int n)
{
    return VideoFrame::Builder()
        .set_video_frame_buffer(Halvoren::Test::FlatFrame(kWidth, kHeight, uint8_t(40 + 30 * n))).set_rtp_timestamp(uint32_t(n * 3000)).build();
}

// What the child reports through its exit status; a crash is a signal instead.
enum Outcome { kRoundTripped = 0, kGStreamerAlreadyStarted, kSetUpFailed, kEncodeFailed, kDecodeFailed };

// Makes the codec named first before the other, then sends frames through both.
int RoundTrip(bool vp9, bool decoderFirst)
{
    if (gst_is_initialized())
        return kGStreamerAlreadyStarted;
    Collector collector;
    std::unique_ptr<VideoEncoder> encoder;
    std::unique_ptr<VideoDecoder> decoder;
    VideoCodec codec;
    codec.codecType = vp9 ? kVideoCodecVP9 : kVideoCodecVP8;
    codec.width = kWidth;
    codec.height = kHeight;
    codec.maxFramerate = 30;
    codec.startBitrate = 500;
    codec.maxBitrate = 500;
    codec.numberOfSimulcastStreams = 1;
    VideoDecoder::Settings settings;
    settings.set_codec_type(codec.codecType);
    settings.set_number_of_cores(1);
    const auto makeEncoder = [&] {
        encoder = CreateVpxEncoder(vp9);
        return encoder->InitEncode(&codec, VideoEncoder::Settings(VideoEncoder::Capabilities(false), 1, 1200))
            == WEBRTC_VIDEO_CODEC_OK;
    };
    const auto makeDecoder = [&] {
        decoder = CreateVpxDecoder(vp9);
        return decoder->Configure(settings);
    };
    if (decoderFirst ? !(makeDecoder() && makeEncoder()) : !(makeEncoder() && makeDecoder()))
        return kSetUpFailed;
    encoder->RegisterEncodeCompleteCallback(&collector);
    decoder->RegisterDecodeCompleteCallback(&collector);
    for (int n = 0; n < kFrames; ++n) {
        const std::vector<VideoFrameType> types {n == 0 ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta};
        if (encoder->Encode(Frame(n), &types) != WEBRTC_VIDEO_CODEC_OK || collector.encoded.size() != size_t(n + 1))
            return kEncodeFailed;
        if (decoder->Decode(collector.encoded.back(), 0) != WEBRTC_VIDEO_CODEC_OK)
            return kDecodeFailed;
    }
    encoder->Release();
    decoder->Release();
    const bool sized = std::all_of(collector.decoded.begin(), collector.decoded.end(),
                                   [](const VideoFrame& f) { return f.width() == kWidth && f.height() == kHeight; });
    return collector.decoded.size() == size_t(kFrames) && sized ? kRoundTripped : kDecodeFailed;
}

TEST(VpxCodecInFreshProcess, RoundTripsFramesAsGStreamersFirstUser)
{
    // "threadsafe" re-executes this program for each case instead of forking the test's process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        bool vp9;
        bool decoderFirst;
    } cases[] = {
        {"VP8, encoder first", false, false},
        {"VP8, decoder first", false, true},
        {"VP9, encoder first", true, false},
        {"VP9, decoder first", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(std::exit(RoundTrip(c.vp9, c.decoderFirst)), testing::ExitedWithCode(kRoundTripped), "");
    }
}

} // namespace

namespace {

// The profile a VP9 frame's uncompressed header names: after the two-bit frame marker, the low and
// then the high bit of the profile.
int VP9Profile(const EncodedImage& image)
{
    if (image.size() == 0)
        return -1;
    const uint8_t first = image.data()[0];
    return ((first >> 5) & 1) | (((first >> 4) & 1) << 1);
}

// A picture of one luma and one chroma value, of any depth and chroma.
template <class Buffer>
scoped_refptr<VideoFrameBuffer> Flat(scoped_refptr<Buffer> buffer, int luma, int chroma, int chromaRows)
{
    using Sample = std::remove_pointer_t<decltype(buffer->MutableDataY())>;
    std::fill_n(buffer->MutableDataY(), size_t(buffer->StrideY()) * size_t(buffer->height()), Sample(luma));
    std::fill_n(buffer->MutableDataU(), size_t(buffer->StrideU()) * size_t(chromaRows), Sample(chroma));
    std::fill_n(buffer->MutableDataV(), size_t(buffer->StrideV()) * size_t(chromaRows), Sample(chroma));
    return buffer;
}

} // namespace

// Each VP9 profile is written for its pictures' depth and chroma, from frames of any kind, and decodes
// to frames of that depth and chroma: 10-bit 4:2:0 is profile 2, 4:4:4 (where 4:2:2 is widened to)
// profile 1 at 8 bits and 3 at 10.
TEST(VpxCodec, VP9ProfilesFollowDepthAndChroma)
{
    const auto eightBit420 = [] { return scoped_refptr<VideoFrameBuffer>(Halvoren::Test::FlatFrame(kWidth, kHeight, 100)); };
    const auto eightBit422 = [] { return Flat(I422Buffer::Create(kWidth, kHeight), 100, 128, kHeight); };
    const auto tenBit420 = [] { return Flat(I010Buffer::Create(kWidth, kHeight), 400, 512, (kHeight + 1) / 2); };
    const auto tenBit422 = [] { return Flat(I210Buffer::Create(kWidth, kHeight), 400, 512, kHeight); };
    const auto tenBit444 = [] { return Flat(I410Buffer::Create(kWidth, kHeight), 400, 512, kHeight); };
    using Type = VideoFrameBuffer::Type;
    struct Case {
        const char* what;
        bool highBitDepth;
        bool fullChroma;
        std::function<scoped_refptr<VideoFrameBuffer>()> input;
        int profile;
        Type decoded;
    };
    const std::vector<Case> cases = {
        {"8-bit 4:2:0", false, false, eightBit420, 0, Type::kI420},
        {"10-bit 4:2:0 from 10-bit frames", true, false, tenBit420, 2, Type::kI010},
        {"10-bit 4:2:0 from 8-bit frames", true, false, eightBit420, 2, Type::kI010},
        {"8-bit 4:4:4 from 4:2:2 frames", false, true, eightBit422, 1, Type::kI444},
        {"8-bit 4:4:4 from 4:2:0 frames", false, true, eightBit420, 1, Type::kI444},
        {"10-bit 4:4:4 from 10-bit 4:2:2 frames", true, true, tenBit422, 3, Type::kI410},
        {"10-bit 4:4:4 from 10-bit 4:4:4 frames", true, true, tenBit444, 3, Type::kI410},
        {"10-bit 4:4:4 from 8-bit 4:2:0 frames", true, true, eightBit420, 3, Type::kI410},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Collector collector;
        auto encoder = CreateVpxEncoder(true, c.highBitDepth, c.fullChroma);
        VideoCodec codec;
        codec.codecType = kVideoCodecVP9;
        codec.width = kWidth;
        codec.height = kHeight;
        codec.maxFramerate = 30;
        codec.startBitrate = 500;
        codec.maxBitrate = 500;
        codec.numberOfSimulcastStreams = 1;
        ASSERT_EQ(encoder->InitEncode(&codec, VideoEncoder::Settings(VideoEncoder::Capabilities(false), 1, 1200)),
                  WEBRTC_VIDEO_CODEC_OK);
        encoder->RegisterEncodeCompleteCallback(&collector);
        auto decoder = CreateVpxDecoder(true);
        VideoDecoder::Settings settings;
        settings.set_codec_type(kVideoCodecVP9);
        settings.set_number_of_cores(1);
        ASSERT_TRUE(decoder->Configure(settings));
        decoder->RegisterDecodeCompleteCallback(&collector);
        const scoped_refptr<VideoFrameBuffer> buffer = c.input();
        const std::vector<VideoFrameType> key {VideoFrameType::kVideoFrameKey};
        ASSERT_EQ(encoder->Encode(VideoFrame::Builder().set_video_frame_buffer(buffer).build(), &key), WEBRTC_VIDEO_CODEC_OK);
        ASSERT_EQ(collector.encoded.size(), 1u);
        EXPECT_EQ(VP9Profile(collector.encoded[0]), c.profile);
        ASSERT_EQ(decoder->Decode(collector.encoded[0], 0), WEBRTC_VIDEO_CODEC_OK);
        ASSERT_EQ(collector.decoded.size(), 1u);
        EXPECT_EQ(collector.decoded[0].video_frame_buffer()->type(), c.decoded);
        encoder->Release();
        decoder->Release();
    }
}

namespace {

// A frame's luma as one number, to tell whether its pixels changed while it was held.
uint64_t LumaChecksum(const VideoFrame& frame)
{
    const auto& buffer = *frame.video_frame_buffer();
    uint64_t sum = 0;
    const auto add = [&](const auto* data, int stride) {
        for (int y = 0; y < buffer.height(); ++y)
            for (int x = 0; x < buffer.width(); ++x)
                sum = sum * 31 + data[ptrdiff_t(y) * stride + x];
    };
    if (const auto* ten = buffer.GetI010())
        add(ten->DataY(), ten->StrideY());
    else
        add(buffer.GetI420()->DataY(), buffer.GetI420()->StrideY());
    return sum;
}

const void* LumaPlane(const VideoFrame& frame)
{
    const auto& buffer = *frame.video_frame_buffer();
    if (const auto* ten = buffer.GetI010())
        return ten->DataY();
    return buffer.GetI420()->DataY();
}

// Encodes count moving frames of one size, the first a key frame.
std::vector<EncodedImage> EncodeStream(bool vp9, bool highBitDepth, int width, int height, int count)
{
    Collector collector;
    auto encoder = CreateVpxEncoder(vp9, highBitDepth);
    VideoCodec codec;
    codec.codecType = vp9 ? kVideoCodecVP9 : kVideoCodecVP8;
    codec.width = uint16_t(width);
    codec.height = uint16_t(height);
    codec.maxFramerate = 30;
    codec.startBitrate = 800;
    codec.maxBitrate = 800;
    codec.numberOfSimulcastStreams = 1;
    if (encoder->InitEncode(&codec, VideoEncoder::Settings(VideoEncoder::Capabilities(false), 2, 1200)) != 0)
        return {};
    encoder->RegisterEncodeCompleteCallback(&collector);
    for (int n = 0; n < count; ++n) {
        const std::vector<VideoFrameType> types {n == 0 ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta};
        encoder->Encode(VideoFrame::Builder().set_video_frame_buffer(Halvoren::Test::MovingPattern(width, height, n)).build(),
                        &types);
    }
    encoder->Release();
    return collector.encoded;
}

// Keeps the frames it is told to and lets go of the others at once, noting where their pictures lay.
struct Holder : DecodedImageCallback {
    int32_t Decoded(VideoFrame& frame) override
    {
        ++count;
        if (holdNext) {
            held.push_back({frame, LumaChecksum(frame)});
            holdNext = false;
        } else {
            released.push_back(LumaPlane(frame));
        }
        return 0;
    }
    struct Held {
        VideoFrame frame;
        uint64_t checksum;
    };
    int count = 0;
    bool holdNext = false;
    std::vector<Held> held;
    std::vector<const void*> released;
};

} // namespace

// Decoded pictures come from the decoder's own buffers, reused once nobody holds them: a steady
// stream cycles through a few, a picture still held is never written over (not by later pictures,
// not after a change of size), and held pictures stay whole after the decoder is gone.
TEST(VpxCodec, DecodedPicturesComeFromAPoolThatRespectsHolders)
{
    struct Case {
        const char* what;
        bool vp9;
        bool highBitDepth;
    };
    constexpr int kStreamFrames = 40;
    constexpr int kHoldEvery = 10;
    for (const auto& c : {Case {"VP8", false, false}, Case {"VP9", true, false}, Case {"VP9 10-bit", true, true}}) {
        SCOPED_TRACE(c.what);
        const auto small = EncodeStream(c.vp9, c.highBitDepth, 320, 240, kStreamFrames);
        const auto large = EncodeStream(c.vp9, c.highBitDepth, 640, 360, kStreamFrames);
        ASSERT_EQ(small.size(), size_t(kStreamFrames));
        ASSERT_EQ(large.size(), size_t(kStreamFrames));
        Holder holder;
        {
            auto decoder = CreateVpxDecoder(c.vp9);
            VideoDecoder::Settings settings;
            settings.set_codec_type(c.vp9 ? kVideoCodecVP9 : kVideoCodecVP8);
            settings.set_number_of_cores(2);
            ASSERT_TRUE(decoder->Configure(settings));
            decoder->RegisterDecodeCompleteCallback(&holder);
            for (const auto* stream : {&small, &large}) {
                for (size_t n = 0; n < stream->size(); ++n) {
                    holder.holdNext = n % kHoldEvery == kHoldEvery - 1;
                    ASSERT_EQ(decoder->Decode((*stream)[n], 0), WEBRTC_VIDEO_CODEC_OK) << n;
                }
            }
            decoder->Release();
        }
        ASSERT_EQ(holder.count, 2 * kStreamFrames);
        ASSERT_EQ(holder.held.size(), size_t(2 * kStreamFrames / kHoldEvery));
        // Reuse: the pictures let go of lay in a few places, not one per picture.
        std::vector<const void*> places = holder.released;
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        EXPECT_LE(places.size(), 16u) << "of " << holder.released.size() << " released pictures";
        // Held pictures, the decoder gone, are as they were decoded, at their own size.
        for (size_t i = 0; i < holder.held.size(); ++i) {
            const auto& held = holder.held[i];
            EXPECT_EQ(held.frame.width(), i < holder.held.size() / 2 ? 320 : 640) << i;
            EXPECT_EQ(held.frame.video_frame_buffer()->type(),
                      c.highBitDepth ? VideoFrameBuffer::Type::kI010 : VideoFrameBuffer::Type::kI420);
            EXPECT_EQ(LumaChecksum(held.frame), held.checksum) << "held picture " << i << " was written over";
        }
    }
}
