#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogTail.h"
#include "capture/editor/OVLUtils.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "video/VideoFrameTransformer.h"

using namespace Halvoren;
using TessalineSync::AudioSegmentMetadata;
using TessalineSync::StreamMetadata;
using TessalineSync::VideoFrame;
using TessalineSync::VideoFrameMetadata;
using TessalineSync::kPixelFormatBGRA;
using TessalineSync::kPixelFormatP210;
using TessalineSync::kPixelFormatRX30;
using TessalineSync::kPixelFormatUYVY;
using TessalineSync::kPixelFormatV210;
using TessalineSync::MakePixelFormat;
using EditorFourCC = TessalineSync::PixelFormat;

TEST(EditorFormats, PixelFormatsNamesAndDepths)
{
    struct Case {
        EditorFourCC fourCC;
        OVLPixelFormat format;
        const char* name;
        int depth;
        StreamPixelFormat stream;
    };
    const std::vector<Case> cases = {
        {kPixelFormatBGRA, kOVLPixelFormatBGRA, "BGRA", 8, kStreamPixelFormat8Bit444},
        {kPixelFormatUYVY, kOVLPixelFormatUYVY, "UYVY", 8, kStreamPixelFormat8Bit422},
        {kPixelFormatRX30, kOVLPixelFormatRGB10X2LE, "RGB10X2LE", 10, kStreamPixelFormat10Bit444},
        {kPixelFormatV210, kOVLPixelFormatV210, "V210", 10, kStreamPixelFormat10Bit422},
        {kPixelFormatP210, kOVLPixelFormatP210, "P210", 10, kStreamPixelFormat10Bit422},
        {MakePixelFormat('N', 'V', '1', '2'), kOVLPixelFormatUnknown, "Unknown", 8, kStreamPixelFormat8Bit444},
    };
    EXPECT_EQ(kPixelFormatBGRA, 0x41524742u);
    EXPECT_EQ(kPixelFormatUYVY, 0x59565955u);
    EXPECT_EQ(kPixelFormatV210, 0x30313256u);
    EXPECT_EQ(kPixelFormatP210, 0x30313250u);
    EXPECT_EQ(kPixelFormatRX30, 0x30335852u);
    for (const auto& c : cases) {
        EXPECT_EQ(OVLUtils::GetPixelFormat(c.fourCC), c.format) << c.name;
        EXPECT_EQ(OVLUtils::PixelFormatName(c.format), c.name);
        EXPECT_EQ(OVLUtils::BitDepthForPixelFormat(c.format), c.depth) << c.name;
        EXPECT_EQ(OVLUtils::GetStreamPixelFormat(c.format), c.stream) << c.name;
    }
    EXPECT_EQ(OVLUtils::PixelFormatName(static_cast<OVLPixelFormat>(9)), "Unknown");
    EXPECT_EQ(OVLUtils::BitDepthForPixelFormat(static_cast<OVLPixelFormat>(9)), 8);
}

TEST(EditorFormats, AudioSampleFormats)
{
    struct Case {
        int code;
        OVLAudioSampleFormat format;
        size_t bytes;
        const char* name;
    };
    const std::vector<Case> cases = {
        {1, kOVLAudioSampleFormatS16I, 2, "s16i"}, {2, kOVLAudioSampleFormatS32I, 4, "s32i"},
        {3, kOVLAudioSampleFormatF32I, 4, "f32i"}, {4, kOVLAudioSampleFormatS16P, 2, "s16p"},
        {5, kOVLAudioSampleFormatS32P, 4, "s32p"}, {6, kOVLAudioSampleFormatF32P, 4, "f32p"},
        {0, kOVLAudioSampleFormatF32P, 4, "f32p"}, {200, kOVLAudioSampleFormatF32P, 4, "f32p"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OVLUtils::GetAudioSampleFormat(uint8_t(c.code)), c.format) << c.code;
        EXPECT_EQ(OVLUtils::GetAudioSampleSizeBytes(uint8_t(c.code)), c.bytes) << c.code;
        EXPECT_EQ(OVLUtils::AudioSampleFormatToString(c.format), c.name) << c.code;
    }
    EXPECT_EQ(OVLUtils::AudioSampleFormatToString(static_cast<OVLAudioSampleFormat>(9)), "unknown");
}

