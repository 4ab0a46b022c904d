/*
 * Runs a VideoConverter on small flat-coloured frames held in memory and compares single samples
 * with values worked out beforehand. Frame derives strides, plane sizes and storage from a pixel
 * code and fills in the description that Convert takes; the tests then change fields of that
 * description to set matrix, range or a deliberate mistake. Tables of cases drive the colour,
 * error and range tests. Forced failures come from Testing::ScopedFailure, whose effect is
 * expected to end with its scope.
 */
#include "video/Tessaline.h"
#include "video/TessalineTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Tessaline;

namespace {

RefCountPtr<VideoConverter> MakeConverter()
{
    RefCountPtr<Tessaline::Device> device;
    EXPECT_EQ(Tessaline::Device::Create(device), kSuccess);
    return device ? device->CreateVideoConverter() : RefCountPtr<VideoConverter>();
}

// A frame of one code in one block, planes one after another (the layout without offsets).
struct Frame {
    // Chroma sizes round up, and padding is added to the rows of all planes. For YUV420P8 at 48×32
    // with padding 8, firstStride is 56, secondStride is 24 + 8 = 32 and chromaRows is 16, so
    // storage takes 56 * 32 + 2 * 32 * 16 = 2816 bytes.
    Frame(uint32_t code, uint32_t width, uint32_t height, uint32_t padding = 0)
    {
        // These defaults describe 8-bit 4:4:4 in three planes. kPixelFormatYUV444P8 relies on them
        // through the default case, and a code without a case is laid out the same way.
        int bytes = 1;
        int planes = 3;
        int shiftX = 0;
        int shiftY = 0;
        switch (code) {
        case kPixelFormatBGRA8:
        case kPixelFormatARGB8:
        case kPixelFormatX2RGB10:
        case kPixelFormatX2BGR10:
            bytes = 4, planes = 1;
            break;
        case kPixelFormatUYVY:
            bytes = 2, planes = 1;
            break;
        case kPixelFormatYUV420P8:
            shiftX = shiftY = 1;
            break;
        case kPixelFormatYUV422P8:
            shiftX = 1;
            break;
        case kPixelFormatYUV420P10:
            bytes = 2, shiftX = shiftY = 1;
            break;
        case kPixelFormatYUV422P10:
            bytes = 2, shiftX = 1;
            break;
        case kPixelFormatYUV444P10:
            bytes = 2;
            break;
        case kPixelFormatNV12:
            planes = 2, shiftX = shiftY = 1;
            break;
        default:
            break;
        }
        description.pixelFormat = code;
        description.width = width;
        description.height = height;
        description.firstStride = width * bytes + padding;
        const uint32_t chromaWidth = (width + (1u << shiftX) - 1) >> shiftX;
        chromaRows = (height + (1u << shiftY) - 1) >> shiftY;
        // With two planes Cb and Cr share a row, which doubles its length: NV12 at a width of 32
        // gets 2 * 16 = 32 bytes.
        description.secondStride = planes == 1 ? 0 : (planes == 2 ? 2 * chromaWidth : chromaWidth) * bytes + padding;
        size_t size = size_t(description.firstStride) * height;
        if (planes > 1)
            size += size_t(description.secondStride) * chromaRows * (planes - 1);
        storage.assign(size, 0);
        // Taken once storage has its final size. The pointer stays valid as long as this Frame
        // lives and storage is not resized.
        description.data = storage.data();
        bytesPerSample = bytes;
    }

    // Sample `index` of a row of a plane, 8 or 16 bits as the code stores it.
    unsigned Sample(int plane, uint32_t row, uint32_t index) const
    {
        const size_t start = plane == 0 ? 0
                                        : size_t(description.firstStride) * description.height
                                              + size_t(plane - 1) * description.secondStride * chromaRows;
        const uint8_t* p = storage.data() + start + size_t(plane == 0 ? description.firstStride : description.secondStride) * row;
        // memcpy reads the 16-bit sample without needing alignment, since an odd padding would
        // make rows start at odd addresses. UYVY is left out because its 2 counts bytes per pixel,
        // not per sample, so it is indexed byte by byte.
        if (bytesPerSample == 2 && description.pixelFormat != kPixelFormatUYVY) {
            uint16_t v;
            std::memcpy(&v, p + 2 * index, 2);
            return v;
        }
        return p[index];
    }

    void FillBGRA(uint8_t r, uint8_t g, uint8_t b)
    {
        for (uint32_t y = 0; y < description.height; ++y)
            for (uint32_t x = 0; x < description.width; ++x) {
                uint8_t* px = storage.data() + size_t(description.firstStride) * y + 4 * x;
                px[0] = b, px[1] = g, px[2] = r, px[3] = 255;
            }
    }

