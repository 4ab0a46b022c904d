#include "video/VideoFrameTransformer.h"

#include "support/ColourValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Halvoren;
using Halvoren::Test::Colour;

namespace {

using Parameters = VideoFrameTransformer::Parameters;

// A planar image in plain vectors, rows padded to the given stride (bytes).
struct Image {
    Image(VFTPixelFormat format, unsigned width, unsigned height, int padding = 0) : format(format), width(width)
    {
        const auto d = VideoFrameTransformer::GetPixelFormatDescriptor(format);
        bytesPerSample = d.sampleType == 0 ? 1 : d.sampleType == 1 ? 2 : 4;
        for (int p = 0; p < 3; ++p) {
            const unsigned w = p == 0 ? width : (width + (1u << d.chromaHorizontalShift) - 1) >> d.chromaHorizontalShift;
            const unsigned h = p == 0 ? height : (height + (1u << d.chromaVerticalShift) - 1) >> d.chromaVerticalShift;
            rows[p] = h;
            strides[p] = static_cast<int>(w * bytesPerSample) + padding;
            storage[p].assign(size_t(strides[p]) * h, 0);
            planes[p] = storage[p].data();
        }
    }

    void Fill(int plane, unsigned value)
    {
        for (size_t i = 0; i < storage[plane].size() / bytesPerSample; ++i)
            Set(plane, i, value);
    }
    void Set(int plane, size_t index, unsigned value)
    {
        if (bytesPerSample == 1)
            storage[plane][index] = static_cast<unsigned char>(value);
        else
            reinterpret_cast<uint16_t*>(storage[plane].data())[index] = static_cast<uint16_t>(value);
    }
    unsigned At(int plane, unsigned x, unsigned y) const
    {
        const unsigned char* row = storage[plane].data() + size_t(y) * strides[plane];
        return bytesPerSample == 1 ? row[x] : reinterpret_cast<const uint16_t*>(row)[x];
    }

    VFTPixelFormat format;
    unsigned width;
    unsigned bytesPerSample = 1;
    std::array<std::vector<unsigned char>, 3> storage;
    std::array<unsigned, 3> rows{};
    VideoFrameTransformer::Planes planes{};
    VideoFrameTransformer::Strides strides{};
};

Parameters Make(const Image& source, const Image& target, unsigned targetWidth, unsigned targetHeight,
                const VideoColorCharacteristics& from, const VideoColorCharacteristics& to,
                VideoFrameTransformer::ScalingMode mode = VFTPixelFormatDescriptor::kScalingModeStretch)
{
    Parameters p;
    p.sourceWidth = source.width;
    p.sourceHeight = source.rows[0];
    p.targetWidth = targetWidth;
    p.targetHeight = targetHeight;
    p.sourceFormat = source.format;
    p.targetFormat = target.format;
    p.sourceColor = from;
    p.targetColor = to;
    p.scalingMode = mode;
    return p;
}

class VideoFrameTransformerTest : public ::testing::Test {
protected:
    void SetUp() override { VideoFrameTransformer::CreateThreadPool(); }
    void TearDown() override { VideoFrameTransformer::DestroyThreadPool(); }

    bool Run(const Parameters& p, const Image& source, Image& target)
    {
        return transformer.ProcessFrame(p, source.planes, source.strides, target.planes, target.strides);
    }

    VideoFrameTransformer transformer;
};

const auto kBT709 = VideoColorCharacteristics::BT709();

} // namespace