TEST(EditorFormats, StreamMetadataRecords)
{
    struct Case {
        uint8_t fullRange;
        uint8_t channels;
        VideoRange range;
        StreamAudioChannelLayout layout;
    };
    const std::vector<Case> cases = {
        {0, 2, VideoRange::Limited, StreamAudioChannelLayoutStereo},
        {7, 6, VideoRange::Full, StreamAudioChannelLayout5_1},
        {1, 3, VideoRange::Full, StreamAudioChannelLayout5_1},
        {0, 7, VideoRange::Limited, StreamAudioChannelLayout7_1},
        {0, 1, VideoRange::Limited, StreamAudioChannelLayoutMono},
    };
    for (const auto& c : cases) {
        StreamMetadata record{};
        record.contentID = -1;
        record.width = 1920;
        record.height = 1080;
        record.frameRate = 23.976f;
        record.pixelFormat = kPixelFormatV210;
        record.primaries = 9;
        record.transfer = 16;
        record.matrix = 9;
        record.fullRange = c.fullRange;
        record.sampleRate = 48000;
        record.channelCount = c.channels;
        const auto m = OVLUtils::GetMetadata(record);
        EXPECT_EQ(m.contentID, -1);
        EXPECT_TRUE(m.video.valid);
        EXPECT_EQ(m.video.position, 0.0f);
        EXPECT_EQ(m.video.width, 1920);
        EXPECT_DOUBLE_EQ(m.video.frameRate, double(23.976f));
        EXPECT_EQ(m.video.pixelFormat, kOVLPixelFormatV210);
        EXPECT_EQ(m.video.colorCharacteristics.colorSpacePrimaries, ColorSpacePrimaries::BT2020);
        EXPECT_EQ(m.video.colorCharacteristics.videoRange, c.range);
        EXPECT_FALSE(m.video.colorCharacteristics.hdrMetadata);
        EXPECT_TRUE(m.audio.valid);
        EXPECT_EQ(m.audio.sampleFormat, kOVLAudioSampleFormatF32P);
        EXPECT_EQ(m.audio.bytesPerSample, 0u);
        EXPECT_EQ(m.audio.channelLayout, c.layout) << int(c.channels);
    }
    const OVLMetadata unfilled;
    EXPECT_FALSE(unfilled.video.valid);
    EXPECT_EQ(unfilled.video.colorCharacteristics.colorSpacePrimaries, ColorSpacePrimaries::Unspecified);
    EXPECT_EQ(unfilled.video.colorCharacteristics.videoRange, VideoRange::Unspecified);
    EXPECT_EQ(unfilled.audio.sampleFormat, kOVLAudioSampleFormatF32P);
}

TEST(EditorFormats, FrameAndSegmentHeaders)
{
    VideoFrameMetadata header{};
    header.time = 12.5f;
    header.startTime = 2.5f;
    header.width = 3840;
    header.height = 2160;
    header.frameRate = 25.0f;
    header.pixelFormat = kPixelFormatRX30;
    header.transfer = 16;
    const float hdr[12] = {0.708f, 0.292f, 0.17f, 0.797f, 0.131f, 0.046f, 0.3127f, 0.329f, 0.005f, 1000.f, 400.f, 1000.f};
    std::memcpy(header.hdrMetadata, hdr, sizeof hdr);
    auto video = OVLUtils::GetVideoMetadata(header);
    EXPECT_FLOAT_EQ(video.position, 10.0f);
    EXPECT_EQ(video.pixelFormat, kOVLPixelFormatRGB10X2LE);
    EXPECT_FALSE(video.colorCharacteristics.hdrMetadata) << "HDR bytes count only with their flag";
    header.hasHDRMetadata = 1;
    video = OVLUtils::GetVideoMetadata(header);
    ASSERT_TRUE(video.colorCharacteristics.hdrMetadata);
    const auto& h = *video.colorCharacteristics.hdrMetadata;
    EXPECT_FLOAT_EQ(h.masteringDisplay.chromaticities.green.y, 0.797f);
    EXPECT_FLOAT_EQ(h.masteringDisplay.chromaticities.white.x, 0.3127f);
    EXPECT_FLOAT_EQ(h.masteringDisplay.minLuminance, 0.005f);
    EXPECT_FLOAT_EQ(h.masteringDisplay.maxLuminance, 1000.f);
    EXPECT_FLOAT_EQ(h.maxFALL, 400.f);
    EXPECT_FLOAT_EQ(h.maxCLL, 1000.f);

    AudioSegmentMetadata segment{};
    segment.sampleRate = 44100;
    segment.channelCount = 6;
    segment.sampleFormat = 4;
    const auto audio = OVLUtils::GetAudioMetadata(segment);
    EXPECT_EQ(audio.sampleFormat, kOVLAudioSampleFormatS16P);
    EXPECT_EQ(audio.bytesPerSample, 2u);
    EXPECT_EQ(audio.channelLayout, StreamAudioChannelLayout5_1);
}

