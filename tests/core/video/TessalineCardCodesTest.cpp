// The converter's card layouts (v210, r210, 10-bit RGB in either word order, 12-bit RGB) against
// the same pictures given in layouts swscale reads itself.

#include "video/PackedPixels.h"
#include "video/Tessaline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Tessaline;
using namespace Halvoren::PackedPixels;

namespace {

// EXPECT_EQ is used because ASSERT_* needs a function that returns void. A failed Create therefore
// runs on and comes back as a null pointer, which the caller has to assert on. The local device
// reference ends on return, so callers use the converter without holding a device.
RefCountPtr<VideoConverter> MakeConverter()
{
    RefCountPtr<Device> device;
    EXPECT_EQ(Device::Create(device), kSuccess);
    return device ? device->CreateVideoConverter() : RefCountPtr<VideoConverter>();
}

// The description holds a bare pointer into bytes, so the vector must outlive it and must not be
// resized while it is in use. planeOffsets is left alone, which means planes lie one after
// another.
FrameDescription Describe(std::vector<uint8_t>& bytes, uint32_t code, uint32_t width, uint32_t height,
                          uint32_t firstStride, uint32_t secondStride = 0)
{
    FrameDescription d;
    d.data = bytes.data();
    d.dataSize = bytes.size();
    d.firstStride = firstStride;
    d.secondStride = secondStride;
    d.width = width;
    d.height = height;
    d.pixelFormat = code;
    return d;
}

// Planar 4:4:4 10-bit in one block: Y, Cb, Cr.
struct YUV444 {
    YUV444(uint32_t width, uint32_t height) : width(width), height(height), bytes(size_t(width) * height * 6) {}
    FrameDescription Description() { return Describe(bytes, kPixelFormatYUV444P10, width, height, width * 2, width * 2); }
    uint16_t Sample(int plane, size_t index) const
    {
        // Rows carry no padding, so one running index covers a whole plane. At 40×6, plane 1
        // starts at sample 240 and plane 2 at sample 480.
        return reinterpret_cast<const uint16_t*>(bytes.data())[size_t(plane) * width * height + index];
    }
    uint32_t width, height;
    std::vector<uint8_t> bytes;
};

struct RGBCase {
    uint32_t code;
    int bits;
    // Bytes in one row for a given width. The result both sizes the block and serves as its
    // stride, so the two cannot disagree.
    size_t (*rowBytes)(int);
};

void PackCode(const RGBCase& c, const std::vector<uint16_t>& r, const std::vector<uint16_t>& g,
              const std::vector<uint16_t>& b, int width, int height, std::vector<uint8_t>& bytes)
{
    const ConstPlanes16 planes{{r.data(), g.data(), b.data()}, {width, width, width}};
    const size_t rowBytes = c.rowBytes(width);
    bytes.assign(rowBytes * height, 0);
    switch (c.code) {
    case kPixelFormatRGB10BE:
        PackRGB10(RGB10Layout::kR10b, planes, bytes.data(), rowBytes, width, height, nullptr);
        break;
    case kPixelFormatRGB10LE:
        PackRGB10(RGB10Layout::kR10l, planes, bytes.data(), rowBytes, width, height, nullptr);
        break;
    case kPixelFormatR210:
        PackRGB10(RGB10Layout::kR210, planes, bytes.data(), rowBytes, width, height, nullptr);
        break;
    case kPixelFormatRGB12BE:
        PackRGB12(RGB12Layout::kR12B, planes, bytes.data(), rowBytes, width, height, nullptr);
        break;
    // kPixelFormatRGB12LE lands here, and so would a code added to the case table without a case
    // of its own: it would be packed as kR12L. UnpackCode has the same default, so both switches
    // need the new case.
    default:
        PackRGB12(RGB12Layout::kR12L, planes, bytes.data(), rowBytes, width, height, nullptr);
        break;
    }
}

void UnpackCode(const RGBCase& c, const std::vector<uint8_t>& bytes, int width, int height,
                std::vector<uint16_t>& r, std::vector<uint16_t>& g, std::vector<uint16_t>& b)
{
    r.assign(size_t(width) * height, 0);
    // All three vectors get their full size before their data pointers are taken below; resizing
    // one afterwards would leave its pointer dangling.
    g = b = r;
    const Planes16 planes{{r.data(), g.data(), b.data()}, {width, width, width}};
    const size_t rowBytes = c.rowBytes(width);
    switch (c.code) {
    case kPixelFormatRGB10BE:
        UnpackRGB10(RGB10Layout::kR10b, bytes.data(), rowBytes, width, height, planes, nullptr);
        break;
    case kPixelFormatRGB10LE:
        UnpackRGB10(RGB10Layout::kR10l, bytes.data(), rowBytes, width, height, planes, nullptr);
        break;
    case kPixelFormatR210:
        UnpackRGB10(RGB10Layout::kR210, bytes.data(), rowBytes, width, height, planes, nullptr);
        break;
    case kPixelFormatRGB12BE:
        UnpackRGB12(RGB12Layout::kR12B, bytes.data(), rowBytes, width, height, planes, nullptr);
        break;
    default:
        UnpackRGB12(RGB12Layout::kR12L, bytes.data(), rowBytes, width, height, planes, nullptr);
        break;
    }
}

} // namespace

