/*
 * Checks the conversion of captured pictures into planar YUV, through swscale on the CPU and
 * through a Tessaline converter. Solid-colour frames go in, and SampleAt reads single points of
 * the result, which are compared with values worked out from the colour matrix. One colour over
 * the whole picture makes scaling irrelevant to the expected values, so a wrong sample points to
 * the matrix, the range, the channel order or a part left unwritten. Tables drive the target
 * formats, matrices and source ranges, and unsupported input has to give an empty buffer.
 */
#include "capture/screen/ScreenCaptureUtils.h"

#include "rtc/desktop_capture/DesktopFrame.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "video/Tessaline.h"
#include "video/TessalineTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Halvoren;

namespace {

std::unique_ptr<RTC::BasicDesktopFrame> SolidFrame(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    auto frame = RTC::BasicDesktopFrame::Create(RTC::DesktopSize(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bytes lie in memory as blue, green, red, alpha.
            uint8_t* p = frame->GetFrameDataAtPos({x, y});
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    return frame;
}

// The same colour as packed 10-bit words of the given order.
std::unique_ptr<RTC::BasicDesktopFrame> Solid10BitFrame(int width, int height, unsigned r, unsigned g, unsigned b,
                                                        bool redHigh)
{
    auto frame = RTC::BasicDesktopFrame::Create(RTC::DesktopSize(width, height));
    // Ten bits per component with the top two bits left zero. Red 1023 gives 0x3ff00000 with
    // redHigh and 0x000003ff without.
    const uint32_t word = redHigh ? (r << 20 | g << 10 | b) : (b << 20 | g << 10 | r);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(frame->GetFrameDataAtPos({x, y}), &word, 4);
    // The pixel format has to match the word order above, as it is what tells the converters how
    // to unpack the frame.
    frame->set_pixel_format(redHigh ? RTC::MakeDesktopFourCC('X', 'R', '3', '0') : RTC::MakeDesktopFourCC('X', 'B', '3', '0'));
    return frame;
}

// Y, U, V at a point, in the buffer's own sample values.
struct Yuv {
    int y, u, v;
};

// Picks the cast from the buffer's type. The point must lie inside the picture, as nothing here
// checks it.
Yuv SampleAt(const RTC::VideoFrameBuffer& buffer, int x, int y)
{
    switch (buffer.type()) {
    case RTC::VideoFrameBuffer::Type::kI420:
    case RTC::VideoFrameBuffer::Type::kI422:
    case RTC::VideoFrameBuffer::Type::kI444: {
        const auto& p = static_cast<const RTC::PlanarYuv8Buffer&>(buffer);
        // Scales the luma position to the chroma plane, so one formula serves 4:2:0, 4:2:2 and
        // 4:4:4. With width 100 and chroma width 50, x = 99 reads column 49; in 4:4:4 it stays 99.
        const int cx = x * p.ChromaWidth() / p.width();
        const int cy = y * p.ChromaHeight() / p.height();
        return {p.DataY()[y * p.StrideY() + x], p.DataU()[cy * p.StrideU() + cx], p.DataV()[cy * p.StrideV() + cx]};
    }
    default: {
        // The cast is unchecked: types that reach this branch have to be 16-bit planar, as the
        // three 10-bit ones in kTargets are. Strides count samples here, matching the 16-bit data
        // pointers.
        const auto& p = static_cast<const RTC::PlanarYuv16BBuffer&>(buffer);
        const int cx = x * p.ChromaWidth() / p.width();
        const int cy = y * p.ChromaHeight() / p.height();
        return {p.DataY()[y * p.StrideY() + x], p.DataU()[cy * p.StrideU() + cx], p.DataV()[cy * p.StrideV() + cx]};
    }
    }
}

struct TargetCase {
    StreamPixelFormat format;
    RTC::VideoFrameBuffer::Type type;
    // Expected values and tolerances are multiplied by it: a luma of 63 ± 2 becomes 252 ± 8 in 10
    // bits.
    int scale;  // 1 for 8-bit samples, 4 for 10-bit
};

const TargetCase kTargets[] = {
    {kStreamPixelFormat8Bit420, RTC::VideoFrameBuffer::Type::kI420, 1},
    {kStreamPixelFormat8Bit422, RTC::VideoFrameBuffer::Type::kI422, 1},
    {kStreamPixelFormat8Bit444, RTC::VideoFrameBuffer::Type::kI444, 1},
    {kStreamPixelFormat10Bit420, RTC::VideoFrameBuffer::Type::kI010, 4},
    {kStreamPixelFormat10Bit422, RTC::VideoFrameBuffer::Type::kI210, 4},
    {kStreamPixelFormat10Bit444, RTC::VideoFrameBuffer::Type::kI410, 4},
};

// Every target kind, on the CPU and through the converter, with the picture right down to its last
// row: a 10-bit stride handed on in samples instead of bytes would leave the lower half unwritten.
TEST(ScreenCaptureUtils, EveryTargetFormatOnBothPaths)
{
    auto frame = SolidFrame(200, 120, 255, 0, 0);
    Tessaline::RefCountPtr<Tessaline::Device> device;
    ASSERT_EQ(Tessaline::Device::Create(device), Tessaline::kSuccess);
    auto converter = device->CreateVideoConverter();
    for (const auto& c : kTargets) {
        SCOPED_TRACE(int(c.format));
        for (bool gpu : {false, true}) {
            SCOPED_TRACE(gpu ? "converter" : "swscale");
            // Only the CPU call is told range and matrix; the converter has to arrive at the same
            // BT.709 limited values without them.
            auto buffer = gpu ? ScreenCaptureUtils::ConvertDesktopFrameGPU(*frame, 100, 60, c.format, converter.get())
                              : ScreenCaptureUtils::ConvertDesktopFrameCPU(*frame, 100, 60, c.format,
                                                                           VideoRange::Full, LumaChromaMatrix::BT709);
            ASSERT_TRUE(buffer);
            EXPECT_EQ(buffer->type(), c.type);
            EXPECT_EQ(buffer->width(), 100);
            EXPECT_EQ(buffer->height(), 60);
            // First, middle and last pixel. The last one fails if a row or column at the end was
            // not written.
            for (auto [x, y] : {std::pair{0, 0}, std::pair{50, 30}, std::pair{99, 59}}) {
                const auto s = SampleAt(*buffer, x, y);
                // Pure red in BT.709, limited range: Y = 16 + 219 * 0.2126 = 62.6, U = 128 - 224 *
                // 0.2126 / 1.8556 = 102.3, V = 128 + 112 = 240.
                EXPECT_NEAR(s.y, 63 * c.scale, 2 * c.scale);
                EXPECT_NEAR(s.u, 102 * c.scale, 2 * c.scale);
                EXPECT_NEAR(s.v, 240 * c.scale, 2 * c.scale);
            }
        }
    }
}

struct MatrixCase {
    int matrix;
    // 16 + 219 * Kr, with Kr the red weight of the matrix: 0.2126 for BT.709 gives 62.6, 0.299 for
    // BT.601 gives 81.5, 0.2627 for BT.2020 gives 73.5.
    int y;  // of pure red, limited output
};

// BT.709 for everything swscale has no own table for.
const MatrixCase kMatrices[] = {{1, 63}, {0, 63}, {8, 63}, {10, 63}, {2, 63}, {5, 81}, {6, 81}, {9, 74}};

TEST(ScreenCaptureUtils, MatrixPicksTheCoefficients)
{
    auto frame = SolidFrame(32, 32, 255, 0, 0);
    for (const auto& c : kMatrices) {
        SCOPED_TRACE(c.matrix);
        auto buffer = ScreenCaptureUtils::ConvertDesktopFrameCPU(*frame, 32, 32, kStreamPixelFormat8Bit420,
                                                                 VideoRange::Full, LumaChromaMatrix(c.matrix));
        ASSERT_TRUE(buffer);
        // A tolerance of 1 keeps the three possible lumas 63, 74 and 81 well apart. Luma alone is
        // enough to tell which coefficients were used.
        EXPECT_NEAR(SampleAt(*buffer, 5, 5).y, c.y, 1);
    }
}

struct RangeCase {
    VideoRange range;
    uint8_t luma;      // of the NV12 source
    int expectedLuma;  // always limited output
};

// Limited input passes through unchanged. Full input is squeezed by 219 / 255 and shifted by 16,
// so 0 becomes 16 and 255 becomes 235.
const RangeCase kRanges[] = {
    {VideoRange::Limited, 16, 16}, {VideoRange::Limited, 235, 235},
    {VideoRange::Full, 0, 16},     {VideoRange::Full, 255, 235},
};

TEST(ScreenCaptureUtils, SourceRangeOfBiPlanarInputOutputAlwaysLimited)
{
    for (const auto& c : kRanges) {
        SCOPED_TRACE(int(c.luma));
        std::vector<uint8_t> y(64 * 32, c.luma);
        // NV12 keeps U and V in pairs at half resolution both ways: 32 pairs make 64 bytes a row,
        // in 16 rows. The value 128 is neutral, so the picture is grey.
        std::vector<uint8_t> uv(64 * 16, 128);
        // Four entries as swscale expects; NV12 fills two and the rest stay null with a stride of
        // 0.
        const uint8_t* const planes[] = {y.data(), uv.data(), nullptr, nullptr};
        const int strides[] = {64, 64, 0, 0};
        auto buffer = ScreenCaptureUtils::ConvertVideoFrameCPU(planes, strides, 64, 32, AV_PIX_FMT_NV12, c.range, 64,
                                                               32, kStreamPixelFormat8Bit420, LumaChromaMatrix::BT709);
        ASSERT_TRUE(buffer);
        EXPECT_NEAR(SampleAt(*buffer, 10, 10).y, c.expectedLuma, 1);
    }
}

TEST(ScreenCaptureUtils, TargetsOutsideTheSixGiveNoBuffer)
{
    auto frame = SolidFrame(16, 16, 0, 0, 0);
    Tessaline::RefCountPtr<Tessaline::Device> device;
    Tessaline::Device::Create(device);
    auto converter = device->CreateVideoConverter();
    // Values that match none of the formats in kTargets, tried on both paths.
    for (int format : {0, 7, -1}) {
        EXPECT_FALSE(ScreenCaptureUtils::ConvertDesktopFrameCPU(*frame, 16, 16, StreamPixelFormat(format),
                                                                VideoRange::Full, LumaChromaMatrix::BT709));
        EXPECT_FALSE(ScreenCaptureUtils::ConvertDesktopFrameGPU(*frame, 16, 16, StreamPixelFormat(format),
                                                                converter.get()));
    }
    // The target format is a valid one here, so the missing converter alone is what yields no
    // buffer.
    EXPECT_FALSE(ScreenCaptureUtils::ConvertDesktopFrameGPU(*frame, 16, 16, kStreamPixelFormat8Bit420, nullptr));
    auto unknown = SolidFrame(16, 16, 0, 0, 0);
    // Only the label changes, the pixels are still BGRA. Both paths have to refuse by the pixel
    // format instead of falling back to a default reading.
    unknown->set_pixel_format(RTC::MakeDesktopFourCC('Y', 'U', 'Y', '2'));
    EXPECT_FALSE(ScreenCaptureUtils::ConvertDesktopFrameCPU(*unknown, 16, 16, kStreamPixelFormat8Bit420,
                                                            VideoRange::Full, LumaChromaMatrix::BT709));
    EXPECT_FALSE(ScreenCaptureUtils::ConvertDesktopFrameGPU(*unknown, 16, 16, kStreamPixelFormat8Bit420,
                                                            converter.get()));
}

// Packed 10-bit desktop frames are read by their own code on both paths: read as BGRA, pure red
// would come out as some other colour.
TEST(ScreenCaptureUtils, PackedTenBitFramesByTheirOwnCode)
{
    Tessaline::RefCountPtr<Tessaline::Device> device;
    Tessaline::Device::Create(device);
    auto converter = device->CreateVideoConverter();
    for (bool redHigh : {true, false}) {
        SCOPED_TRACE(redHigh ? "XR30" : "XB30");
        // 1023 is full red in 10 bits. The two word orders put it at opposite ends of the word, so
        // mixing them up would turn red into blue.
        auto frame = Solid10BitFrame(64, 32, 1023, 0, 0, redHigh);
        auto cpu = ScreenCaptureUtils::ConvertDesktopFrameCPU(*frame, 64, 32, kStreamPixelFormat10Bit420,
                                                              VideoRange::Full, LumaChromaMatrix::BT709);
        auto gpu = ScreenCaptureUtils::ConvertDesktopFrameGPU(*frame, 64, 32, kStreamPixelFormat10Bit420,
                                                              converter.get());
        for (const auto& buffer : {cpu, gpu}) {
            ASSERT_TRUE(buffer);
            const auto s = SampleAt(*buffer, 20, 20);
            // Worked out in 10 bits: Y = 64 + 876 * 0.2126 = 250.2, U = 512 - 896 * 0.2126 /
            // 1.8556 = 409.3, V = 512 + 448 = 960. Multiplying the rounded 8-bit 63 by 4 would
            // give 252.
            EXPECT_NEAR(s.y, 250, 4);
            EXPECT_NEAR(s.u, 409, 4);
            EXPECT_NEAR(s.v, 960, 4);
        }
    }
}

TEST(ScreenCaptureUtils, LargeScreenIntoItsBox)
{
    // Scaled to a height of 1080, the width is 3024 * 1080 / 1964 = 1662.9, so 1663. That is odd,
    // which 4:2:0 chroma at half width has to cope with.
    auto frame = SolidFrame(3024, 1964, 0, 255, 0);
    auto buffer = ScreenCaptureUtils::ConvertDesktopFrameCPU(*frame, 1663, 1080, kStreamPixelFormat8Bit420,
                                                             VideoRange::Full, LumaChromaMatrix::BT709);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->type(), RTC::VideoFrameBuffer::Type::kI420);
    EXPECT_EQ(buffer->width(), 1663);
    EXPECT_EQ(buffer->height(), 1080);
    // The very last pixel, so the scaled picture has to reach its corner. Pure green in BT.709
    // gives 16 + 219 * 0.7152 = 172.6.
    EXPECT_NEAR(SampleAt(*buffer, 1662, 1079).y, 173, 2);
}

} // namespace