namespace {

uint16_t Sample(int x, int y, int plane)
{
    return uint16_t((x * 7 + y * 13 + plane * 101) % 1024);
}

// Packs the sample pattern as V210, six pixels in four words a group, rows of rowBytes.
std::vector<unsigned char> PackV210(int width, int height, int rowBytes)
{
    std::vector<unsigned char> bytes(size_t(rowBytes) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        auto* words = reinterpret_cast<uint32_t*>(bytes.data() + size_t(y) * rowBytes);
        for (int g = 0; g < (width + 5) / 6; ++g) {
            auto Y = [&](int i) { return uint32_t(Sample(6 * g + i, y, 0)); };
            auto U = [&](int i) { return uint32_t(Sample(3 * g + i, y, 1)); };
            auto V = [&](int i) { return uint32_t(Sample(3 * g + i, y, 2)); };
            words[4 * g + 0] = U(0) | Y(0) << 10 | V(0) << 20;
            words[4 * g + 1] = Y(1) | U(1) << 10 | Y(2) << 20;
            words[4 * g + 2] = V(1) | Y(3) << 10 | U(2) << 20;
            words[4 * g + 3] = Y(4) | V(2) << 10 | Y(5) << 20;
        }
    }
    return bytes;
}

std::vector<unsigned char> PackRX30(int width, int height, int rowBytes)
{
    std::vector<unsigned char> bytes(size_t(rowBytes) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        auto* words = reinterpret_cast<uint32_t*>(bytes.data() + size_t(y) * rowBytes);
        for (int x = 0; x < width; ++x)
            words[x] = uint32_t(Sample(x, y, 0)) << 22 | uint32_t(Sample(x, y, 1)) << 12 | uint32_t(Sample(x, y, 2)) << 2;
    }
    return bytes;
}

VideoFrame Frame(EditorFourCC format, int width, int height, int rowBytes, std::vector<unsigned char>& bytes)
{
    VideoFrame frame{};
    frame.metadata.pixelFormat = format;
    frame.metadata.width = width;
    frame.metadata.height = height;
    frame.metadata.rowBytes = rowBytes;
    frame.data = bytes.data();
    return frame;
}

// Every sample of every plane against the pattern; planes of width × height for RGB, chroma halved
// horizontally for V210.
void ExpectPattern(const StreamVideoFrame& converted, int width, int height, bool chromaHalved)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int planeWidth = plane > 0 && chromaHalved ? (width + 1) / 2 : width;
        const auto* samples = reinterpret_cast<const uint16_t*>(converted.planes[plane]);
        const int stride = converted.strides[plane] / 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < planeWidth; ++x)
                ASSERT_EQ(samples[y * stride + x], Sample(x, y, plane))
                    << "plane " << plane << " at " << x << "," << y << " of " << width << "x" << height;
    }
}

} // namespace

