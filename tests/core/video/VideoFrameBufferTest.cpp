/*
 * Checks the frame buffers that hold planar 8-bit and 16-bit Y′CbCr or packed RGB pixels: plane
 * geometry, black fill, taking over outside data, copies and moves, and building from WebRTC
 * frames. A Y′CbCr buffer knows its format and chroma size from construction, but has no planes or
 * strides until AllocateBuffers or SetData. An RGB buffer built with a size has its pixels at
 * once. Blocks freed by Y′CbCr buffers are kept for reuse in a store shared across buffers, and
 * the last test measures that store.
 */
#include "video/VideoFrameBuffer.h"

#include "rtc/video/I010Buffer.h"
#include "rtc/video/I420ABuffer.h"
#include "rtc/video/I422Buffer.h"
#include "rtc/video/NV12Buffer.h"
#include "rtc/video/VideoFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

using namespace Halvoren;

TEST(VideoFrameBufferTest, PlaneGeometryAfterAllocation)
{
    // Both sides are odd, so chroma has to round up: (1919 + 1) / 2 = 960 and (1079 + 1) / 2 =
    // 540. The luma stride is one sample wider than the picture, and the plane offsets below count
    // in strides, not widths.
    YUV8FrameBuffer odd(1919, 1079, ChromaSubsampling::Subsampling420);
    EXPECT_EQ(odd.GetStrideY(), 0);
    EXPECT_EQ(odd.data, nullptr);
    odd.AllocateBuffers();
    EXPECT_EQ(odd.GetStrideY(), 1920);
    EXPECT_EQ(odd.GetStrideU(), 960);
    EXPECT_EQ(odd.GetStrideV(), 960);
    EXPECT_EQ(odd.GetChromaWidth(), 960);
    EXPECT_EQ(odd.GetChromaHeight(), 540);
    EXPECT_EQ(odd.GetDataU(), odd.GetDataY() + 1079 * 1920);
    EXPECT_EQ(odd.GetDataV(), odd.GetDataU() + 540 * 960);
    EXPECT_EQ(odd.GetFormat(), kPixelFormatYUV8_420);
    EXPECT_EQ(odd.colorCharacteristics, VideoColorCharacteristics::BT709());
    EXPECT_EQ(odd.timestamp, 0);

    YUV16FrameBuffer wide(1920, 1080, ChromaSubsampling::Subsampling422);
    wide.AllocateBuffers();
    EXPECT_EQ(wide.GetStrideY(), 1920);
    EXPECT_EQ(wide.GetStrideU(), 960);
    EXPECT_EQ(wide.GetChromaWidth(), 960);
    EXPECT_EQ(wide.GetChromaHeight(), 1080);
    EXPECT_EQ(wide.GetFormat(), kPixelFormatYUV16_422);
    EXPECT_EQ(wide.GetStreamPixelFormat(), 5);
    // Strides of the 16-bit buffer count samples, so the byte offset of U needs the extra factor
    // of 2: 1920 * 1080 * 2 = 4147200.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(wide.GetDataU()),
              reinterpret_cast<unsigned char*>(wide.data) + 1920 * 1080 * 2);

    struct Case {
        ChromaSubsampling subsampling;
        PixelFormat eight;
        PixelFormat sixteen;
        int chromaWidth;
        int chromaHeight;
    };
    for (const auto& c : {Case{ChromaSubsampling::Subsampling420, kPixelFormatYUV8_420, kPixelFormatYUV16_420, 3, 2},
                          Case{ChromaSubsampling::Subsampling422, kPixelFormatYUV8_422, kPixelFormatYUV16_422, 3, 3},
                          Case{ChromaSubsampling::Subsampling444, kPixelFormatYUV8_444, kPixelFormatYUV16_444, 5, 3},
                          // Out of range reads as 4:2:0.
                          Case{static_cast<ChromaSubsampling>(9), kPixelFormatYUV8_420, kPixelFormatYUV16_420, 3,
                               2}}) {
        // Neither buffer is allocated here: format and chroma size follow from the constructor
        // arguments alone. At 5×3, 4:2:0 halves both sides rounding up, giving 3×2, while 4:2:2
        // halves the width and gives 3×3.
        YUV8FrameBuffer eight(5, 3, c.subsampling);
        YUV16FrameBuffer sixteen(5, 3, c.subsampling);
        EXPECT_EQ(eight.GetFormat(), c.eight);
        EXPECT_EQ(sixteen.GetFormat(), c.sixteen);
        EXPECT_EQ(eight.GetChromaWidth(), c.chromaWidth);
        EXPECT_EQ(eight.GetChromaHeight(), c.chromaHeight);
    }
}

