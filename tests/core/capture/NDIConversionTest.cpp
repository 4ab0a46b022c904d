/*
 * Checks the conversion of NDI frames into planar buffers without running a capture. Frames come
 * from three places: a local builder of flat P216 samples, the test driver, which lends frames
 * that must be handed back, and hand-made descriptions that cannot be valid. Flat colours make the
 * expected samples computable, and checks far from the first sample expose a wrong stride. Driver
 * frames are freed as soon as they are converted, so the buffers examined afterwards must own
 * their samples.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "NDITestDriverControl.h"
#include "capture/ndi/NDIUtils.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I210Buffer.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "support/LogTail.h"

using namespace Halvoren;
namespace FourCC = Halvoren::NDIUtils::FourCC;

// The mapping is not one to one: no stream format stands for 8-bit 4:2:0, and 10-bit 4:4:4 drops
// to 10-bit 4:2:2, so a round trip can change the format.
TEST(NDIFormats, PixelFormatMapping)
{
    struct Case {
        StreamPixelFormat stream;
        NDIPixelFormat ndi;
    };
    const std::vector<Case> toNDI = {
        {kStreamPixelFormatNone, kNDIPixelFormat8Bit420},   {kStreamPixelFormat8Bit420, kNDIPixelFormat8Bit420},
        {kStreamPixelFormat8Bit422, kNDIPixelFormat8Bit422}, {kStreamPixelFormat8Bit444, kNDIPixelFormat8Bit444},
        {kStreamPixelFormat10Bit420, kNDIPixelFormat10Bit420}, {kStreamPixelFormat10Bit422, kNDIPixelFormat10Bit422},
        {kStreamPixelFormat10Bit444, kNDIPixelFormat10Bit422},
    };
    for (const auto& c : toNDI)
        EXPECT_EQ(NDIUtils::GetNDIPixelFormat(c.stream), c.ndi) << int(c.stream);
    // The expected value is calculated from an enumerator's number, so it depends on the order of
    // StreamPixelFormat and shifts if a value is inserted just before 10Bit422.
    EXPECT_EQ(NDIUtils::GetStreamPixelFormat(kNDIPixelFormat10Bit420), kStreamPixelFormat10Bit422 - 1);
    EXPECT_EQ(NDIUtils::GetStreamPixelFormat(kNDIPixelFormat10Bit422), kStreamPixelFormat10Bit422);
    // A value outside the mapping falls back to 8-bit 4:2:0 and is not an error.
    EXPECT_EQ(NDIUtils::GetStreamPixelFormat(static_cast<NDIPixelFormat>(9)), kStreamPixelFormat8Bit420);
}

namespace {

// A P216 frame of flat samples with a padded line stride (in bytes): luma, then Cb Cr pairs.
struct P216Frame {
    // The stride counts bytes and the samples are 16-bit, hence stride / 2 words a line, and twice
    // yres lines because 4:2:2 chroma is as tall as luma. At 16x4 with stride 40 a line has 20
    // words, chroma starts at word 80, and the last four words of each line keep 0xDEAD. Read by
    // mistake, that filler gives 890 in ten bits, far from the expected values.
    P216Frame(int xres, int yres, int stride, uint16_t luma, uint16_t cbEven, uint16_t cbOdd)
        : words(size_t(stride / 2) * yres * 2, 0xDEAD)
    {
        for (int y = 0; y < yres; ++y) {
            for (int x = 0; x < xres; ++x)
                words[size_t(y) * stride / 2 + x] = luma;
            uint16_t* pairs = words.data() + size_t(yres + y) * stride / 2;
            // Rounding up gives an odd width its last chroma pair. Rows alternate between two
            // values so that averaging two rows can be told from copying one.
            for (int x = 0; x < (xres + 1) / 2; ++x)
                pairs[2 * x] = pairs[2 * x + 1] = y % 2 ? cbOdd : cbEven;
        }
        frame = {xres, yres, FourCC::kP216, 30, 1, 0, reinterpret_cast<uint8_t*>(words.data()), stride};
    }
    std::vector<uint16_t> words;
    // Its data pointer refers to `words`, so a copied P216Frame would still point at the samples
    // of the original.
    HalvorenNDIVideoFrame frame{};
};

} // namespace

// Ten-bit samples are the upper bits of the 16-bit words: 0xFFC0 >> 6 is 1023, 0x003F >> 6 is 0
// and 0x4000 >> 6 is 256.
TEST(NDIConversion, P216ToTenBits)
{
    struct Case {
        int xres, yres, stride;
        uint16_t luma, cbEven, cbOdd;
        bool to420;
        int width, height;
        uint16_t y, cb;   // first sample of each plane
        // Equal to the height for 4:2:2. For 4:2:0 it is half the height rounded up: 5 lines give
        // 3 rows and 1081 give 541, the last row coming from a single source line.
        int chromaRows;
        uint16_t lastCb; // first sample of the last chroma row
    };
    const std::vector<Case> cases = {
        {16, 4, 32, 0xFFC0, 0x8000, 0x8000, false, 16, 4, 1023, 512, 4, 512},
        {16, 4, 40, 0x003F, 0x8000, 0x8000, false, 16, 4, 0, 512, 4, 512}, // padded lines
        {16, 4, 32, 0x4000, 0x8000, 0x8040, true, 16, 4, 256, 512, 2, 512}, // (0x8000 + 0x8040) >> 7
        {16, 5, 48, 0x4000, 0x8000, 0x8040, true, 16, 5, 256, 512, 3, 512}, // last row alone, >> 6
        {1920, 1081, 3840, 0x4000, 0x8000, 0x8040, true, 1920, 1081, 256, 512, 541, 512},
        {1920, 1080, 3840, 0x4000, 0x8000, 0x8000, false, 1280, 720, 256, 512, 720, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.xres) + "x" + std::to_string(c.yres) + " stride " + std::to_string(c.stride));
        P216Frame source(c.xres, c.yres, c.stride, c.luma, c.cbEven, c.cbOdd);
        const auto buffer = c.to420 ? NDIUtils::P216ToI010(source.frame, c.width, c.height)
                                    : NDIUtils::P216ToI210(source.frame, c.width, c.height);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->type(), c.to420 ? RTC::VideoFrameBuffer::Type::kI010 : RTC::VideoFrameBuffer::Type::kI210);
        EXPECT_EQ(buffer->width(), c.width);
        EXPECT_EQ(buffer->height(), c.height);
        EXPECT_EQ(buffer->ChromaHeight(), c.chromaRows);
        EXPECT_NEAR(buffer->DataY()[0], c.y, 1);
        // The last sample of the last line goes wrong when a stride is mistaken, which the first
        // sample cannot show.
        EXPECT_NEAR(buffer->DataY()[buffer->StrideY() * (c.height - 1) + c.width - 1], c.y, 1);
        EXPECT_NEAR(buffer->DataU()[0], c.cb, 1);
        // The builder writes the same value for Cb and Cr, so the V plane can be compared with a
        // Cb figure.
        EXPECT_NEAR(buffer->DataV()[buffer->StrideV() * (c.chromaRows - 1)], c.lastCb, 1);
    }
}

// Every FourCC the test driver sends, at its own line stride and at a padded one, into each 8-bit
// target: the colour must come out as sent (BT.709 limited red).
TEST(NDIConversion, EveryFourCCKeepsItsColour)
{
    Halvoren::Test::NDITestDriverControl control;
    ASSERT_TRUE(control.driver);
    // One red given twice, as limited-range Y, Cb, Cr and as full-range R, G, B, so sources of
    // both kinds should arrive at 63, 102, 240.
    control.setColour(63, 102, 240, 255, 0, 0);
    HalvorenNDIReceiverSettings settings{};
    settings.source = {"Colours", "10.0.0.9:5960"};
    void* receiver = control.driver->receiverCreate(&settings);
    void* sync = control.driver->frameSyncCreate(receiver);
    struct Case {
        uint32_t fourCC;
        bool fullRange; // the RGB formats are full range
    };
    const std::vector<Case> cases = {
        {FourCC::kUYVY, false}, {FourCC::kUYVA, false}, {FourCC::kBGRA, true}, {FourCC::kBGRX, true},
        {FourCC::kRGBA, true},  {FourCC::kRGBX, true},  {FourCC::kI420, false}, {FourCC::kYV12, false},
        {FourCC::kNV12, false},
    };
    for (const auto& c : cases)
        for (int padding : {0, 64})
            for (auto target : {kNDIPixelFormat8Bit420, kNDIPixelFormat8Bit422, kNDIPixelFormat8Bit444}) {
                // The smallest stride for 64 pixels: one byte each in the planar formats' luma
                // (64), two in UYVY and UYVA (128), four in the RGB formats (256).
                const int minimum = c.fourCC == FourCC::kI420 || c.fourCC == FourCC::kYV12 || c.fourCC == FourCC::kNV12
                                        ? 64
                                        : (c.fourCC == FourCC::kUYVY || c.fourCC == FourCC::kUYVA ? 128 : 256);
                control.setVideo("Colours", c.fourCC, 64, 36, minimum + padding, 30, 1, true);
                HalvorenNDIVideoFrame frame{};
                control.driver->frameSyncCaptureVideo(sync, &frame);
                SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&c.fourCC), 4) + " stride " +
                             std::to_string(frame.lineStride) + " target " + std::to_string(target));
                const auto buffer = NDIUtils::NDIToPlanar8Bit(frame, target, 32, 18, c.fullRange);
                // Freed before the assertion, so a failed conversion does not leave the frame lent
                // out.
                control.driver->frameSyncFreeVideo(sync, &frame);
                ASSERT_TRUE(buffer);
                EXPECT_EQ(buffer->width(), 32);
                const auto* planar = static_cast<const RTC::PlanarYuv8Buffer*>(buffer.get());
                // The frame is also scaled from 64x36 to 32x18. The chroma position, row 4 and
                // column 5, lies inside even the smallest plane, 16x9 for 4:2:0.
                EXPECT_NEAR(planar->DataY()[planar->StrideY() * 9 + 17], 63, 3);
                EXPECT_NEAR(planar->DataU()[planar->StrideU() * 4 + 5], 102, 3);
                EXPECT_NEAR(planar->DataV()[planar->StrideV() * 4 + 5], 240, 3);
            }

    // The direct 4:2:2 and 4:2:0 paths, and P216 at a padded stride.
    control.setVideo("Colours", FourCC::kUYVY, 64, 36, 160, 30, 1, true);
    HalvorenNDIVideoFrame frame{};
    control.driver->frameSyncCaptureVideo(sync, &frame);
    // Both buffers are made while the list is built, before the frame is freed below. These paths
    // neither scale nor change colour, so the samples must match exactly.
    for (const auto& buffer : {NDIUtils::NDI422FrameTo422WebRTCFrame(frame), NDIUtils::NDI422FrameTo420WebRTCFrame(frame)}) {
        ASSERT_TRUE(buffer);
        const auto* planar = static_cast<const RTC::PlanarYuv8Buffer*>(buffer.get());
        EXPECT_EQ(planar->DataY()[planar->StrideY() * 35 + 63], 63);
        EXPECT_EQ(planar->DataV()[0], 240);
    }
    control.driver->frameSyncFreeVideo(sync, &frame);
    control.setVideo("Colours", FourCC::kP216, 64, 36, 192, 30, 1, true);
    control.driver->frameSyncCaptureVideo(sync, &frame);
    const auto tenBit = NDIUtils::P216ToI210(frame, 64, 36);
    control.driver->frameSyncFreeVideo(sync, &frame);
    ASSERT_TRUE(tenBit);
    // Ten-bit values are the 8-bit ones times four: 63 becomes 252 and 240 becomes 960. Row 35
    // with column 63, or 31 for chroma, is the last sample of its plane.
    EXPECT_EQ(tenBit->DataY()[tenBit->StrideY() * 35 + 63], 63 << 2);
    EXPECT_EQ(tenBit->DataV()[tenBit->StrideV() * 35 + 31], 240 << 2);

    // Taken down in reverse order of creation, the frame sync before the receiver it was made
    // from.
    control.driver->frameSyncDestroy(sync);
    control.driver->receiverDestroy(receiver);
    const auto counts = control.Count();
    EXPECT_EQ(counts.lentVideo, counts.returnedVideo);
    EXPECT_EQ(counts.badReturns, 0);
    EXPECT_EQ(counts.outstanding, 0);
}

// Frames are outside input: sizes and strides that cannot hold their FourCC are refused unread.
TEST(NDIConversion, FramesThatCannotHoldTheirFormatAreRefused)
{
    // Far less than some of the sizes claimed below, which is enough because a refused frame is
    // not read.
    std::vector<uint8_t> bytes(4096);
    struct Case {
        uint32_t fourCC;
        int xres, yres, stride;
        bool withData;
        const char* reason;
    };
    // Each stride misses by little. NV12 at width 15 fits its luma in 15 bytes, but eight chroma
    // pairs need 16. P216 at width 15 needs 32 bytes, so 33 is long enough and fails only for
    // being odd. The 100000-pixel line has its full 400000 bytes, leaving the size as the sole
    // reason.
    const std::vector<Case> cases = {
        {FourCC::kBGRA, 16, 16, 63, true, "lines shorter than the width"},
        {FourCC::kUYVY, 15, 16, 28, true, "lines shorter than the width"},
        {FourCC::kP216, 16, 16, 31, true, "lines shorter than the width"},
        {FourCC::kP216, 15, 16, 33, true, "odd byte count"},
        {FourCC::kNV12, 15, 16, 15, true, "lines shorter than the width"},
        {FourCC::kBGRA, 0, 16, 64, true, "size out of range"},
        {FourCC::kBGRA, 16, -16, 64, true, "size out of range"},
        {FourCC::kBGRA, 100000, 16, 400000, true, "size out of range"},
        {HALVOREN_NDI_FOURCC('A', 'B', 'C', 'D'), 16, 16, 64, true, "a FourCC not handled"},
        {FourCC::kBGRA, 16, 16, 64, false, "no data"},
    };
    for (const auto& c : cases) {
        Halvoren::Test::LogTail log;
        const HalvorenNDIVideoFrame frame{c.xres, c.yres, c.fourCC, 30, 1, 0, c.withData ? bytes.data() : nullptr,
                                          c.stride};
        EXPECT_FALSE(NDIUtils::NDIToPlanar8Bit(frame, kNDIPixelFormat8Bit420, 16, 16, false)) << c.reason;
        EXPECT_FALSE(NDIUtils::P216ToI210(frame, 16, 16)) << c.reason;
        // Both converters must refuse the frame, but the reason need only be logged by one of
        // them.
        EXPECT_TRUE(log.Contains(c.reason)) << c.reason;
    }
    // 16 pixels of four bytes fill the stride of 64 exactly, so these refusals come from the
    // requested target and the FourCC, not from the frame's layout.
    const HalvorenNDIVideoFrame good{16, 16, FourCC::kBGRA, 30, 1, 0, bytes.data(), 64};
    EXPECT_FALSE(NDIUtils::NDIToPlanar8Bit(good, kNDIPixelFormat10Bit420, 16, 16, false)) << "no 8-bit target";
    EXPECT_FALSE(NDIUtils::NDI422FrameTo422WebRTCFrame(good)) << "only UYVY takes the direct path";
}