TEST(VideoFrameTransformerGeometryTest, DescriptorsAndInternalSizes)
{
    const auto p010 = VideoFrameTransformer::GetPixelFormatDescriptor(kVFTPixelFormatYUV420P10);
    EXPECT_EQ(p010.bitDepth, 10);
    EXPECT_EQ(p010.sampleType, 1);
    const auto unknown = VideoFrameTransformer::GetPixelFormatDescriptor(static_cast<VFTPixelFormat>(99));
    EXPECT_EQ(unknown.chromaHorizontalShift, 1);
    EXPECT_EQ(unknown.bitDepth, 8);
    EXPECT_EQ(VideoFrameTransformer::pixelFormatDescriptors.count(static_cast<VFTPixelFormat>(99)), 0u);
    EXPECT_EQ(VideoFrameTransformer::GetPixelFormatDescriptor(kVFTPixelFormatRGBPF32).sampleType, 2);

    struct Case {
        VFTPixelFormat format;
        unsigned width, height, internalWidth, internalHeight;
    };
    for (const auto& c : {Case{kVFTPixelFormatYUV420P8, 1919, 1079, 1920, 1080},
                          Case{kVFTPixelFormatYUV422P8, 1919, 1079, 1920, 1079},
                          Case{kVFTPixelFormatYUV444P10, 1919, 1079, 1919, 1079},
                          Case{kVFTPixelFormatYUV410P8, 1917, 1081, 1918, 1082}}) {
        unsigned w = 0;
        unsigned h = 0;
        VideoFrameTransformer::GetInternalImageDimensionsForFormat(c.format, c.width, c.height, w, h);
        EXPECT_EQ(w, c.internalWidth);
        EXPECT_EQ(h, c.internalHeight);
    }

    struct Box {
        unsigned sw, sh, tw, th;
        VideoFrameTransformer::ScalingMode mode;
        unsigned w, h;
    };
    for (const auto& c : {Box{1920, 800, 1920, 1080, VFTPixelFormatDescriptor::kScalingModeFit, 1919, 800},
                          Box{4096, 2160, 1920, 1080, VFTPixelFormatDescriptor::kScalingModeFit, 1920, 1013},
                          Box{1000, 1000, 1920, 1080, VFTPixelFormatDescriptor::kScalingModeFit, 1080, 1080},
                          Box{1280, 720, 1920, 1080, VFTPixelFormatDescriptor::kScalingModeShrinkOnly, 1280, 720},
                          Box{3840, 2160, 1920, 1080, VFTPixelFormatDescriptor::kScalingModeShrinkOnly, 1920, 1080},
                          Box{1080, 1920, 1920, 1080, VFTPixelFormatDescriptor::kScalingModeShrinkOnly, 608, 1080},
                          Box{640, 480, 1920, 1080, VFTPixelFormatDescriptor::kScalingModeStretch, 1920, 1080}}) {
        unsigned w = 0;
        unsigned h = 0;
        VideoFrameTransformer::GetIntermediateImageDimensions(c.sw, c.sh, c.tw, c.th, c.mode, w, h);
        EXPECT_EQ(w, c.w) << c.sw << "x" << c.sh << " mode " << c.mode;
        EXPECT_EQ(h, c.h) << c.sw << "x" << c.sh << " mode " << c.mode;
    }
}

TEST(VideoFrameTransformerGeometryTest, ColourCodesAndBlack)
{
    EXPECT_EQ(GetZimgTransfer(TransferCharacteristic::Gamma26), 19);
    EXPECT_EQ(GetZimgTransfer(TransferCharacteristic::SMPTE_ST428), 19);
    EXPECT_EQ(GetZimgTransfer(TransferCharacteristic::BT1361_ECG), 2);
    EXPECT_EQ(GetZimgTransfer(TransferCharacteristic::ARIB_STD_B67), 18);
    EXPECT_EQ(GetZimgMatrix(LumaChromaMatrix::SMPTE_ST2085), 2);
    EXPECT_EQ(GetZimgMatrix(LumaChromaMatrix::Identity), 0);
    EXPECT_EQ(GetZimgPrimaries(ColorSpacePrimaries::EBU3213), 22);
    EXPECT_EQ(GetZimgPrimaries(static_cast<ColorSpacePrimaries>(13)), 2);
    EXPECT_EQ(GetZimgRange(VideoRange::Unspecified), -1);

    using Sample = std::array<uint16_t, 3>;
    EXPECT_EQ(VideoFrameTransformer::GetBlackSample(kVFTPixelFormatYUV420P10, 0), (Sample{64, 512, 512}));
    EXPECT_EQ(VideoFrameTransformer::GetBlackSample(kVFTPixelFormatYUV420P10, 1), (Sample{0, 512, 512}));
    EXPECT_EQ(VideoFrameTransformer::GetBlackSample(kVFTPixelFormatRGBP12, 0), (Sample{256, 256, 256}));
    EXPECT_EQ(VideoFrameTransformer::GetBlackSample(kVFTPixelFormatRGBP8, -1), (Sample{0, 0, 0}));

    VideoFrameTransformer::AuxiliaryImageBuffer buffer;
    buffer.width = 33;
    buffer.height = 4;
    VideoFrameTransformer::AllocateImageBuffer(kVFTPixelFormatYUV420P10, 0, buffer);
    EXPECT_EQ(buffer.strides[0], 128);
    EXPECT_EQ(buffer.strides[1], 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data[1]) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(buffer.data[0])[63], 64);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(buffer.data[2])[2 * 32 - 1], 512);
    VideoFrameTransformer::DeallocateImageBuffer(buffer);
    EXPECT_EQ(buffer.data[0], nullptr);
    EXPECT_EQ(buffer.strides[0], 0);
}

