/*
 * Checks VideoFrameTransformer's scaling, colour conversion, letterboxing and tiling against
 * values worked out by hand, and against zimg run directly on a whole picture. Geometry and
 * colour-code tests call static functions and need no thread pool; the fixture tests create the
 * pool, convert one Image into another through Make and Run, and read single samples back. The
 * transformer lives as long as one test, so successive calls within a test also show that state
 * left by one conversion does not spoil the next. The tiling tests take byte or near-byte equality
 * with an untiled conversion as their measure.
 */
#include "video/VideoFrameTransformer.h"

#include "support/ColourValues.h"

#include <gtest/gtest.h>
#include <zimg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Halvoren;
using Halvoren::Test::Colour;

namespace {

using Parameters = VideoFrameTransformer::Parameters;

// A planar image in plain vectors, rows padded to the given stride (bytes), each plane 64-byte aligned
// as zimg's vector code needs.
struct Image {
    Image(VFTPixelFormat format, unsigned width, unsigned height, int padding = 0) : format(format), width(width)
    {
        const auto d = VideoFrameTransformer::GetPixelFormatDescriptor(format);
        bytesPerSample = d.sampleType == 0 ? 1 : d.sampleType == 1 ? 2 : 4;
        for (int p = 0; p < 3; ++p) {
            // Chroma sizes round up so that an odd edge keeps its sample: 1919 columns with a
            // shift of 1 give (1919 + 1) >> 1 = 960, not 959.
            const unsigned w = p == 0 ? width : (width + (1u << d.chromaHorizontalShift) - 1) >> d.chromaHorizontalShift;
            const unsigned h = p == 0 ? height : (height + (1u << d.chromaVerticalShift) - 1) >> d.chromaVerticalShift;
            rows[p] = h;
            // Padding counts bytes, not samples, and must be a multiple of the sample size for Set
            // and At to reach whole samples. Six bytes on a 10-bit image are three extra samples
            // in each row.
            strides[p] = static_cast<int>(w * bytesPerSample) + padding;
            bytes[p] = size_t(strides[p]) * h;
            // The 63 spare bytes cover the largest shift the next line can need to reach a
            // multiple of 64; the outer modulo turns a shift of 64 into 0 when the vector is
            // already aligned.
            storage[p].assign(bytes[p] + 63, 0);
            planes[p] = storage[p].data() + (64 - reinterpret_cast<uintptr_t>(storage[p].data()) % 64) % 64;
        }
    }

    // Writes the row padding as well as the picture, which lets a test start from garbage in the
    // padding and then see whether it was overwritten.
    void Fill(int plane, unsigned value)
    {
        for (size_t i = 0; i < bytes[plane] / bytesPerSample; ++i)
            Set(plane, i, value);
    }
    // The index is flat and counts padding samples, so row y starts at y times the stride in
    // samples. Anything wider than a byte is written as 16 bits, so this does not suit float
    // images, whose values are written through a float pointer instead.
    void Set(int plane, size_t index, unsigned value)
    {
        if (bytesPerSample == 1)
            planes[plane][index] = static_cast<unsigned char>(value);
        else
            reinterpret_cast<uint16_t*>(planes[plane])[index] = static_cast<uint16_t>(value);
    }
    // Takes x in samples and does not check it against the width, so a column just past the
    // picture reads the row padding. Like Set, it handles 8-bit and 16-bit samples only.
    unsigned At(int plane, unsigned x, unsigned y) const
    {
        const unsigned char* row = planes[plane] + size_t(y) * strides[plane];
        return bytesPerSample == 1 ? row[x] : reinterpret_cast<const uint16_t*>(row)[x];
    }

