// The codes capture sources hand the converter beside the card layouts: RGBA, YV12 (chroma planes
// swapped), P210 and P216 (semi-planar 4:2:2 in 16-bit words), each read with its own colour.
#include "video/Tessaline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Tessaline;

namespace {

struct SourceImage {
    std::vector<uint8_t> bytes;
    FrameDescription description;
};

// A source of one flat colour: three values in the code's own layout and depth.
SourceImage Flat(uint32_t code, uint32_t width, uint32_t height, unsigned a, unsigned b, unsigned c)
{
    SourceImage image;
    auto& d = image.description;
    d.pixelFormat = code;
    d.width = width;
    d.height = height;
    switch (code) {
    case kPixelFormatRGBA8: // a, b, c: red, green, blue
        d.firstStride = width * 4;
        image.bytes.resize(size_t(d.firstStride) * height);
        for (size_t i = 0; i < image.bytes.size(); i += 4) {
            image.bytes[i] = uint8_t(a), image.bytes[i + 1] = uint8_t(b), image.bytes[i + 2] = uint8_t(c);
            image.bytes[i + 3] = 255;
        }
        break;
    case kPixelFormatYV12: { // a, b, c: Y, Cb, Cr; stored Y, Cr, Cb
        d.firstStride = width;
        d.secondStride = width / 2;
        const size_t luma = size_t(width) * height;
        const size_t chroma = luma / 4;
        image.bytes.assign(luma + 2 * chroma, 0);
        std::memset(image.bytes.data(), int(a), luma);
        std::memset(image.bytes.data() + luma, int(c), chroma);
        std::memset(image.bytes.data() + luma + chroma, int(b), chroma);
        break;
    }
    case kPixelFormatP210:
    case kPixelFormatP216: { // 16-bit words; Y plane, then Cb Cr pairs
        d.firstStride = width * 2;
        d.secondStride = width * 2;
        std::vector<uint16_t> words(size_t(width) * height * 2);
        for (size_t i = 0; i < size_t(width) * height; ++i)
            words[i] = uint16_t(a);
        for (size_t i = size_t(width) * height; i < words.size(); i += 2)
            words[i] = uint16_t(b), words[i + 1] = uint16_t(c);
        image.bytes.resize(words.size() * 2);
        std::memcpy(image.bytes.data(), words.data(), image.bytes.size());
        d.planeOffsets = {0, size_t(width) * height * 2};
        break;
    }
    default:
        break;
    }
    d.data = image.bytes.data();
    d.dataSize = image.bytes.size();
    return image;
}

} // namespace

TEST(TessalineSourceCodes, EachCodeIsReadWithItsOwnLayout)
{
    struct Case {
        const char* name;
        uint32_t code;
        unsigned a, b, c;
        uint8_t fullRange;
        unsigned y, cb, cr; // in 10-bit 4:4:4, limited BT.709
    };
    const std::vector<Case> cases = {
        {"RGBA red, full", kPixelFormatRGBA8, 255, 0, 0, 1, 250, 409, 960},
        {"RGBA blue, full", kPixelFormatRGBA8, 0, 0, 255, 1, 127, 960, 471},
        {"YV12 keeps Cb and Cr apart", kPixelFormatYV12, 100, 50, 200, 0, 400, 200, 800},
        {"P210 samples in the high bits", kPixelFormatP210, 400 << 6, 300 << 6, 700 << 6, 0, 400, 300, 700},
        {"P216 white", kPixelFormatP216, 0xEB00, 0x8000, 0x8000, 0, 940, 512, 512},
        {"P216 top sample", kPixelFormatP216, 0xFFC0, 0x8040, 0x7FC0, 0, 1023, 513, 511},
    };
    RefCountPtr<Device> device;
    ASSERT_EQ(Device::Create(device), kSuccess);
    auto converter = device->CreateVideoConverter();
    ASSERT_TRUE(converter);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Flat(c.code, 32, 16, c.a, c.b, c.c);
        source.description.fullRange = c.fullRange;
        std::vector<uint16_t> target(32 * 16 * 3);
        FrameDescription t;
        t.data = target.data();
        t.dataSize = target.size() * 2;
        t.firstStride = t.secondStride = 64;
        t.width = 32;
        t.height = 16;
        t.pixelFormat = kPixelFormatYUV444P10;
        ASSERT_EQ(converter->Convert(source.description, t), kSuccess);
        const size_t at = 9 * 32 + 17;
        EXPECT_NEAR(target[at], c.y, 2);
        EXPECT_NEAR(target[32 * 16 + at], c.cb, 2);
        EXPECT_NEAR(target[2 * 32 * 16 + at], c.cr, 2);
    }
}