TEST_F(VideoFrameTransformerTest, TilesAndReuse)
{
    Image source(kVFTPixelFormatYUV420P8, 64, 64);
    Image target(kVFTPixelFormatYUV420P8, 1920, 1080);
    const auto p = Make(source, target, 1920, 1080, kBT709, kBT709);
    ASSERT_TRUE(Run(p, source, target));
    EXPECT_EQ(transformer.GetTileCount(), 9u);
    ASSERT_TRUE(Run(p, source, target));
    EXPECT_EQ(transformer.GetTileCount(), 9u);

    Image band(kVFTPixelFormatYUV420P8, 1920, 100);
    ASSERT_TRUE(Run(Make(source, band, 1920, 100, kBT709, kBT709), source, band));
    EXPECT_EQ(transformer.GetTileCount(), 1u);
}

TEST_F(VideoFrameTransformerTest, RefusesWithoutPoolOrFormat)
{
    Image source(kVFTPixelFormatYUV420P8, 16, 16);
    Image target(kVFTPixelFormatYUV420P8, 16, 16);
    auto p = Make(source, target, 16, 16, kBT709, kBT709);
    VideoFrameTransformer::DestroyThreadPool();
    EXPECT_FALSE(Run(p, source, target));
    VideoFrameTransformer::CreateThreadPool();
    EXPECT_TRUE(Run(p, source, target));
    p.targetFormat = kVFTPixelFormatNone;
    EXPECT_FALSE(Run(p, source, target));
    // zimg cannot reach PQ from an unspecified curve: logged, refused, and the next good call works.
    auto bad = Make(source, target, 16, 16, Colour(1, 2, 1, 1), Colour(9, 16, 9, 1));
    EXPECT_FALSE(Run(bad, source, target));
    EXPECT_FALSE(Run(bad, source, target));
    EXPECT_TRUE(Run(Make(source, target, 16, 16, kBT709, kBT709), source, target));
}

TEST_F(VideoFrameTransformerTest, GoldenBT709ToRGB)
{
    Image source(kVFTPixelFormatYUV420P8, 32, 32);
    Image target(kVFTPixelFormatRGBP8, 32, 32);
    struct Case {
        unsigned y, cb, cr, r, g, b;
    };
    // BT.709 limited-range Y′CbCr of white, black, red and a mid grey.
    for (const auto& c : {Case{235, 128, 128, 255, 255, 255}, Case{16, 128, 128, 0, 0, 0},
                          Case{63, 102, 240, 255, 0, 0}, Case{126, 128, 128, 128, 128, 128}}) {
        source.Fill(0, c.y);
        source.Fill(1, c.cb);
        source.Fill(2, c.cr);
        ASSERT_TRUE(Run(Make(source, target, 32, 32, kBT709, Colour(1, 1, 0, 2)), source, target));
        EXPECT_NEAR(target.At(0, 5, 7), c.r, 1) << c.y;
        EXPECT_NEAR(target.At(1, 5, 7), c.g, 1) << c.y;
        EXPECT_NEAR(target.At(2, 31, 31), c.b, 1) << c.y;
    }
}

TEST_F(VideoFrameTransformerTest, GoldenPQToSDR)
{
    // 10-bit BT.2020 PQ at 100 cd/m² (the nominal peak) is SDR white; 10 cd/m² is 0.1 linear, which the
    // display-referred BT.709 curve (the inverse of gamma 2.4) puts at 0.383.
    Image source(kVFTPixelFormatYUV422P10, 64, 32, 64);
    Image target(kVFTPixelFormatYUV420P8, 64, 32);
    struct Case {
        double nits;
        unsigned expectedY;
    };
    for (const auto& c : {Case{100.0, 235}, Case{10.0, 100}}) {
        const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
                     c3 = 2392.0 / 4096 * 32;
        const double l = std::pow(c.nits / 10000.0, m1);
        const double pq = std::pow((c1 + c2 * l) / (1 + c3 * l), m2);
        source.Fill(0, static_cast<unsigned>(std::lround(64 + pq * 876)));
        source.Fill(1, 512);
        source.Fill(2, 512);
        ASSERT_TRUE(Run(Make(source, target, 64, 32, Colour(9, 16, 9, 1), kBT709), source, target));
        EXPECT_NEAR(target.At(0, 10, 10), c.expectedY, 2) << c.nits;
        EXPECT_NEAR(target.At(1, 3, 3), 128, 1);
        EXPECT_NEAR(target.At(2, 3, 3), 128, 1);
    }
}