TEST(VideoFrameBufferTest, BlackFramesFillWholePlanes)
{
    YUV16FrameBuffer sixteen(5, 3, ChromaSubsampling::Subsampling420);
    sixteen.AllocateBuffers();
    sixteen.SetBlackFrame();
    // Reads 64 samples a row although the picture is 5 wide, so the padding must be filled too.
    EXPECT_TRUE(std::all_of(sixteen.GetDataY(), sixteen.GetDataY() + 3 * 64, [](uint16_t v) { return v == 0; }));
    // V follows U directly, so one run over 2 rows * 64 samples * 2 planes covers both. Neutral
    // chroma is 512, the middle of a 10-bit range, even though the samples are 16 bits wide.
    EXPECT_TRUE(std::all_of(sixteen.GetDataU(), sixteen.GetDataU() + 2 * 64 * 2, [](uint16_t v) { return v == 512; }));

    YUV8FrameBuffer eight(5, 3, ChromaSubsampling::Subsampling444);
    eight.AllocateBuffers();
    eight.SetBlackFrame();
    EXPECT_TRUE(std::all_of(eight.GetDataY(), eight.GetDataY() + 3 * 64, [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(eight.GetDataU(), eight.GetDataU() + 3 * 64 * 2, [](uint8_t v) { return v == 128; }));

    // Without planes or without pixels nothing happens.
    YUV8FrameBuffer empty(5, 3, ChromaSubsampling::Subsampling420);
    empty.SetBlackFrame();
    // A width of 0 leaves the stride at 0 even after AllocateBuffers, and SetBlackFrame must cope
    // with that.
    YUV8FrameBuffer flat(0, 3, ChromaSubsampling::Subsampling420);
    flat.AllocateBuffers();
    flat.SetBlackFrame();
    EXPECT_EQ(flat.GetStrideY(), 0);

    RGBFrameBuffer rgb(3, 2);
    std::memset(rgb.GetBuffer(), 0x77, 3 * 2 * 4);
    rgb.SetBlackFrame();
    // 3 * 2 pixels of 4 bytes make 24, and black clears the fourth byte of each pixel as well.
    EXPECT_TRUE(std::all_of(rgb.GetBuffer(), rgb.GetBuffer() + 24, [](uint8_t v) { return v == 0; }));
}

TEST(VideoFrameBufferTest, SetDataAdoptsSourceStrides)
{
    const int width = 6;
    const int height = 4;
    std::vector<uint16_t> y(height * 10);
    std::vector<uint16_t> u(height / 2 * 7);
    std::vector<uint16_t> v(height / 2 * 8);
    std::iota(y.begin(), y.end(), 0);
    std::iota(u.begin(), u.end(), 100);
    std::iota(v.begin(), v.end(), 200);
    YUV16FrameBuffer buffer(width, height, ChromaSubsampling::Subsampling420);
    // The three strides differ from each other and exceed their rows of 6 and 3 samples, so mixing
    // them up would read a wrong value. The checks below expect y[35] = 35, u[9] = 109 and v[10] =
    // 210, and V at 40 + 14 = 54 samples after Y.
    buffer.SetData(y.data(), 10, u.data(), 7, v.data(), 8);
    EXPECT_EQ(buffer.GetStrideY(), 10);
    EXPECT_EQ(buffer.GetStrideU(), 7);
    EXPECT_EQ(buffer.GetStrideV(), 8);
    EXPECT_EQ(buffer.GetDataY()[3 * 10 + 5], y[3 * 10 + 5]);
    EXPECT_EQ(buffer.GetDataU()[1 * 7 + 2], u[1 * 7 + 2]);
    EXPECT_EQ(buffer.GetDataV()[1 * 8 + 2], v[1 * 8 + 2]);
    EXPECT_EQ(buffer.GetDataV(), buffer.GetDataY() + height * 10 + 2 * 7);

    // A stride shorter than the row cannot be adopted: the rows would overlap.
    std::vector<uint8_t> bytes(64, 9);
    YUV8FrameBuffer narrow(8, 2, ChromaSubsampling::Subsampling444);
    narrow.SetData(bytes.data(), 4, bytes.data(), 8, bytes.data(), 8);
    EXPECT_EQ(narrow.GetStrideY(), 8);
}

TEST(VideoFrameBufferTest, RGBCopiesCarryPixelsButNotColour)
{
    RGBFrameBuffer source(2, 2);
    for (int i = 0; i < 16; ++i)
        source.GetBuffer()[i] = static_cast<unsigned char>(i);
    source.colorCharacteristics.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    source.timestamp = 42;

    RGBFrameBuffer copy(source);
    EXPECT_EQ(copy.colorCharacteristics, VideoColorCharacteristics::BT709());
    EXPECT_EQ(copy.timestamp, 0);
    EXPECT_EQ(std::memcmp(copy.GetBuffer(), source.GetBuffer(), 16), 0);
    EXPECT_NE(copy.GetBuffer(), source.GetBuffer());

    RGBFrameBuffer assigned(1, 1);
    assigned.timestamp = 7;
    // Assignment takes over size and pixels but leaves the target's own timestamp at 7, while the
    // copy constructor above starts from the default 0.
    assigned = source;
    EXPECT_EQ(assigned.width, 2);
    EXPECT_EQ(assigned.timestamp, 7);
    EXPECT_EQ(std::memcmp(assigned.GetBuffer(), source.GetBuffer(), 16), 0);
    const auto& alias = assigned;
    // Assigning a buffer to itself must not free the pixels before they are read; the last byte,
    // 15, shows they are still there.
    assigned = alias;
    EXPECT_EQ(assigned.GetBuffer()[15], 15);

    // Remembered before the move, to prove that the block itself changes hands and no copy is
    // made. The source is left empty, with a null buffer and width 0.
    unsigned char* pixels = source.GetBuffer();
    RGBFrameBuffer moved(std::move(source));
    EXPECT_EQ(moved.GetBuffer(), pixels);
    EXPECT_EQ(source.GetBuffer(), nullptr);
    EXPECT_EQ(source.width, 0);
    EXPECT_EQ(moved.colorCharacteristics, VideoColorCharacteristics::BT709());

    std::vector<unsigned char> out(16, 0xFF);
    moved.CopyToBuffer(out.data());
    EXPECT_EQ(out[5], 5);
    RGBFrameBuffer empty;
    out[0] = 0xEE;
    // An empty buffer writes nothing, so the marker in out[0] must survive.
    empty.CopyToBuffer(out.data());
    EXPECT_EQ(out[0], 0xEE);
}

TEST(VideoFrameBufferTest, FromWebRTCFrames)
{
    auto i010 = RTC::I010Buffer::Create(6, 4);
    ASSERT_TRUE(i010);
    RTC::I010Buffer::SetBlack(i010.get());
    i010->MutableDataY()[7] = 1023;
    i010->MutableDataV()[1] = 700;
    const auto frame = RTC::VideoFrame::Builder().set_video_frame_buffer(i010).set_timestamp_us(123456).build();
    const auto buffer = VideoFrameBuffer::FromWebRTCFrame(frame);
    auto* sixteen = dynamic_cast<YUV16FrameBuffer*>(buffer.get());
    ASSERT_NE(sixteen, nullptr);
    EXPECT_EQ(sixteen->GetFormat(), kPixelFormatYUV16_420);
    EXPECT_EQ(sixteen->timestamp, 123456);
    EXPECT_EQ(sixteen->colorCharacteristics, VideoColorCharacteristics::BT709());
    // The stride comes from the WebRTC buffer, so index 7 names the same sample in both.
    EXPECT_EQ(sixteen->GetStrideY(), i010->StrideY());
    EXPECT_EQ(sixteen->GetDataY()[7], 1023);
    EXPECT_EQ(sixteen->GetDataV()[1], 700);

    auto i422 = RTC::I422Buffer::Create(4, 2);
    ASSERT_TRUE(i422);
    VideoColorCharacteristics pq;
    pq.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    pq.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    pq.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
    const auto coloured = RTC::VideoFrame::Builder()
                              .set_video_frame_buffer(i422)
                              .set_color_space(pq.ToWebRTC())
                              .build();
    const auto eight = VideoFrameBuffer::FromWebRTCFrame(coloured);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->GetFormat(), kPixelFormatYUV8_422);
    // The colour goes through ToWebRTC and back, so all of its fields have to survive both
    // mappings. The frame above had no colour space and got BT.709.
    EXPECT_EQ(eight->colorCharacteristics, pq);

    // NV12 and I420A are not planar kinds the renderer takes.
    const auto nv12 = RTC::VideoFrame::Builder().set_video_frame_buffer(RTC::NV12Buffer::Create(4, 4)).build();
    EXPECT_EQ(VideoFrameBuffer::FromWebRTCFrame(nv12), nullptr);
    EXPECT_EQ(VideoFrameBuffer::FromWebRTCFrame(RTC::VideoFrame()), nullptr);
}

// A window share being resized sends a new size every second: the free blocks kept for reuse stay
// within their bound however many sizes come, and the size in use now is still reused.
TEST(VideoFrameBufferTest, KeptBlocksStayWithinTheirBoundAcrossSizes)
{
    for (int step = 0; step < 120; ++step) {
        const int width = 1920 + 16 * step;
        // Three buffers alive at once need three separate blocks, each at least width * 1080 * 3 *
        // 2 bytes: about 12.4 MB at 1920 and 24.8 MB at 3824. clear() frees them together, and the
        // bound is checked right after.
        std::vector<std::unique_ptr<YUV16FrameBuffer>> inFlight;
        for (int i = 0; i < 3; ++i) {
            inFlight.push_back(std::make_unique<YUV16FrameBuffer>(width, 1080, ChromaSubsampling::Subsampling444));
            inFlight.back()->AllocateBuffers();
        }
        inFlight.clear();
        ASSERT_LE(VideoFrameBuffer::PooledBlockBytes(), VideoFrameBuffer::kPooledBlockBytes) << "size " << step;
    }
    const size_t kept = VideoFrameBuffer::PooledBlockBytes();
    ASSERT_GT(kept, 0u);
    // Has to match the last step, 1920 + 16 * 119 = 3824, with the same height and subsampling. If
    // its block came from a fresh allocation, the kept bytes would not drop below the value read
    // before.
    YUV16FrameBuffer again(1920 + 16 * 119, 1080, ChromaSubsampling::Subsampling444);
    again.AllocateBuffers();
    EXPECT_LT(VideoFrameBuffer::PooledBlockBytes(), kept) << "the newest size comes from the kept blocks";
}