    FrameDescription description;
    std::vector<uint8_t> storage;
    uint32_t chromaRows = 0;
    int bytesPerSample = 1;
};

struct ColourCase {
    const char* name;
    uint8_t r, g, b;
    uint32_t matrix;
    uint8_t fullRange;
    uint32_t targetCode;
    unsigned y, u, v;  // expected, at the target's bit depth
};

// Reference values from the matrices' own formulas (8-bit, or 8-bit × 4 for 10-bit).
const ColourCase kColourCases[] = {
    {"red BT.709 limited", 255, 0, 0, kMatrixBT709, 0, kPixelFormatYUV420P8, 63, 102, 240},
    {"red BT.709 full", 255, 0, 0, kMatrixBT709, 1, kPixelFormatYUV420P8, 54, 99, 255},
    {"red BT.601 limited", 255, 0, 0, 6, 0, kPixelFormatYUV420P8, 81, 90, 240},
    {"red BT.2020 limited", 255, 0, 0, kMatrixBT2020NCL, 0, kPixelFormatYUV420P8, 74, 97, 240},
    {"green BT.709 limited 4:2:2", 0, 255, 0, kMatrixBT709, 0, kPixelFormatYUV422P8, 173, 42, 26},
    {"white BT.709 limited 4:4:4", 255, 255, 255, kMatrixBT709, 0, kPixelFormatYUV444P8, 235, 128, 128},
    {"black BT.709 full", 0, 0, 0, kMatrixBT709, 1, kPixelFormatYUV444P8, 0, 128, 128},
    {"red BT.709 limited 10-bit 4:2:0", 255, 0, 0, kMatrixBT709, 0, kPixelFormatYUV420P10, 250, 409, 960},
    {"blue BT.709 limited 10-bit 4:2:2", 0, 0, 255, kMatrixBT709, 0, kPixelFormatYUV422P10, 127, 960, 471},
    {"white BT.709 limited 10-bit 4:4:4", 255, 255, 255, kMatrixBT709, 0, kPixelFormatYUV444P10, 940, 512, 512},
};

TEST(TessalineConverter, ConvertsBGRAWithTheTargetsMatrixRangeAndDepth)
{
    auto converter = MakeConverter();
    ASSERT_TRUE(converter);
    for (const auto& c : kColourCases) {
        SCOPED_TRACE(c.name);
        // The paddings make the source stride 208 for a 192-byte row and the target stride 56 for
        // a 48-byte 8-bit row, so taking the width for the stride would shift the rows.
        Frame source(kPixelFormatBGRA8, 48, 32, 16);
        source.FillBGRA(c.r, c.g, c.b);
        source.description.fullRange = 1;
        Frame target(c.targetCode, 48, 32, 8);
        target.description.matrix = c.matrix;
        target.description.fullRange = c.fullRange;
        ASSERT_EQ(converter->Convert(source.description, target.description), kSuccess);
        // This depends on the numeric order of the codes: those from kPixelFormatYUV420P10 upwards
        // count as 10-bit. A tolerance of 8 there equals 2 in 8 bits.
        const unsigned tolerance = c.targetCode >= kPixelFormatYUV420P10 ? 8 : 2;
        EXPECT_NEAR(int(target.Sample(0, 20, 30)), int(c.y), int(tolerance));
        EXPECT_NEAR(int(target.Sample(1, 7, 10)), int(c.u), int(tolerance));
        EXPECT_NEAR(int(target.Sample(2, 7, 10)), int(c.v), int(tolerance));
    }
}

// BGRA → code → BGRA keeps a mid colour: every code is read and written with its own layout.
TEST(TessalineConverter, EveryCodeTakenRoundTrips)
{
    const uint32_t kCodes[] = {kPixelFormatARGB8,     kPixelFormatYUV420P8,  kPixelFormatYUV422P8,
                               kPixelFormatYUV444P8,  kPixelFormatNV12,      kPixelFormatUYVY,
                               kPixelFormatX2RGB10,   kPixelFormatX2BGR10,   kPixelFormatYUV420P10,
                               kPixelFormatYUV422P10, kPixelFormatYUV444P10, kPixelFormatP410};
    auto converter = MakeConverter();
    for (uint32_t code : kCodes) {
        SCOPED_TRACE(code);
        Frame source(kPixelFormatBGRA8, 32, 16);
        source.FillBGRA(200, 120, 40);
        source.description.fullRange = 1;
        // P410 has no planar twin in Frame: give it explicit offsets.
        std::vector<uint8_t> p410;
        FrameDescription middle;
        // For P410 this frame lends its size, while data, strides and offsets are replaced below.
        // For the other codes middle points into its storage, so it must live until both
        // conversions are done.
        Frame middleFrame(code == kPixelFormatP410 ? kPixelFormatYUV444P10 : code, 32, 16);
        middle = middleFrame.description;
        if (code == kPixelFormatP410) {
            p410.assign(32 * 2 * 16 + 32 * 4 * 16, 0);
            middle.data = p410.data();
            middle.dataSize = p410.size();
            // The Y plane takes 32 * 2 * 16 = 1024 bytes. The Cb Cr pairs follow at that offset,
            // four bytes a pixel, hence the second stride of 128.
            middle.planeOffsets = {0, 32 * 2 * 16};
            middle.firstStride = 64;
            middle.secondStride = 128;
        }
        middle.pixelFormat = code;
        ASSERT_EQ(converter->Convert(source.description, middle), kSuccess);
        Frame back(kPixelFormatBGRA8, 32, 16);
        back.description.fullRange = 1;
        ASSERT_EQ(converter->Convert(middle, back.description), kSuccess);
        const uint8_t* px = back.storage.data() + back.description.firstStride * 9 + 4 * 17;
        EXPECT_NEAR(px[2], 200, 4);
        EXPECT_NEAR(px[1], 120, 4);
        EXPECT_NEAR(px[0], 40, 4);
    }
}

TEST(TessalineConverter, ScalesIntoTheTargetSizeAndFindsPlanesByOffsets)
{
    auto converter = MakeConverter();
    Frame source(kPixelFormatBGRA8, 302, 196);
    source.FillBGRA(0, 0, 255);
    // Planes given by offsets, in an order the contiguous layout would not have (V before U).
    const uint32_t w = 166, h = 108;
    std::vector<uint8_t> block(w * h + 2 * (w / 2) * (h / 2) + 64, 0);
    FrameDescription target;
    target.data = block.data();
    target.dataSize = block.size();
    // Offsets go in the order Y, U, V. Luma takes 166 * 108 = 17928 bytes and each chroma plane 83
    // * 54 = 4482, so U starts at 22410 and V before it at 17928.
    target.planeOffsets = {0, w * h + (w / 2) * (h / 2), w * h};
    target.firstStride = w;
    target.secondStride = w / 2;
    target.width = w;
    target.height = h;
    target.pixelFormat = kPixelFormatYUV420P8;
    ASSERT_EQ(converter->Convert(source.description, target), kSuccess);
    // The target sets neither matrix nor range, so these are the BT.709 limited values expected by
    // default: Y = 16 + 219 * 0.0722 = 31.8. Swapped chroma planes would show at once, as 118 in
    // place of 240.
    EXPECT_NEAR(block[w * 50 + 80], 32, 2);                          // Y of blue
    EXPECT_NEAR(block[w * h + (w / 2) * (h / 2) + 10], 240, 2);      // U (at its offset)
    EXPECT_NEAR(block[w * h + 10], 118, 2);                          // V
}

struct ErrorCase {
    const char* name;
    void (*spoil)(FrameDescription& source, FrameDescription& target);
    int expected;
};

// Sizes miss their limit by the smallest step that matters: a source stride of 252 is one pixel
// short of 256, a chroma stride of 31 is one byte short of 32, and a data size of 8191 is one byte
// short of 8192. Each entry spoils one field, so the error code has a single cause.
const ErrorCase kErrorCases[] = {
    {"null source data", [](FrameDescription& s, FrameDescription&) { s.data = nullptr; }, kErrorInvalidDescription},
    {"zero width", [](FrameDescription&, FrameDescription& t) { t.width = 0; }, kErrorInvalidDescription},
    {"source stride below a row", [](FrameDescription& s, FrameDescription&) { s.firstStride = 4 * 64 - 4; },
     kErrorInvalidDescription},
    {"target chroma stride below a row", [](FrameDescription&, FrameDescription& t) { t.secondStride = 31; },
     kErrorInvalidDescription},
    {"data size shorter than the planes", [](FrameDescription& s, FrameDescription&) { s.dataSize = 4 * 64 * 32 - 1; },
     kErrorInvalidDescription},
    {"fewer offsets than planes", [](FrameDescription&, FrameDescription& t) { t.planeOffsets = {0, 64 * 32}; },
     kErrorInvalidDescription},
    {"unknown source code", [](FrameDescription& s, FrameDescription&) { s.pixelFormat = 18; }, kErrorUnsupportedFormat},
    {"unknown target code", [](FrameDescription&, FrameDescription& t) { t.pixelFormat = 99; }, kErrorUnsupportedFormat},
};

TEST(TessalineConverter, RefusesBadDescriptionsWithoutWriting)
{
    auto converter = MakeConverter();
    for (const auto& c : kErrorCases) {
        SCOPED_TRACE(c.name);
        Frame source(kPixelFormatBGRA8, 64, 32);
        // Gives the source its true size before spoil runs, so that in the other cases a wrong
        // size cannot be the reason for the refusal.
        source.description.dataSize = source.storage.size();
        Frame target(kPixelFormatYUV420P8, 64, 32);
        // Frame fills its storage with zeros, and a black luma write could look the same. The 0x5a
        // pattern makes a write to the first or last byte visible.
        std::memset(target.storage.data(), 0x5a, target.storage.size());
        c.spoil(source.description, target.description);
        EXPECT_EQ(converter->Convert(source.description, target.description), c.expected);
        EXPECT_EQ(target.storage[0], 0x5a);
        EXPECT_EQ(target.storage.back(), 0x5a);
    }
}

TEST(TessalineConverter, FailsOnDemandForCallersFallbacks)
{
    auto converter = MakeConverter();
    Frame source(kPixelFormatBGRA8, 16, 16);
    Frame target(kPixelFormatYUV420P8, 16, 16);
    {
        // The first argument sets what Device::Create returns and the second what Convert returns.
        // kSuccess lets the real call go through, and the result can be changed while the object
        // lives; the call counter takes in failed and successful conversions alike.
        Testing::ScopedFailure failure(kSuccess, kErrorConversionFailed);
        EXPECT_EQ(converter->Convert(source.description, target.description), kErrorConversionFailed);
        failure.SetConversionResult(kSuccess);
        EXPECT_EQ(converter->Convert(source.description, target.description), kSuccess);
        EXPECT_EQ(failure.ConversionCalls(), 2);
    }
    {
        Testing::ScopedFailure failure(kErrorNoDevice, kSuccess);
        RefCountPtr<Tessaline::Device> device;
        EXPECT_EQ(Tessaline::Device::Create(device), kErrorNoDevice);
        EXPECT_FALSE(device);
    }
    RefCountPtr<Tessaline::Device> device;
    // Both failure objects are gone by now, so creation has to work again; a forced result that
    // outlived its scope would show here.
    EXPECT_EQ(Tessaline::Device::Create(device), kSuccess);
    auto second = device->CreateVideoConverter();
    ASSERT_TRUE(second);
    second.Release();
    device.Release();
    EXPECT_FALSE(second);
    EXPECT_FALSE(device);
}

} // namespace