TEST_F(VideoFrameTransformerTest, GoldenGamma26)
{
    // Full-range 8-bit RGB grey: 128 under gamma 2.6 is (128/255)^2.6 = 0.1665 linear.
    Image source(kVFTPixelFormatRGBP8, 64, 8);
    Image target(kVFTPixelFormatRGBP8, 64, 8);
    struct Case {
        VideoColorCharacteristics from;
        VideoColorCharacteristics to;
        unsigned in;
        unsigned out;
    };
    for (const auto& c : {Case{Colour(1, 64, 0, 2), Colour(1, 8, 0, 2), 128, 42},
                          Case{Colour(1, 17, 0, 2), Colour(1, 8, 0, 2), 128, 42},
                          Case{Colour(1, 64, 0, 2), Colour(1, 13, 0, 2), 128, 113},
                          Case{Colour(1, 13, 0, 2), Colour(1, 64, 0, 2), 113, 128},
                          Case{Colour(1, 8, 0, 2), Colour(12, 64, 0, 2), 42, 128},
                          // Both sides gamma 2.6 with different primaries: neutral grey stays put.
                          Case{Colour(1, 64, 0, 2), Colour(9, 64, 0, 2), 128, 128},
                          Case{Colour(1, 64, 0, 2), Colour(1, 64, 0, 2), 200, 200}}) {
        for (int p = 0; p < 3; ++p)
            source.Fill(p, c.in);
        ASSERT_TRUE(Run(Make(source, target, 64, 8, c.from, c.to), source, target));
        for (int p = 0; p < 3; ++p)
            EXPECT_NEAR(target.At(p, 63, 7), c.out, 1) << c.from.GetShortDescription() << " -> "
                                                       << c.to.GetShortDescription();
    }
}

TEST_F(VideoFrameTransformerTest, FitModeLetterboxAndPillarbox)
{
    // A square picture in a 16:9 frame: bars of 420 pixels left and right.
    Image square(kVFTPixelFormatYUV420P8, 100, 100);
    square.Fill(0, 200);
    square.Fill(1, 90);
    square.Fill(2, 160);
    Image target(kVFTPixelFormatYUV420P8, 1920, 1080);
    target.Fill(0, 7);
    ASSERT_TRUE(Run(Make(square, target, 1920, 1080, kBT709, kBT709, VFTPixelFormatDescriptor::kScalingModeFit),
                    square, target));
    EXPECT_EQ(transformer.GetLetterBoxByteOffset(target.strides[0], true), 420u);
    EXPECT_EQ(transformer.GetLetterBoxByteOffset(target.strides[1], false), 210u);
    EXPECT_EQ(target.At(0, 419, 500), 16u);
    EXPECT_NEAR(target.At(0, 420, 500), 200, 1);
    EXPECT_NEAR(target.At(0, 1499, 500), 200, 1);
    EXPECT_EQ(target.At(0, 1500, 500), 16u);
    EXPECT_EQ(target.At(1, 209, 250), 128u);
    EXPECT_NEAR(target.At(1, 210, 250), 90, 1);
    EXPECT_NEAR(target.At(2, 749, 250), 160, 1);

    // A wide picture: 140 rows of black above, its chroma 70 chroma rows down.
    Image wide(kVFTPixelFormatYUV420P8, 1920, 800);
    wide.Fill(0, 200);
    wide.Fill(1, 128);
    wide.Fill(2, 128);
    ASSERT_TRUE(Run(Make(wide, target, 1920, 1080, kBT709, kBT709, VFTPixelFormatDescriptor::kScalingModeFit),
                    wide, target));
    EXPECT_EQ(target.At(0, 960, 139), 16u);
    EXPECT_NEAR(target.At(0, 960, 140), 200, 1);
    EXPECT_NEAR(target.At(0, 960, 939), 200, 1);
    EXPECT_EQ(target.At(0, 960, 940), 16u);
    EXPECT_EQ(transformer.GetLetterBoxByteOffset(target.strides[1], false), size_t(70 * target.strides[1]));

    // 4096 × 2160 in 1080p: the picture starts 33 rows down.
    Image cinema(kVFTPixelFormatYUV420P8, 4096, 2160);
    cinema.Fill(0, 200);
    ASSERT_TRUE(Run(Make(cinema, target, 1920, 1080, kBT709, kBT709, VFTPixelFormatDescriptor::kScalingModeFit),
                    cinema, target));
    EXPECT_EQ(target.At(0, 960, 32), 16u);
    EXPECT_NEAR(target.At(0, 960, 33), 200, 1);
}