// Each RGB card layout converts to planar 10-bit Y′CbCr like the same picture as little-endian
// X2RGB10 words, which swscale reads itself, and back into the original picture: a swapped plane or
// a wrong bit shows as a colour far off.
TEST(TessalineCardCodes, RGBLayoutsMatchSwscalesOwnRGB)
{
    const RGBCase cases[] = {
        {kPixelFormatRGB10BE, 10, RGB10RowBytes}, {kPixelFormatRGB10LE, 10, RGB10RowBytes},
        {kPixelFormatR210, 10, RGB10RowBytes},    {kPixelFormatRGB12BE, 12, RGB12RowBytes},
        {kPixelFormatRGB12LE, 12, RGB12RowBytes},
    };
    auto converter = MakeConverter();
    ASSERT_TRUE(converter);
    // At 12 bits a channel a pixel takes 36 bits, so 40 pixels fill exactly 45 words of 32 bits,
    // while 37 pixels take 1332 bits and end inside the 42nd word. The second width therefore
    // covers a partly filled row end.
    for (const int width : {40, 37}) {
        const int height = 6;
        const size_t pixels = size_t(width) * height;
        std::mt19937 random(width);
        std::uniform_int_distribution<int> value(0, 1023);
        std::vector<uint16_t> r(pixels), g(pixels), b(pixels);
        std::vector<uint8_t> reference(pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
            r[i] = uint16_t(value(random)), g[i] = uint16_t(value(random)), b[i] = uint16_t(value(random));
            // Red takes bits 20 to 29, green 10 to 19 and blue 0 to 9, with the top two bits zero:
            // pure red 1023 gives 0x3FF00000. memcpy stores the word in host order, so the
            // little-endian reference relies on a little-endian host.
            const uint32_t word = uint32_t(r[i]) << 20 | uint32_t(g[i]) << 10 | b[i];
            std::memcpy(reference.data() + 4 * i, &word, 4);
        }
        YUV444 expected(width, height);
        ASSERT_EQ(converter->Convert(Describe(reference, kPixelFormatX2RGB10, width, height, width * 4),
                                     expected.Description()),
                  kSuccess);
        for (const auto& c : cases) {
            const std::string what = "code " + std::to_string(c.code) + " width " + std::to_string(width);
            // The picture is drawn in 10 bits, and times 4 lifts it to 12: 1023 becomes 4092. Both
            // depths then stand for nearly the same colour and can share one expected result.
            const int scale = c.bits == 12 ? 4 : 1;
            std::vector<uint16_t> rs(r), gs(g), bs(b);
            for (size_t i = 0; i < pixels; ++i)
                rs[i] = uint16_t(r[i] * scale), gs[i] = uint16_t(g[i] * scale), bs[i] = uint16_t(b[i] * scale);
            std::vector<uint8_t> packed;
            PackCode(c, rs, gs, bs, width, height, packed);
            YUV444 actual(width, height);
            ASSERT_EQ(converter->Convert(Describe(packed, c.code, width, height, uint32_t(c.rowBytes(width))),
                                         actual.Description()),
                      kSuccess)
                << what;
            for (int p = 0; p < 3; ++p)
                for (size_t i = 0; i < pixels; ++i)
                    ASSERT_LE(std::abs(int(actual.Sample(p, i)) - int(expected.Sample(p, i))), 2)
                        << what << " plane " << p << " sample " << i;

            std::vector<uint8_t> out(c.rowBytes(width) * height, 0);
            // The way back starts from the reference planes, not from actual, so a mistake in
            // reading the card layout cannot cancel an equal one in writing it.
            ASSERT_EQ(converter->Convert(expected.Description(),
                                         Describe(out, c.code, width, height, uint32_t(c.rowBytes(width)))),
                      kSuccess)
                << what;
            std::vector<uint16_t> ro, go, bo;
            UnpackCode(c, out, width, height, ro, go, bo);
            // Back to RGB through limited-range Y′CbCr: the original picture within rounding.
            for (size_t i = 0; i < pixels; ++i) {
                const int want[3] = {r[i], g[i], b[i]};
                // Integer division drops the two extra bits of a 12-bit value, so 4092 to 4095 all
                // come back as 1023.
                const int got[3] = {ro[i] / scale, go[i] / scale, bo[i] / scale};
                for (int k = 0; k < 3; ++k)
                    ASSERT_LE(std::abs(got[k] - want[k]), 4) << what << " back, pixel " << i << " channel " << k;
            }
        }
    }
}