namespace {

// Going from limited to full range, luma maps as (Y - 16) * 255 / 219, so 16 gives 0 and 235 gives
// 255; the other direction is the inverse. Where both ranges are equal the value must stay as it
// is.
struct RangeCase {
    uint8_t sourceFullRange;
    uint8_t targetFullRange;
    uint8_t sourceLuma;
    int expectedLuma;
};

// Between two Y′CbCr layouts of one size swscale copies planes unless the ranges are known before set-up.
const RangeCase kRangeCases[] = {
    {0, 1, 16, 0}, {0, 1, 235, 255}, {1, 0, 0, 16}, {1, 0, 255, 235}, {0, 0, 16, 16}, {1, 1, 0, 0},
};

TEST(TessalineConverter, RangeChangesBetweenYCbCrLayouts)
{
    auto converter = MakeConverter();
    for (const auto& c : kRangeCases) {
        SCOPED_TRACE(testing::Message() << int(c.sourceFullRange) << int(c.targetFullRange) << int(c.sourceLuma));
        Frame source(kPixelFormatNV12, 32, 16);
        std::memset(source.storage.data(), c.sourceLuma, 32 * 16);
        // Without padding the luma plane is exactly 32 * 16 = 512 bytes and the rest is chroma.
        // 128 is neutral, so the picture is a plain grey.
        std::memset(source.storage.data() + 32 * 16, 128, source.storage.size() - 32 * 16);
        source.description.fullRange = c.sourceFullRange;
        Frame target(kPixelFormatYUV420P8, 32, 16);
        target.description.fullRange = c.targetFullRange;
        ASSERT_EQ(converter->Convert(source.description, target.description), kSuccess);
        EXPECT_NEAR(int(target.Sample(0, 8, 8)), c.expectedLuma, 1);
    }
}

} // namespace
