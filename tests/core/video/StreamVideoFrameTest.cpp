/*
 * Tests the factories that turn packed, semi-planar, 16-bit, caller-supplied, WebRTC and FFmpeg
 * pictures into one planar frame type. The pictures are tiny, and the conversion tests give their
 * samples distinct values, so a value read back through planes and strides shows which source
 * position it came from. The other concern is ownership: ownsPlanes tells whether the frame must
 * release the planes itself, and DataIsUnreferenced whether it holds no reference to a buffer from
 * elsewhere.
 */
#include "video/StreamVideoFrame.h"

#include "rtc/base/AlignedMalloc.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/base/RefCountedObject.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Halvoren;

namespace {

// Frame strides are in bytes even for 16-bit formats, so the row offset is added before the cast,
// while x counts samples.
uint16_t Word(const StreamVideoFrame& frame, int plane, int x, int y)
{
    return reinterpret_cast<const uint16_t*>(frame.planes[plane] + size_t(y) * frame.strides[plane])[x];
}

uint8_t Byte(const StreamVideoFrame& frame, int plane, int x, int y)
{
    return frame.planes[plane][size_t(y) * frame.strides[plane] + x];
}

} // namespace

TEST(StreamVideoFrameTest, PackedRGBUnpacksIntoRGBPlanes)
{
    // Three BGRA pixels a row, two rows: byte i of pixel p is 10 * p + i.
    const int width = 3;
    std::vector<uint8_t> bgra(width * 4 * 2);
    for (size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = static_cast<uint8_t>(10 * (i / 4) + i % 4);
    auto frame = StreamVideoFrame::FromBGRA(bgra.data(), width * 4, width, 2);
    EXPECT_EQ(frame->format, kVFTPixelFormatRGBP8);
    EXPECT_TRUE(frame->ownsPlanes);
    // Three samples a row still give a stride of 64, and the next plane starts on a 64-byte
    // boundary.
    EXPECT_EQ(frame->strides[0], 64);
    EXPECT_EQ(frame->strides[3], 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frame->planes[1]) % 64, 0u);
    EXPECT_EQ(Byte(*frame, 0, 1, 0), 12); // red: the third byte
    EXPECT_EQ(Byte(*frame, 1, 1, 0), 11);
    EXPECT_EQ(Byte(*frame, 2, 2, 1), 50); // blue: the first byte of pixel 5
    EXPECT_EQ(Byte(*frame, 3, 2, 1), 53);

    // The four-byte factories share one signature, so a function pointer lets one loop cover them.
    // Each index is the position in memory of the byte that must reach that plane.
    struct Case {
        StreamVideoFrame::Ref (*factory)(const uint8_t*, int, int, int);
        int redByte, greenByte, blueByte, alphaByte;
    };
    const uint8_t pixel[4] = {1, 2, 3, 4};
    for (const auto& c : {Case{&StreamVideoFrame::FromARGB, 1, 2, 3, 0}, Case{&StreamVideoFrame::FromRGBA, 0, 1, 2, 3},
                          Case{&StreamVideoFrame::FromABGR, 3, 2, 1, 0}}) {
        auto f = c.factory(pixel, 4, 1, 1);
        EXPECT_EQ(f->planes[0][0], pixel[c.redByte]);
        EXPECT_EQ(f->planes[1][0], pixel[c.greenByte]);
        EXPECT_EQ(f->planes[2][0], pixel[c.blueByte]);
        EXPECT_EQ(f->planes[3][0], pixel[c.alphaByte]);
    }
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    // The second pixel is 4, 5, 6: read as BGR its red is 6, read as RGB it is 4. Without alpha in
    // the source, the fourth plane stays null.
    auto bgr = StreamVideoFrame::FromBGR(rgb, 6, 2, 1);
    EXPECT_EQ(bgr->planes[0][1], 6);
    EXPECT_EQ(bgr->planes[2][1], 4);
    EXPECT_EQ(bgr->planes[3], nullptr);
    auto plain = StreamVideoFrame::FromRGB(rgb, 6, 2, 1);
    EXPECT_EQ(plain->planes[0][1], 4);
}