TEST_F(VideoFrameTransformerTest, TenBitPillarboxOverManyTilesBlacksTheBarsAndPadding)
{
    // 16 × 64 into 300 × 1000 is a 250 × 1000 picture in eight tiles, 25 columns in, its chroma 12.
    // The padded stride sends it through the intermediate, and the target starts as garbage.
    Image source(kVFTPixelFormatYUV422P10, 16, 64);
    source.Fill(0, 700);
    source.Fill(1, 300);
    source.Fill(2, 600);
    Image target(kVFTPixelFormatYUV422P10, 300, 1000, 6);
    for (int p = 0; p < 3; ++p)
        target.Fill(p, 999);
    ASSERT_TRUE(Run(Make(source, target, 300, 1000, kBT709, kBT709, VFTPixelFormatDescriptor::kScalingModeFit),
                    source, target));
    EXPECT_EQ(transformer.GetTileCount(), 8u);
    for (const unsigned y : {0u, 500u, 999u}) {
        EXPECT_EQ(target.At(0, 24, y), 64u) << y;
        EXPECT_NEAR(target.At(0, 25, y), 700, 1) << y;
        EXPECT_NEAR(target.At(0, 274, y), 700, 1) << y;
        EXPECT_EQ(target.At(0, 275, y), 64u) << y;
        EXPECT_EQ(target.At(0, 302, y), 64u) << y; // row padding
        EXPECT_EQ(target.At(1, 11, y), 512u) << y;
        EXPECT_NEAR(target.At(1, 12, y), 300, 1) << y;
        EXPECT_NEAR(target.At(2, 136, y), 600, 1) << y;
        EXPECT_EQ(target.At(2, 137, y), 512u) << y;
    }
}

TEST_F(VideoFrameTransformerTest, EveryTileGivesWhatItsBandConvertedAloneGives)
{
    // 640 × 576 is shared with the pool: four tiles of 128 rows (which may share one conversion) and
    // one of 64, run at once. Each must give exactly what its band gives as a picture of its own.
    struct Case {
        const char* name;
        VFTPixelFormat from;
        VFTPixelFormat to;
        VideoColorCharacteristics fromColour;
        VideoColorCharacteristics toColour;
    };
    const Case cases[] = {
        {"PQ 10-bit 4:2:2 to BT.709 4:2:0", kVFTPixelFormatYUV422P10, kVFTPixelFormatYUV420P8, Colour(9, 16, 9, 1),
         kBT709},
        {"BT.709 4:2:0 to RGB", kVFTPixelFormatYUV420P8, kVFTPixelFormatRGBP8, kBT709, Colour(1, 1, 0, 2)},
        {"gamma 2.6 RGB to BT.709 RGB", kVFTPixelFormatRGBP8, kVFTPixelFormatRGBP8, Colour(1, 64, 0, 2),
         Colour(1, 1, 0, 2)},
    };
    constexpr unsigned kWidth = 640, kHeight = 576;
    for (const auto& c : cases) {
        const auto fromDescriptor = VideoFrameTransformer::GetPixelFormatDescriptor(c.from);
        const auto toDescriptor = VideoFrameTransformer::GetPixelFormatDescriptor(c.to);
        const unsigned limit = 1u << fromDescriptor.bitDepth;
        Image source(c.from, kWidth, kHeight);
        uint32_t noise = 12345;
        for (int p = 0; p < 3; ++p) {
            for (size_t i = 0; i < source.storage[p].size() / source.bytesPerSample; ++i) {
                noise = noise * 1664525u + 1013904223u;
                source.Set(p, i, (noise >> 8) % limit);
            }
        }
        Image whole(c.to, kWidth, kHeight);
        ASSERT_TRUE(Run(Make(source, whole, kWidth, kHeight, c.fromColour, c.toColour), source, whole)) << c.name;
        ASSERT_EQ(transformer.GetTileCount(), 5u) << c.name;

        size_t differing = 0;
        for (unsigned start = 0; start < kHeight; start += 128) {
            const unsigned rows = std::min(128u, kHeight - start);
            Image band(c.from, kWidth, rows);
            for (int p = 0; p < 3; ++p) {
                const int shift = p == 0 ? 0 : fromDescriptor.chromaVerticalShift;
                std::memcpy(band.storage[p].data(), source.storage[p].data() + size_t(start >> shift) * source.strides[p],
                            band.storage[p].size());
            }
            Image converted(c.to, kWidth, rows);
            VideoFrameTransformer alone;
            ASSERT_TRUE(alone.ProcessFrame(Make(band, converted, kWidth, rows, c.fromColour, c.toColour), band.planes,
                                           band.strides, converted.planes, converted.strides))
                << c.name;
            for (int p = 0; p < 3; ++p) {
                const int shift = p == 0 ? 0 : toDescriptor.chromaVerticalShift;
                const unsigned columns = unsigned(converted.strides[p]) / converted.bytesPerSample;
                for (unsigned y = 0; y < converted.rows[p]; ++y)
                    for (unsigned x = 0; x < columns; ++x)
                        differing += converted.At(p, x, y) != whole.At(p, x, (start >> shift) + y);
            }
        }
        EXPECT_EQ(differing, 0u) << c.name;
    }
}