    VFTPixelFormat format;
    unsigned width;
    unsigned bytesPerSample = 1;
    std::array<std::vector<unsigned char>, 3> storage;
    std::array<size_t, 3> bytes{};
    std::array<unsigned, 3> rows{};
    VideoFrameTransformer::Planes planes{};
    VideoFrameTransformer::Strides strides{};
};

Parameters Make(const Image& source, const Image& target, unsigned targetWidth, unsigned targetHeight,
                const VideoColorCharacteristics& from, const VideoColorCharacteristics& to,
                VideoFrameTransformer::ScalingMode mode = VFTPixelFormatDescriptor::kScalingModeStretch)
{
    // Source size and both formats come from the images, but the target size is given separately,
    // so the caller must keep it in step with the planes the target really has.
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
    // Some tests destroy the pool themselves and end that way, so this call also runs when there
    // is no pool left.
    void TearDown() override { VideoFrameTransformer::DestroyThreadPool(); }

    bool Run(const Parameters& p, const Image& source, Image& target)
    {
        return transformer.ProcessFrame(p, source.planes, source.strides, target.planes, target.strides);
    }

    // GoogleTest builds a new fixture for each test, so what the transformer remembers carries
    // over between calls in one test but not between tests. The pool is static and is not tied to
    // this object.
    VideoFrameTransformer transformer;
};

const auto kBT709 = VideoColorCharacteristics::BT709();

} // namespace

TEST(VideoFrameTransformerGeometryTest, DescriptorsAndInternalSizes)
{
    const auto p010 = VideoFrameTransformer::GetPixelFormatDescriptor(kVFTPixelFormatYUV420P10);
    EXPECT_EQ(p010.bitDepth, 10);
    EXPECT_EQ(p010.sampleType, 1);
    // An unknown format falls back to an 8-bit description with halved chroma width. The count
    // below must stay 0: the lookup may not add the unknown key to the shared table.
    const auto unknown = VideoFrameTransformer::GetPixelFormatDescriptor(static_cast<VFTPixelFormat>(99));
    EXPECT_EQ(unknown.chromaHorizontalShift, 1);
    EXPECT_EQ(unknown.bitDepth, 8);
    EXPECT_EQ(VideoFrameTransformer::pixelFormatDescriptors.count(static_cast<VFTPixelFormat>(99)), 0u);
    EXPECT_EQ(VideoFrameTransformer::GetPixelFormatDescriptor(kVFTPixelFormatRGBPF32).sampleType, 2);

    struct Case {
        VFTPixelFormat format;
        unsigned width, height, internalWidth, internalHeight;
    };
    // Sizes grow to what the chroma grid needs: 4:2:0 makes both even, 4:2:2 only the width, 4:4:4
    // neither. The 4:1:0 row expects multiples of two, 1918 × 1082, and not of four.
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
    // Fit keeps the shape and may enlarge: 1000 × 1000 grows to 1080 × 1080. ShrinkOnly leaves
    // 1280 × 720 alone but reduces 1080 × 1920 to 1080 × 1080 / 1920 = 607.5, rounded to 608. The
    // 4096 × 2160 height, 1012.5, likewise rounds to 1013. The first row pins a width of 1919
    // rather than 1920, so a change in the arithmetic that gives the full width fails here.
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
    // Both gamma-2.6 style curves share the code 19, which ConvertWholeWithZimg relies on to
    // recognise them. Values with no zimg counterpart become 2, which is zimg's "unspecified" for
    // transfer, matrix and primaries alike.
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
    // Limited-range black is 16 scaled to the bit depth: 16 × 4 = 64 at 10 bits, 16 × 16 = 256 at
    // 12. Chroma black is the midpoint, 128 × 4 = 512, in either range. RGB with the range
    // unspecified (-1) gets full-range black, 0.
    EXPECT_EQ(VideoFrameTransformer::GetBlackSample(kVFTPixelFormatYUV420P10, 0), (Sample{64, 512, 512}));
    EXPECT_EQ(VideoFrameTransformer::GetBlackSample(kVFTPixelFormatYUV420P10, 1), (Sample{0, 512, 512}));
    EXPECT_EQ(VideoFrameTransformer::GetBlackSample(kVFTPixelFormatRGBP12, 0), (Sample{256, 256, 256}));
    EXPECT_EQ(VideoFrameTransformer::GetBlackSample(kVFTPixelFormatRGBP8, -1), (Sample{0, 0, 0}));

    VideoFrameTransformer::AuxiliaryImageBuffer buffer;
    // A width of 33 makes the stride rounding visible: 33 luma samples of two bytes are 66 bytes,
    // rounded up to 128, and 17 chroma samples are 34 bytes, rounded up to 64.
    buffer.width = 33;
    buffer.height = 4;
    VideoFrameTransformer::AllocateImageBuffer(kVFTPixelFormatYUV420P10, 0, buffer);
    EXPECT_EQ(buffer.strides[0], 128);
    EXPECT_EQ(buffer.strides[1], 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data[1]) % 64, 0u);
    // Sample 63 is the last of the first 128-byte row, well past the 33 visible ones, so the
    // padding must be black too. The chroma check below reads the last sample of the second and
    // final row, 32 samples to a row.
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
    // Tiles are 128 rows high: 1080 rows make eight full tiles and one of 56, so nine. The repeat
    // with the same parameters must still report 9 and not add to the earlier count.
    EXPECT_EQ(transformer.GetTileCount(), 9u);
    ASSERT_TRUE(Run(p, source, target));
    EXPECT_EQ(transformer.GetTileCount(), 9u);

    // 100 rows fit in a single tile, and the count must drop from 9 when the same transformer gets
    // a smaller target.
    Image band(kVFTPixelFormatYUV420P8, 1920, 100);
    ASSERT_TRUE(Run(Make(source, band, 1920, 100, kBT709, kBT709), source, band));
    EXPECT_EQ(transformer.GetTileCount(), 1u);
}