TEST(StreamVideoFrameTest, SemiPlanarAndPackedYUVBecomeWebRTCBuffers)
{
    // 4 × 2 NV12: luma 0..7, chroma pairs (100, 200), (101, 201).
    std::vector<uint8_t> y(8);
    for (int i = 0; i < 8; ++i)
        y[i] = static_cast<uint8_t>(i);
    const uint8_t uv[4] = {100, 200, 101, 201};
    auto nv12 = StreamVideoFrame::FromNV12(y.data(), uv, 4, 4, 4, 2);
    EXPECT_EQ(nv12->format, kVFTPixelFormatYUV420P8);
    // The planes belong to a WebRTC buffer that the frame references, so it does not own them, yet
    // its data is not unreferenced either.
    EXPECT_FALSE(nv12->ownsPlanes);
    EXPECT_FALSE(nv12->DataIsUnreferenced());
    EXPECT_EQ(Byte(*nv12, 0, 3, 1), 7);
    EXPECT_EQ(Byte(*nv12, 1, 1, 0), 101);
    EXPECT_EQ(Byte(*nv12, 2, 0, 0), 200);
    auto nv21 = StreamVideoFrame::FromNV21(y.data(), uv, 4, 4, 4, 2);
    EXPECT_EQ(Byte(*nv21, 1, 0, 0), 200);
    EXPECT_EQ(Byte(*nv21, 2, 0, 0), 100);

    // YUY2 bytes Y0 U Y1 V; YVYU the same bytes with the chroma roles exchanged; UYVY U Y0 V Y1.
    const uint8_t packed[8] = {10, 20, 11, 30, 12, 21, 13, 31};
    auto yuy2 = StreamVideoFrame::FromYUY2(packed, 8, 4, 1);
    auto yvyu = StreamVideoFrame::FromYVYU(packed, 8, 4, 1);
    auto uyvy = StreamVideoFrame::FromUYVY(packed, 8, 4, 1);
    EXPECT_EQ(yuy2->format, kVFTPixelFormatYUV422P8);
    // Luma sits at even offsets, so pixel 1 is 11. The second chroma pair is bytes 5 and 7, 21 and
    // 31.
    EXPECT_EQ(Byte(*yuy2, 0, 1, 0), 11);
    EXPECT_EQ(Byte(*yuy2, 1, 1, 0), 21);
    EXPECT_EQ(Byte(*yuy2, 2, 1, 0), 31);
    EXPECT_EQ(Byte(*yvyu, 1, 1, 0), 31);
    EXPECT_EQ(Byte(*yvyu, 2, 1, 0), 21);
    // UYVY puts luma at the odd offsets, so the same bytes now start with luma 20 and U 10.
    EXPECT_EQ(Byte(*uyvy, 0, 0, 0), 20);
    EXPECT_EQ(Byte(*uyvy, 1, 0, 0), 10);
    EXPECT_EQ(StreamVideoFrame::FromYUYV(packed, 8, 4, 1)->planes[0][2], 12);
}

TEST(StreamVideoFrameTest, SixteenBitFactories)
{
    // P010 carries its 10 bits high; a negative height flips and is recorded as its magnitude.
    const uint16_t y[4] = {0xFFC0, 0x0040, 0x8000, 0x4000};
    const uint16_t uv[2] = {0x8000, 0x4000};
    // The source strides here count samples, unlike those of the resulting frame. With the flip,
    // y[2] from the second row comes out first, as 512.
    auto p010 = StreamVideoFrame::FromP010(y, uv, 2, 2, 2, -2);
    EXPECT_EQ(p010->format, kVFTPixelFormatYUV420P10);
    EXPECT_EQ(p010->height, 2);
    // An odd byte stride would put every second row at a misaligned 16-bit address.
    EXPECT_EQ(p010->strides[0] % 2, 0);
    EXPECT_EQ(Word(*p010, 0, 0, 0), 512); // bottom row first
    EXPECT_EQ(Word(*p010, 0, 0, 1), 1023);
    EXPECT_EQ(Word(*p010, 1, 0, 0), 512);
    EXPECT_EQ(Word(*p010, 2, 0, 0), 256);

    auto p016 = StreamVideoFrame::FromP016(y, uv, 2, 2, 2, 2);
    EXPECT_EQ(p016->format, kVFTPixelFormatYUV420P16);
    // P016 uses all 16 bits, so the same input words arrive unshifted.
    EXPECT_EQ(Word(*p016, 0, 0, 0), 0xFFC0);
    EXPECT_EQ(Word(*p016, 1, 0, 0), 0x8000);
    EXPECT_EQ(Word(*p016, 2, 0, 0), 0x4000);

    // P216 4 × 2: two rows of luma, then two rows of interleaved chroma pairs.
    std::vector<uint16_t> p216(16, 0);
    p216[0] = 0xFFC0;
    p216[8] = 0x8000;
    p216[9] = 0x4000;
    p216[15] = 0x0040;
    auto frame = StreamVideoFrame::FromP216(p216.data(), 4, 2);
    EXPECT_EQ(frame->format, kVFTPixelFormatYUV422P10);
    EXPECT_EQ(Word(*frame, 0, 0, 0), 1023);
    EXPECT_EQ(Word(*frame, 1, 0, 0), 512);
    EXPECT_EQ(Word(*frame, 2, 0, 0), 256);
    EXPECT_EQ(Word(*frame, 2, 1, 1), 1);
}