// v210 to planar 10-bit 4:2:2 at the same size and matrix is the unpacking itself, and back.
TEST(TessalineCardCodes, V210ConvertsToAndFromPlanar422)
{
    auto converter = MakeConverter();
    ASSERT_TRUE(converter);
    // The middle width works out to 427 * 2 + 1 = 855, which is odd and leaves three pixels after
    // 142 groups of six, the v210 unit. 48 and 720 divide by six evenly.
    for (const int width : {48, 1281 / 3 * 2 + 1, 720}) {
        const int height = 4;
        // Rounds up, so the last pixel of an odd row still has its chroma: 855 luma samples go
        // with 428 of each chroma.
        const int chroma = (width + 1) / 2;
        std::mt19937 random(width);
        std::uniform_int_distribution<int> value(64, 940);
        // One block in the order Y, Cb, Cr, the same as the planar output, so a single index can
        // compare all three planes.
        std::vector<uint16_t> planes(size_t(width + 2 * chroma) * height);
        for (auto& s : planes)
            s = uint16_t(value(random));
        const uint16_t* y = planes.data();
        const uint16_t* cb = y + size_t(width) * height;
        const uint16_t* cr = cb + size_t(chroma) * height;
        const size_t rowBytes = V210RowBytes(width);
        std::vector<uint8_t> packed(rowBytes * height);
        ASSERT_TRUE(PackV210({{y, cb, cr}, {width, chroma, chroma}}, packed.data(), rowBytes, width, height, nullptr));

        std::vector<uint8_t> planar(planes.size() * 2);
        // Serves as the target here and as the source further down, so planar must keep its block
        // until the second conversion is done.
        const auto planarDescription =
            Describe(planar, kPixelFormatYUV422P10, width, height, uint32_t(width) * 2, uint32_t(chroma) * 2);
        ASSERT_EQ(converter->Convert(Describe(packed, kPixelFormatV210, width, height, uint32_t(rowBytes)),
                                     planarDescription),
                  kSuccess);
        const auto* got = reinterpret_cast<const uint16_t*>(planar.data());
        for (size_t i = 0; i < planes.size(); ++i)
            ASSERT_LE(std::abs(int(got[i]) - int(planes[i])), 1) << "width " << width << " sample " << i;

        std::vector<uint8_t> back(rowBytes * height, 0);
        ASSERT_EQ(converter->Convert(planarDescription,
                                     Describe(back, kPixelFormatV210, width, height, uint32_t(rowBytes))),
                  kSuccess);
        std::vector<uint16_t> unpacked(planes.size());
        uint16_t* uy = unpacked.data();
        uint16_t* ucb = uy + size_t(width) * height;
        uint16_t* ucr = ucb + size_t(chroma) * height;
        // The result is compared with the first picture, not with the converter's planar output,
        // so the tolerance of 1 has to cover both conversions together.
        ASSERT_TRUE(UnpackV210(back.data(), rowBytes, width, height, {{uy, ucb, ucr}, {width, chroma, chroma}}, nullptr));
        for (size_t i = 0; i < planes.size(); ++i)
            ASSERT_LE(std::abs(int(unpacked[i]) - int(planes[i])), 1) << "width " << width << " back, sample " << i;
    }
}