// Widths that fill whole groups and widths that end inside one; rows padded beyond the width.
TEST(EditorFrameConversion, V210RowsUnpackWithinTheirWidth)
{
    struct Case {
        int width;
        int height;
        int rowBytes;
    };
    const std::vector<Case> cases = {
        {1920, 1080, 5120}, {1280, 720, 3456}, {720, 486, 1920}, {1918, 5, 5120}, {7, 3, 48}, {1, 1, 16}, {6, 2, 64},
    };
    VideoFrameTransformer::CreateThreadPool();
    for (const auto& c : cases) {
        auto bytes = PackV210(c.width, c.height, c.rowBytes);
        const auto frame = Frame(kPixelFormatV210, c.width, c.height, c.rowBytes, bytes);
        const auto converted = OVLUtils::ConvertOVLVideoFrameToPlanar(frame);
        ASSERT_TRUE(converted) << c.width << "x" << c.height;
        EXPECT_EQ(converted->width, c.width);
        EXPECT_EQ(converted->format, kVFTPixelFormatYUV422P10);
        ExpectPattern(*converted, c.width, c.height, true);
    }
}

TEST(EditorFrameConversion, RX30HonoursRowBytes)
{
    struct Case {
        int width;
        int height;
        int rowBytes;
    };
    // 720 wide with rows padded to 64 pixels: read packed, every row would shear by 16 pixels.
    const std::vector<Case> cases = {{3, 3, 12}, {720, 4, 3072}, {1920, 2, 7680}, {5, 2, 64}};
    for (const auto& c : cases) {
        auto bytes = PackRX30(c.width, c.height, c.rowBytes);
        const auto converted = OVLUtils::ConvertOVLVideoFrameToPlanar(Frame(kPixelFormatRX30, c.width, c.height,
                                                                            c.rowBytes, bytes));
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->format, kVFTPixelFormatRGBP10);
        ExpectPattern(*converted, c.width, c.height, false);
    }
}

// Rows that cannot hold their width, or V210 rows of part groups, are refused before any read.
TEST(EditorFrameConversion, RowsTooShortAreRefused)
{
    struct Case {
        EditorFourCC format;
        int width;
        int height;
        int rowBytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {kPixelFormatRX30, 1920, 4, 7676, "rows shorter than the width"},
        {kPixelFormatV210, 1920, 4, 5112, "rows not whole V210 groups"},
        {kPixelFormatV210, 1920, 4, 5104, "rows shorter than the width"},
        {kPixelFormatV210, 1926, 4, 5120, "rows shorter than the width"},
        {kPixelFormatBGRA, 1920, 4, 7000, "rows shorter than the width"},
        {kPixelFormatUYVY, 1920, 4, 3800, "rows shorter than the width"},
        {kPixelFormatV210, 1920, 0, 5120, "no rows"},
    };
    for (const auto& c : cases) {
        Halvoren::Test::LogTail log;
        std::vector<unsigned char> bytes(size_t(c.rowBytes) * std::max(c.height, 1));
        EXPECT_FALSE(OVLUtils::ConvertOVLVideoFrameToPlanar(Frame(c.format, c.width, c.height, c.rowBytes, bytes)));
        EXPECT_TRUE(log.Contains(c.reason)) << c.rowBytes;
    }
}

TEST(EditorFrameConversion, EightBitFormatsAndOthers)
{
    std::vector<unsigned char> bgra(8 * 2 * 4 + 64, 0x40);
    auto converted = OVLUtils::ConvertOVLVideoFrameToPlanar(Frame(kPixelFormatBGRA, 8, 2, 64, bgra));
    ASSERT_TRUE(converted) << "rows longer than the width keep their stride";
    std::vector<unsigned char> uyvy(16 * 2, 0x80);
    EXPECT_TRUE(OVLUtils::ConvertOVLVideoFrameToPlanar(Frame(kPixelFormatUYVY, 8, 2, 16, uyvy)));
    Halvoren::Test::LogTail log;
    std::vector<unsigned char> p210(8 * 4 * 2);
    EXPECT_FALSE(OVLUtils::ConvertOVLVideoFrameToPlanar(Frame(kPixelFormatP210, 8, 2, 32, p210)));
    EXPECT_TRUE(log.Contains("Unexpected FourCC for pixel format: 'P210' (0x30313250)"));
}