TEST(StreamVideoFrameTest, WrapsCallerMemoryAndWebRTCBuffers)
{
    std::vector<unsigned char> plane(64, 7);
    {
        auto wrapped = StreamVideoFrame::FromCustomPlanar({plane.data(), nullptr, nullptr, nullptr}, {64, 0, 0, 0},
                                                          kVFTPixelFormatYUV420P8, 8, 8, false);
        // Caller memory comes with no buffer to hold on to, so the frame counts as unreferenced
        // from the start.
        EXPECT_TRUE(wrapped->DataIsUnreferenced());
        EXPECT_TRUE(static_cast<RTC::RefCountedObject<StreamVideoFrame>*>(wrapped.get())->HasOneRef());
    }
    EXPECT_EQ(plane[0], 7); // not freed: the frame did not own it

    // Passing true below hands this block to the frame, so the test does not release it. The size
    // is 64 bytes a row for 4 rows.
    auto owned = static_cast<unsigned char*>(RTC::AlignedMalloc(256, 64));
    auto ownedFrame = StreamVideoFrame::FromCustomPlanar({owned, nullptr, nullptr, nullptr}, {64, 0, 0, 0},
                                                         kVFTPixelFormatYUV420P8, 8, 4, true);
    ownedFrame->Free();
    // Ownership ends with Free, before the frame itself is destroyed.
    EXPECT_FALSE(ownedFrame->ownsPlanes);

    auto i420 = RTC::I420Buffer::Create(6, 4);
    auto fromBuffer = StreamVideoFrame::FromCustomPlanar(RTC::scoped_refptr<RTC::PlanarYuv8Buffer>(i420),
                                                         kStreamPixelFormat8Bit420);
    EXPECT_EQ(fromBuffer->format, kVFTPixelFormatYUV420P8);
    // The plane pointer is the buffer's own, which shows that the samples were not copied.
    EXPECT_EQ(fromBuffer->planes[2], i420->DataV());
    EXPECT_EQ(fromBuffer->width, 6);
}

TEST(StreamVideoFrameTest, ReferencesFFmpegFramesWithChannelOrder)
{
    AVFrame* gbr = av_frame_alloc();
    gbr->format = AV_PIX_FMT_GBRP;
    gbr->width = 4;
    gbr->height = 2;
    ASSERT_EQ(av_frame_get_buffer(gbr, 0), 0);
    // FFmpeg stores GBRP as G, B, R, while the frame's planes are R, G, B. Red therefore comes
    // from data[2], and each stride must follow its plane.
    auto frame = StreamVideoFrame::FromPlanarAVFrame(gbr, kVFTPixelFormatRGBP8, StreamVideoFrame::GBR_CHANNEL_ORDER);
    EXPECT_EQ(frame->planes[0], gbr->data[2]);
    EXPECT_EQ(frame->planes[1], gbr->data[0]);
    EXPECT_EQ(frame->planes[2], gbr->data[1]);
    EXPECT_EQ(frame->strides[0], gbr->linesize[2]);
    EXPECT_EQ(frame->width, 4);
    EXPECT_FALSE(frame->DataIsUnreferenced());
    av_frame_free(&gbr); // the capture frame keeps its own reference
    // Writes after the source frame is gone, so the memory must be kept alive by the frame's own
    // reference.
    frame->planes[0][0] = 1;
    frame->Free();
    // Free drops that reference, which turns the earlier false into true.
    EXPECT_TRUE(frame->DataIsUnreferenced());
}