TEST_F(VideoFrameTransformerTest, RefusesWithoutPoolOrFormat)
{
    Image source(kVFTPixelFormatYUV420P8, 16, 16);
    Image target(kVFTPixelFormatYUV420P8, 16, 16);
    auto p = Make(source, target, 16, 16, kBT709, kBT709);
    // The missing pool is a refusal, not a lasting failure: the same transformer with the same
    // parameters must work once the pool is back.
    VideoFrameTransformer::DestroyThreadPool();
    EXPECT_FALSE(Run(p, source, target));
    VideoFrameTransformer::CreateThreadPool();
    EXPECT_TRUE(Run(p, source, target));
    p.targetFormat = kVFTPixelFormatNone;
    EXPECT_FALSE(Run(p, source, target));
    // zimg cannot reach PQ from an unspecified curve: logged, refused, and the next good call works.
    auto bad = Make(source, target, 16, 16, Colour(1, 2, 1, 1), Colour(9, 16, 9, 1));
    // The call is repeated with identical parameters because a failed set-up must not be
    // remembered as a finished one; the second attempt has to be refused as well.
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
        // The last Colour argument is the range: 2 marks full-range RGB here, while the
        // limited-range YUV colours in these tests use 1.
        ASSERT_TRUE(Run(Make(source, target, 32, 32, kBT709, Colour(1, 1, 0, 2)), source, target));
        EXPECT_NEAR(target.At(0, 5, 7), c.r, 1) << c.y;
        EXPECT_NEAR(target.At(1, 5, 7), c.g, 1) << c.y;
        // The last plane is read at the bottom right corner, so an error at the picture's edge
        // shows as well as one inside it.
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
        // The PQ curve (SMPTE ST 2084) is computed here from its constants, so the expected input
        // does not depend on the code under test. Its scale is absolute, hence the division by
        // 10000 cd/m².
        const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
                     c3 = 2392.0 / 4096 * 32;
        const double l = std::pow(c.nits / 10000.0, m1);
        const double pq = std::pow((c1 + c2 * l) / (1 + c3 * l), m2);
        // Limited 10-bit luma runs from 64 over 876 steps: 100 cd/m² gives a PQ value of 0.508 and
        // the code 64 + 445 = 509. On the output side 0.383 becomes 16 + 219 × 0.383, about 100.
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
    // Transfer 8 is linear, so 128 becomes 0.1665 × 255, about 42. Transfer 13 is the sRGB curve,
    // which puts 0.1665 at 0.445, or 113. The reversed rows check the same numbers with gamma 2.6
    // on the target side, where it needs the inverse curve.
    for (const auto& c : {Case{Colour(1, 64, 0, 2), Colour(1, 8, 0, 2), 128, 42},
                          Case{Colour(1, 17, 0, 2), Colour(1, 8, 0, 2), 128, 42},
                          Case{Colour(1, 64, 0, 2), Colour(1, 13, 0, 2), 128, 113},
                          Case{Colour(1, 13, 0, 2), Colour(1, 64, 0, 2), 113, 128},
                          Case{Colour(1, 8, 0, 2), Colour(12, 64, 0, 2), 42, 128},
                          // Both sides gamma 2.6 with different primaries: neutral grey stays put.
                          Case{Colour(1, 64, 0, 2), Colour(9, 64, 0, 2), 128, 128},
                          Case{Colour(1, 64, 0, 2), Colour(1, 64, 0, 2), 200, 200}}) {
        // Equal values in all three planes make a neutral grey, which a change of primaries with
        // the same white point leaves alone; that is why one expected number serves each plane.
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
    // Luma starts at 7, neither black nor picture, so bars that were not written would show up.
    target.Fill(0, 7);
    ASSERT_TRUE(Run(Make(square, target, 1920, 1080, kBT709, kBT709, VFTPixelFormatDescriptor::kScalingModeFit),
                    square, target));
    // The offset is in bytes and, with 8-bit samples, equals the column: (1920 - 1080) / 2 = 420
    // for luma and half that for chroma. The picture's last luma column is 420 + 1080 - 1 = 1499,
    // and its last chroma column 210 + 540 - 1 = 749.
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
    // The same target is reused, and this sample held the square picture's 200 a moment ago. Black
    // here shows that the bars are drawn again when the picture's shape changes. The picture now
    // fills rows 140 to 140 + 800 - 1 = 939.
    EXPECT_EQ(target.At(0, 960, 139), 16u);
    EXPECT_NEAR(target.At(0, 960, 140), 200, 1);
    EXPECT_NEAR(target.At(0, 960, 939), 200, 1);
    EXPECT_EQ(target.At(0, 960, 940), 16u);
    // The offset must be whole rows only. Fit gives a width of 1919 here, and half of the one
    // spare column rounds down to nothing.
    EXPECT_EQ(transformer.GetLetterBoxByteOffset(target.strides[1], false), size_t(70 * target.strides[1]));

    // 4096 × 2160 in 1080p: the picture starts 33 rows down.
    Image cinema(kVFTPixelFormatYUV420P8, 4096, 2160);
    cinema.Fill(0, 200);
    // The fitted height is 1013, which leaves 67 spare rows; half of that rounds down to 33, so
    // the bar below is one row taller than the bar above.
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
    // 1000 rows at 128 to a tile make seven full tiles and one of 104.
    EXPECT_EQ(transformer.GetTileCount(), 8u);
    // The first, a middle and the last row fall in different tiles, so one tile placed wrongly
    // does not hide behind another. In 4:2:2 the chroma planes keep all 1000 rows, so the same y
    // serves each plane.
    for (const unsigned y : {0u, 500u, 999u}) {
        EXPECT_EQ(target.At(0, 24, y), 64u) << y;
        EXPECT_NEAR(target.At(0, 25, y), 700, 1) << y;
        EXPECT_NEAR(target.At(0, 274, y), 700, 1) << y;
        EXPECT_EQ(target.At(0, 275, y), 64u) << y;
        // A row is 606 bytes, or 303 samples, so column 302 is the last padding sample, beyond the
        // 300 of the frame.
        EXPECT_EQ(target.At(0, 302, y), 64u) << y; // row padding
        EXPECT_EQ(target.At(1, 11, y), 512u) << y;
        EXPECT_NEAR(target.At(1, 12, y), 300, 1) << y;
        // The chroma picture is 125 columns wide from column 12, so it ends at 136 and black
        // resumes at 137.
        EXPECT_NEAR(target.At(2, 136, y), 600, 1) << y;
        EXPECT_EQ(target.At(2, 137, y), 512u) << y;
    }
}

// The whole picture converted by one zimg graph on this thread, with the transformer's graph options.
// A gamma-2.6 source (which zimg has no curve for) is linearised here between two graphs.
void ConvertWholeWithZimg(const Parameters& p, const Image& source, Image& target)
{
    zimg_graph_builder_params options;
    zimg_graph_builder_params_default(&options, ZIMG_API_VERSION);
    // These options shape the result, so they have to agree with the transformer's for an exact
    // comparison. A peak of 100 makes 100 cd/m² equal to linear 1.0 when PQ is converted to or
    // from a relative curve.
    options.nominal_peak_luminance = 100.0;
    options.allow_approximate_gamma = p.allowApproximateGamma ? 1 : 0;
    options.cpu_type = ZIMG_CPU_AUTO_64B;
    zimg_image_format from;
    zimg_image_format to;
    zimg_image_format_default(&from, ZIMG_API_VERSION);
    zimg_image_format_default(&to, ZIMG_API_VERSION);
    from.width = p.sourceWidth;
    from.height = p.sourceHeight;
    to.width = p.targetWidth;
    to.height = p.targetHeight;
    VideoFrameTransformer::SetUpZimgFormat(p.sourceFormat, p.sourceColor, from);
    VideoFrameTransformer::SetUpZimgFormat(p.targetFormat, p.targetColor, to);

    // Builds, runs and frees one graph. An ASSERT in here returns from the lambda only, so the
    // enclosing function carries on, with the failure recorded by GoogleTest.
    const auto run = [&](const zimg_image_format& a, const zimg_image_format& b, const auto& in, const auto& inStrides,
                         const auto& out, const auto& outStrides) {
        zimg_filter_graph* graph = zimg_filter_graph_build(&a, &b, &options);
        ASSERT_NE(graph, nullptr);
        size_t size = 0;
        ASSERT_EQ(zimg_filter_graph_get_tmp_size(graph, &size), ZIMG_ERROR_SUCCESS);
        std::vector<unsigned char> temporary(size + 64);
        zimg_image_buffer_const input{};
        zimg_image_buffer output{};
        input.version = output.version = ZIMG_API_VERSION;
        for (int i = 0; i < 3; ++i) {
            // ZIMG_BUFFER_MAX tells zimg that the whole plane is in memory, not a ring of a few
            // lines.
            input.plane[i] = {in[i], inStrides[i], ZIMG_BUFFER_MAX};
            output.plane[i] = {out[i], outStrides[i], ZIMG_BUFFER_MAX};
        }
        // zimg needs its scratch memory aligned too; the 64 extra bytes requested above leave room
        // for a shift of up to 63.
        auto* aligned = temporary.data() + (64 - reinterpret_cast<uintptr_t>(temporary.data()) % 64) % 64;
        EXPECT_EQ(zimg_filter_graph_process(graph, &input, &output, aligned, nullptr, nullptr, nullptr, nullptr),
                  ZIMG_ERROR_SUCCESS);
        zimg_filter_graph_free(graph);
    };
    constexpr int kGamma26 = 19; // the code transfers 17 and 64 reach zimg under
    if (from.transfer_characteristics != kGamma26) {
        run(from, to, source.planes, source.strides, target.planes, target.strides);
        return;
    }
    // Gamma-2.6 RGB: its code values to float, the curve applied here, then linear light to the target.
    Image linear(kVFTPixelFormatRGBPF32, p.sourceWidth, p.sourceHeight);
    zimg_image_format floats = from;
    floats.pixel_type = ZIMG_PIXEL_FLOAT;
    floats.depth = 32;
    floats.pixel_range = ZIMG_RANGE_FULL;
    // With the same unspecified transfer on both ends, the first graph changes only the number
    // format and range and applies no curve. Leaving 19 in place would ask zimg for a curve it
    // does not have.
    from.transfer_characteristics = floats.transfer_characteristics = ZIMG_TRANSFER_UNSPECIFIED;
    run(from, floats, source.planes, source.strides, linear.planes, linear.strides);
    for (int i = 0; i < 3; ++i) {
        auto* values = reinterpret_cast<float*>(linear.planes[i]);
        // Full-range RGB gives values from 0 to 1, as std::pow needs here: a negative base with a
        // fractional exponent yields NaN.
        for (size_t k = 0; k < linear.bytes[i] / sizeof(float); ++k)
            values[k] = std::pow(values[k], 2.6f);
    }
    // Relabelling the data as linear makes the second graph apply the target's curve. Any scaling
    // and change of primaries also happen in that graph, because floats keeps the source's size
    // and primaries.
    floats.transfer_characteristics = ZIMG_TRANSFER_LINEAR;
    run(floats, to, linear.planes, linear.strides, target.planes, target.strides);
}

TEST_F(VideoFrameTransformerTest, TilesGiveWhatTheWholePictureConvertedAtOnceGives)
{
    // 640 × 576 is shared with the pool: four tiles of 128 rows and one of 64, run at once. The
    // picture's chroma changes sharply at the edges of bands, where the filters of a band converted as
    // a picture of its own would stop; each tile must give what one conversion of the whole picture
    // gives.
    struct Case {
        const char* name;
        VFTPixelFormat from;
        VFTPixelFormat to;
        VideoColorCharacteristics fromColour;
        VideoColorCharacteristics toColour;
        unsigned sourceHeight;
        int targetPadding; // not a multiple of 64: the picture goes through the target intermediate
        // Zero asks for identical samples. The gamma-2.6 cases allow 1 because this test applies
        // that curve itself with std::pow instead of leaving it to zimg.
        unsigned tolerance;
    };
    const auto bt2020 = Colour(9, 14, 9, 1);
    const Case cases[] = {
        {"BT.709 4:2:0 to RGB", kVFTPixelFormatYUV420P8, kVFTPixelFormatRGBP8, kBT709, Colour(1, 1, 0, 2), 576, 0, 0},
        // Right after the same parameters with aligned rows.
        {"the same through the target intermediate", kVFTPixelFormatYUV420P8, kVFTPixelFormatRGBP8, kBT709,
         Colour(1, 1, 0, 2), 576, 8, 0},
        {"PQ 10-bit 4:2:2 to BT.709 4:2:0", kVFTPixelFormatYUV422P10, kVFTPixelFormatYUV420P8, Colour(9, 16, 9, 1),
         kBT709, 576, 0, 0},
        // Right after the same parameters with aligned rows.
        {"the same through the target intermediate", kVFTPixelFormatYUV422P10, kVFTPixelFormatYUV420P8,
         Colour(9, 16, 9, 1), kBT709, 576, 8, 0},
        {"BT.709 4:2:0 to BT.2020 10-bit 4:2:0", kVFTPixelFormatYUV420P8, kVFTPixelFormatYUV420P10, kBT709, bt2020,
         576, 0, 0},
        {"4:4:4 to 4:2:0, colours kept", kVFTPixelFormatYUV444P8, kVFTPixelFormatYUV420P8, kBT709, kBT709, 576, 0, 0},
        {"BT.709 4:2:0 halved to BT.2020 4:2:0", kVFTPixelFormatYUV420P8, kVFTPixelFormatYUV420P10, kBT709, bt2020,
         1152, 0, 0},
        {"gamma 2.6 RGB to BT.709 RGB", kVFTPixelFormatRGBP8, kVFTPixelFormatRGBP8, Colour(1, 64, 0, 2),
         Colour(1, 1, 0, 2), 576, 0, 1},
        {"gamma 2.6 RGB to BT.709 4:2:0", kVFTPixelFormatRGBP8, kVFTPixelFormatYUV420P8, Colour(1, 64, 0, 2), kBT709,
         576, 0, 1},
    };
    // 640 columns make unpadded rows multiples of 64 bytes, also for half-width chroma (320), so
    // zimg can write them directly. A padding of 8 breaks that: 648 is not a multiple of 64.
    constexpr unsigned kWidth = 640, kHeight = 576;
    // One transformer runs all the cases in turn, so each must be set up afresh from its own
    // parameters, whatever the case before left behind.
    for (const auto& c : cases) {
        const auto fromDescriptor = VideoFrameTransformer::GetPixelFormatDescriptor(c.from);
        const unsigned limit = 1u << fromDescriptor.bitDepth;
        // Keeps the shape of the target: a source 1152 rows high is 1280 wide, so that case halves
        // both directions.
        const unsigned sourceWidth = kWidth * c.sourceHeight / kHeight;
        Image source(c.from, sourceWidth, c.sourceHeight);
        // A fixed seed gives the same picture on each run. The unsigned arithmetic wraps by
        // definition, and the shifts below skip the generator's low bits, which repeat quickly.
        uint32_t noise = 12345;
        for (int p = 0; p < 3; ++p) {
            const unsigned shift = p == 0 ? 0 : unsigned(fromDescriptor.chromaVerticalShift);
            const unsigned columns = unsigned(source.strides[p]) / source.bytesPerSample;
            for (unsigned y = 0; y < source.rows[p]; ++y) {
                // Chroma (and, for RGB, every plane) swings from one end to the other at each band edge
                // of the target, under a little noise.
                const bool upper = ((y << shift) * kHeight / c.sourceHeight / 128) % 2 == 0;
                for (unsigned x = 0; x < columns; ++x) {
                    noise = noise * 1664525u + 1013904223u;
                    const unsigned jitter = (noise >> 8) % (limit / 16);
                    // Luma is noise over the whole code range. Other planes alternate between 3/4
                    // and 1/8 of it, with plane 2 swinging the opposite way. The jitter stays
                    // below limit / 16, so at 8 bits the highest level is 192 + 15 = 207 and
                    // nothing overflows.
                    const unsigned level = p == 0 && c.from != kVFTPixelFormatRGBP8
                        ? (noise >> 8) % limit
                        : ((upper == (p != 2)) ? limit * 3 / 4 : limit / 8) + jitter;
                    source.Set(p, size_t(y) * columns + x, level);
                }
            }
        }
        Image tiled(c.to, kWidth, kHeight, c.targetPadding);
        const auto parameters = Make(source, tiled, kWidth, kHeight, c.fromColour, c.toColour);
        ASSERT_TRUE(Run(parameters, source, tiled)) << c.name;
        // Without several tiles the comparison would prove nothing about tile edges, so the count
        // is checked first: 576 rows are four and a half times 128.
        ASSERT_EQ(transformer.GetTileCount(), 5u) << c.name;
        Image whole(c.to, kWidth, kHeight);
        ConvertWholeWithZimg(parameters, source, whole);

        const auto toDescriptor = VideoFrameTransformer::GetPixelFormatDescriptor(c.to);
        unsigned worst = 0;
        unsigned worstRow = 0;
        for (int p = 0; p < 3; ++p) {
            // Only picture columns are compared, since the tiled image may have padding that the
            // whole one lacks.
            const unsigned columns = p == 0 ? kWidth : kWidth >> toDescriptor.chromaHorizontalShift;
            for (unsigned y = 0; y < whole.rows[p]; ++y) {
                for (unsigned x = 0; x < columns; ++x) {
                    const unsigned a = tiled.At(p, x, y);
                    const unsigned b = whole.At(p, x, y);
                    const unsigned difference = a > b ? a - b : b - a;
                    if (difference > worst) {
                        worst = difference;
                        // Chroma rows are scaled back to picture rows, so a fault at a tile edge
                        // is reported near 128, 256, 384 or 512 whichever plane it is in.
                        worstRow = p == 0 ? y : y << toDescriptor.chromaVerticalShift;
                    }
                }
            }
        }
        EXPECT_LE(worst, c.tolerance) << c.name << ": worst near picture row " << worstRow;
    }
}

TEST_F(VideoFrameTransformerTest, PlanesOffTheVectorAlignmentGoThroughTheIntermediates)
{
    // Rows of 64-byte multiples, but planes that start 8 bytes past a multiple of 64 (a foreign
    // buffer's may): zimg must be handed copies, right after the same conversion of aligned planes.
    Image source(kVFTPixelFormatYUV420P8, 640, 576);
    uint32_t noise = 99;
    for (int p = 0; p < 3; ++p) {
        for (size_t i = 0; i < source.bytes[p]; ++i) {
            noise = noise * 1664525u + 1013904223u;
            source.Set(p, i, noise >> 24);
        }
    }
    Image aligned(kVFTPixelFormatRGBP8, 640, 576);
    const auto p = Make(source, aligned, 640, 576, kBT709, Colour(1, 1, 0, 2));
    ASSERT_TRUE(Run(p, source, aligned));

    // Slots 0 to 2 hold the source planes and 3 to 5 the target planes. These vectors own the
    // memory, so they must outlive the conversion and the comparison.
    std::array<std::vector<unsigned char>, 6> storage;
    const auto offAlignment = [&](size_t index, const unsigned char* from, size_t bytes) {
        storage[index].assign(bytes + 128, 0);
        unsigned char* base = storage[index].data();
        // Rounds up to a multiple of 64, then steps 8 past it. That is at most 63 + 8 = 71 bytes,
        // within the 128 added above.
        unsigned char* at = base + (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64 + 8;
        // The target planes are passed without data and stay zeroed, so a conversion that wrote
        // nothing there could not match.
        if (from)
            std::memcpy(at, from, bytes);
        return at;
    };
    VideoFrameTransformer::Planes sourcePlanes{};
    VideoFrameTransformer::Planes targetPlanes{};
    for (size_t i = 0; i < 3; ++i) {
        sourcePlanes[i] = offAlignment(i, source.planes[i], source.bytes[i]);
        targetPlanes[i] = offAlignment(3 + i, nullptr, aligned.bytes[i]);
    }
    // Parameters and strides equal those of the aligned run; only the addresses differ. Alignment
    // therefore has to be judged on each call and not just when the parameters change.
    ASSERT_TRUE(transformer.ProcessFrame(p, sourcePlanes, source.strides, targetPlanes, aligned.strides));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(targetPlanes[i], aligned.planes[i], aligned.bytes[i]), 0) << "plane " << i;
}

TEST_F(VideoFrameTransformerTest, OddSizedSourceKeepsItsLastChromaColumn)
{
    Image source(kVFTPixelFormatYUV420P8, 1919, 3, 1);
    source.Fill(0, 128);
    source.Fill(1, 128);
    source.Fill(2, 128);
    // Chroma is 960 columns wide with a stride of 961, so 959 is its last real column. Had its
    // width been rounded down to 959, this value would be lost and target column 1918, which lies
    // over chroma column 959, would read 128.
    for (unsigned row = 0; row < source.rows[1]; ++row)
        source.Set(1, size_t(row) * source.strides[1] + 959, 200);
    Image target(kVFTPixelFormatYUV444P8, 1919, 3);
    ASSERT_TRUE(Run(Make(source, target, 1919, 3, kBT709, kBT709), source, target));
    EXPECT_NEAR(target.At(1, 1918, 0), 200, 2);
    // A column far from the edge must keep the background, so the 200 has not spread across the
    // row.
    EXPECT_NEAR(target.At(1, 1000, 0), 128, 1);
}

TEST_F(VideoFrameTransformerTest, ConvertFrameBuffers)
{
    auto source = std::make_shared<YUV8FrameBuffer>(64, 32, ChromaSubsampling::Subsampling420);
    source->AllocateBuffers();
    std::memset(source->GetDataY(), 235, size_t(source->GetStrideY()) * 32);
    // One call fills U and V together, which relies on V following U directly with the same stride
    // and 16 rows each.
    std::memset(source->GetDataU(), 128, size_t(source->GetStrideU()) * 16 * 2);

    const auto pq = Colour(9, 16, 9, 1);
    auto converted = transformer.ConvertFrame(source, 32, 16, kPixelFormatYUV16_444, pq);
    ASSERT_NE(converted, nullptr);
    // The result comes back as a general frame, so its concrete type is checked before the 16-bit
    // planes are read. The samples hold 10-bit codes unshifted, which is why neutral chroma is
    // 512.
    auto* sixteen = dynamic_cast<YUV16FrameBuffer*>(converted.get());
    ASSERT_NE(sixteen, nullptr);
    EXPECT_EQ(sixteen->width, 32);
    EXPECT_EQ(sixteen->GetFormat(), kPixelFormatYUV16_444);
    EXPECT_EQ(sixteen->colorCharacteristics, pq);
    EXPECT_EQ(sixteen->timestamp, 0);
    // SDR white (100 cd/m²) in PQ is code 0.508, limited 10-bit 509.
    EXPECT_NEAR(sixteen->GetDataY()[5], 509, 2);
    EXPECT_NEAR(sixteen->GetDataV()[5], 512, 1);

    // An unknown target format, an RGB source frame and a missing pool each give a null result, so
    // callers must test the pointer before using it.
    EXPECT_EQ(transformer.ConvertFrame(source, 32, 16, static_cast<PixelFormat>(7), pq), nullptr);
    EXPECT_EQ(transformer.ConvertFrame(std::make_shared<RGBFrameBuffer>(4, 4), 4, 4, kPixelFormatYUV8_420, kBT709),
              nullptr);
    VideoFrameTransformer::DestroyThreadPool();
    EXPECT_EQ(transformer.ConvertFrame(source, 32, 16, kPixelFormatYUV8_420, kBT709), nullptr);
}