TEST_F(VideoFrameTransformerTest, OddSizedSourceKeepsItsLastChromaColumn)
{
    Image source(kVFTPixelFormatYUV420P8, 1919, 3, 1);
    source.Fill(0, 128);
    source.Fill(1, 128);
    source.Fill(2, 128);
    for (unsigned row = 0; row < source.rows[1]; ++row)
        source.Set(1, size_t(row) * source.strides[1] + 959, 200);
    Image target(kVFTPixelFormatYUV444P8, 1919, 3);
    ASSERT_TRUE(Run(Make(source, target, 1919, 3, kBT709, kBT709), source, target));
    EXPECT_NEAR(target.At(1, 1918, 0), 200, 2);
    EXPECT_NEAR(target.At(1, 1000, 0), 128, 1);
}

TEST_F(VideoFrameTransformerTest, ConvertFrameBuffers)
{
    auto source = std::make_shared<YUV8FrameBuffer>(64, 32, ChromaSubsampling::Subsampling420);
    source->AllocateBuffers();
    std::memset(source->GetDataY(), 235, size_t(source->GetStrideY()) * 32);
    std::memset(source->GetDataU(), 128, size_t(source->GetStrideU()) * 16 * 2);

    const auto pq = Colour(9, 16, 9, 1);
    auto converted = transformer.ConvertFrame(source, 32, 16, kPixelFormatYUV16_444, pq);
    ASSERT_NE(converted, nullptr);
    auto* sixteen = dynamic_cast<YUV16FrameBuffer*>(converted.get());
    ASSERT_NE(sixteen, nullptr);
    EXPECT_EQ(sixteen->width, 32);
    EXPECT_EQ(sixteen->GetFormat(), kPixelFormatYUV16_444);
    EXPECT_EQ(sixteen->colorCharacteristics, pq);
    EXPECT_EQ(sixteen->timestamp, 0);
    // SDR white (100 cd/m²) in PQ is code 0.508, limited 10-bit 509.
    EXPECT_NEAR(sixteen->GetDataY()[5], 509, 2);
    EXPECT_NEAR(sixteen->GetDataV()[5], 512, 1);

    EXPECT_EQ(transformer.ConvertFrame(source, 32, 16, static_cast<PixelFormat>(7), pq), nullptr);
    EXPECT_EQ(transformer.ConvertFrame(std::make_shared<RGBFrameBuffer>(4, 4), 4, 4, kPixelFormatYUV8_420, kBT709),
              nullptr);
    VideoFrameTransformer::DestroyThreadPool();
    EXPECT_EQ(transformer.ConvertFrame(source, 32, 16, kPixelFormatYUV8_420, kBT709), nullptr);
}
