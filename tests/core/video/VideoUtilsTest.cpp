/*
 * Checks conversions between FFmpeg frames, WebRTC buffers and the program's own video buffers,
 * including colour metadata, packed 10-bit words, mirroring, still image export and decoding. Many
 * tests start from MakeFrame, which fills a plane with a value derived from its index, so a sample
 * found after a conversion tells which plane it came from. Results are judged by returned format,
 * pointers, strides and a few chosen samples, and unusable input is expected to give an empty
 * result or false. The still image test also creates and destroys a static thread pool around its
 * exports.
 */
#include "video/VideoUtils.h"

#include "rtc/video/I010Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"
#include "video/FFmpegVideoDecoder.h"
#include "video/VideoFrameBuffer.h"
#include "video/VideoFrameTransformer.h"
#include "video/VideoMirrorer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Halvoren;

namespace {

// av_frame_free wants the address of the pointer and sets it to null. Here that is the by-value
// parameter, which does no harm because unique_ptr has already let go of the frame.
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Plane p is filled with the byte 0x40 + p, so plane 2 reads 0x42 in 8-bit formats and 0x4242 in
// 16-bit samples. The result is null when FFmpeg can't allocate the planes.
FramePtr MakeFrame(AVPixelFormat format, int width = 8, int height = 4)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // Format and size must be set before this call, since FFmpeg works out the planes from them.
    // Alignment 0 lets it pick one for the CPU, so linesize may be larger than the visible row.
    if (av_frame_get_buffer(frame.get(), 0) != 0)
        return nullptr;
    // Packed formats have one plane and planar ones three or four, so the loop ends at the first
    // null pointer. The fill covers the row padding too.
    for (int p = 0; p < AV_NUM_DATA_POINTERS && frame->data[p]; ++p)
        std::memset(frame->data[p], 0x40 + p, size_t(frame->linesize[p]) * height);
    return frame;
}

} // namespace

TEST(VideoUtilsTest, ConvertsFFmpegFramesByFormat)
{
    struct Case {
        AVPixelFormat format;
        VFTPixelFormat expected;
        bool referenced; // the capture frame keeps the FFmpeg frame
    };
    // Rows with true are planar layouts whose planes can be used where they lie, so the FFmpeg
    // frame is kept. Rows with false are packed or semi-planar: their samples must be rearranged
    // into separate planes, and the source frame isn't needed afterwards. The expected format
    // gives subsampling and depth only: YUVJ420P loses its full-range mark and YUVA444P10LE maps
    // to plain YUV444P10.
    const Case cases[] = {
        {AV_PIX_FMT_YUVJ420P, kVFTPixelFormatYUV420P8, true},   {AV_PIX_FMT_YUV422P, kVFTPixelFormatYUV422P8, true},
        {AV_PIX_FMT_YUV410P, kVFTPixelFormatYUV410P8, true},    {AV_PIX_FMT_YUVJ440P, kVFTPixelFormatYUV440P8, true},
        {AV_PIX_FMT_YUV420P9LE, kVFTPixelFormatYUV420P9, true}, {AV_PIX_FMT_YUV440P10LE, kVFTPixelFormatYUV440P10, true},
        {AV_PIX_FMT_YUVA444P10LE, kVFTPixelFormatYUV444P10, true},
        {AV_PIX_FMT_YUV422P12LE, kVFTPixelFormatYUV422P12, true},
        {AV_PIX_FMT_YUV444P14LE, kVFTPixelFormatYUV444P14, true},
        {AV_PIX_FMT_YUV420P16LE, kVFTPixelFormatYUV420P16, true}, {AV_PIX_FMT_GBRP, kVFTPixelFormatRGBP8, true},
        {AV_PIX_FMT_GBRAP12LE, kVFTPixelFormatRGBP12, true},    {AV_PIX_FMT_GBRPF32LE, kVFTPixelFormatRGBPF32, true},
        {AV_PIX_FMT_YUYV422, kVFTPixelFormatYUV422P8, false},   {AV_PIX_FMT_UYVY422, kVFTPixelFormatYUV422P8, false},
        {AV_PIX_FMT_RGB24, kVFTPixelFormatRGBP8, false},        {AV_PIX_FMT_BGR0, kVFTPixelFormatRGBP8, false},
        {AV_PIX_FMT_NV12, kVFTPixelFormatYUV420P8, false},      {AV_PIX_FMT_P010LE, kVFTPixelFormatYUV420P10, false},
        {AV_PIX_FMT_P016LE, kVFTPixelFormatYUV420P16, false},
    };
    for (const auto& c : cases) {
        auto frame = MakeFrame(c.format);
        ASSERT_TRUE(frame) << av_get_pix_fmt_name(c.format);
        auto converted = VideoUtils::ConvertPlanarFrame(frame.get());
        ASSERT_TRUE(converted) << av_get_pix_fmt_name(c.format);
        EXPECT_EQ(converted->format, c.expected) << av_get_pix_fmt_name(c.format);
        EXPECT_EQ(converted->avFrame != nullptr, c.referenced) << av_get_pix_fmt_name(c.format);
        EXPECT_EQ(converted->width, 8);
        EXPECT_EQ(converted->height, 4);
    }

    // Alpha becomes plane 3; GBR planes come out as R, G, B.
    auto alpha = MakeFrame(AV_PIX_FMT_YUVA444P10LE);
    auto withAlpha = VideoUtils::ConvertPlanarFrame(alpha.get());
    // Comparing with the data of the kept avFrame shows that plane 3 points into that frame's
    // memory instead of a copy.
    EXPECT_EQ(withAlpha->planes[3], withAlpha->avFrame->data[3]);
    auto gbr = MakeFrame(AV_PIX_FMT_GBRP);
    auto rgb = VideoUtils::ConvertPlanarFrame(gbr.get());
    // FFmpeg stores GBRP as G, B, R in data[0] to data[2], so red, the first output plane, is
    // data[2].
    EXPECT_EQ(rgb->planes[0], rgb->avFrame->data[2]);

    EXPECT_FALSE(VideoUtils::ConvertPlanarFrame(nullptr));
    auto gray = MakeFrame(AV_PIX_FMT_GRAY8);
    // Without a scale context grey is refused. The overload that takes a context accepts the same
    // format, as the next test shows.
    EXPECT_FALSE(VideoUtils::ConvertPlanarFrame(gray.get()));
}

TEST(VideoUtilsTest, ScaleContextConvertsOtherFormatsFirst)
{
    // One context serves all the conversions of this test in turn, so it must cope with a source
    // format that changes from call to call.
    VideoUtils::FFmpegScaleContext context;
    struct Case {
        AVPixelFormat format;
        VFTPixelFormat expected;
    };
    // The target keeps the depth and, where there is one, the chroma layout of the source: RGB48LE
    // goes to 16-bit planes, XYZ12LE to 12-bit RGB, NV24 to 4:4:4, and big-endian 4:2:0 at 10 bits
    // to the same layout. Grey and palette images become 8-bit RGB.
    for (const auto& c : {Case{AV_PIX_FMT_GRAY8, kVFTPixelFormatRGBP8}, Case{AV_PIX_FMT_RGB48LE, kVFTPixelFormatRGBP16},
                          Case{AV_PIX_FMT_XYZ12LE, kVFTPixelFormatRGBP12}, Case{AV_PIX_FMT_PAL8, kVFTPixelFormatRGBP8},
                          Case{AV_PIX_FMT_NV24, kVFTPixelFormatYUV444P8},
                          Case{AV_PIX_FMT_YUV420P10BE, kVFTPixelFormatYUV420P10}}) {
        auto frame = MakeFrame(c.format);
        ASSERT_TRUE(frame) << av_get_pix_fmt_name(c.format);
        auto converted = VideoUtils::ConvertPlanarFrame(context, frame.get());
        ASSERT_TRUE(converted) << av_get_pix_fmt_name(c.format);
        EXPECT_EQ(converted->format, c.expected) << av_get_pix_fmt_name(c.format);
        ASSERT_NE(converted->planes[0], nullptr);
    }
    // Packed RGB of 5 and 6 bits goes through 8-bit planar RGB.
    auto packed = MakeFrame(AV_PIX_FMT_RGB565LE);
    auto converted = VideoUtils::ConvertPlanarFrame(context, packed.get());
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->format, kVFTPixelFormatRGBP8);
    EXPECT_FALSE(VideoUtils::ConvertPlanarFrame(context, nullptr));
}

TEST(VideoUtilsTest, ColourCharacteristicsFromFFmpeg)
{
    // The arguments are primaries, transfer, matrix and range in FFmpeg's numbering. There 2 means
    // unspecified for the first three and 0 means unspecified range, and such a stream is taken as
    // BT.709.
    auto sdr = VideoUtils::GetColorCharacteristics(2, 2, 2, 0);
    EXPECT_EQ(sdr, VideoColorCharacteristics::BT709());
    // 22 is AVCOL_PRI_EBU3213, and matrix 0 in the next line is FFmpeg's code for RGB, hence
    // Identity.
    EXPECT_EQ(VideoUtils::GetColorCharacteristics(22, 1, 0, 2).colorSpacePrimaries, ColorSpacePrimaries::EBU3213);
    EXPECT_EQ(VideoUtils::GetColorCharacteristics(13, 19, 0, 2).lumaChromaMatrix, LumaChromaMatrix::Identity);
    // FFmpeg names no primaries with the number 13, so the result falls back to BT.709. The range
    // is still read on its own: 2 is AVCOL_RANGE_JPEG, which means full.
    EXPECT_EQ(VideoUtils::GetColorCharacteristics(13, 19, 15, 2).colorSpacePrimaries, ColorSpacePrimaries::BT709);
    EXPECT_EQ(VideoUtils::GetColorCharacteristics(13, 19, 15, 2).videoRange, VideoRange::Full);
    EXPECT_EQ(VideoUtils::GetFrameColorCharacteristics(nullptr).videoRange, VideoRange::Unspecified);

    struct Case {
        AVColorTransferCharacteristic transfer;
        bool mastering;
        bool light;
        bool expectHDR;
    };
    // HDR metadata is expected for the PQ transfer (SMPTE 2084) with mastering data. Light levels
    // alone don't bring it about, and HLG (ARIB STD-B67) gets none even when both kinds of side
    // data are present.
    for (const auto& c : {Case{AVCOL_TRC_SMPTE2084, true, true, true}, Case{AVCOL_TRC_SMPTE2084, true, false, true},
                          Case{AVCOL_TRC_SMPTE2084, false, true, false}, Case{AVCOL_TRC_ARIB_STD_B67, true, true, false}}) {
        auto frame = MakeFrame(AV_PIX_FMT_YUV420P10LE);
        frame->color_primaries = AVCOL_PRI_BT2020;
        frame->color_trc = c.transfer;
        frame->colorspace = AVCOL_SPC_BT2020_NCL;
        frame->color_range = AVCOL_RANGE_MPEG;
        if (c.mastering) {
            // The side data belongs to the frame and is freed with it. Primaries are stored in the
            // order red, green, blue, each as x then y, in rationals: 708/1000 is the red x of
            // 0.708 checked below.
            auto* m = av_mastering_display_metadata_create_side_data(frame.get());
            m->display_primaries[0][0] = av_make_q(708, 1000);
            m->display_primaries[0][1] = av_make_q(292, 1000);
            m->display_primaries[1][0] = av_make_q(170, 1000);
            m->display_primaries[1][1] = av_make_q(797, 1000);
            m->display_primaries[2][0] = av_make_q(131, 1000);
            m->display_primaries[2][1] = av_make_q(46, 1000);
            m->white_point[0] = av_make_q(3127, 10000);
            m->white_point[1] = av_make_q(3290, 10000);
            m->min_luminance = av_make_q(1, 10000);
            m->max_luminance = av_make_q(1000, 1);
            // FFmpeg uses these two flags to tell that the primaries and the luminance values have
            // been filled in.
            m->has_primaries = m->has_luminance = 1;
        }
        if (c.light) {
            auto* l = av_content_light_metadata_create_side_data(frame.get());
            l->MaxCLL = 1000;
            l->MaxFALL = 400;
        }
        const auto colour = VideoUtils::GetFrameColorCharacteristics(frame.get());
        EXPECT_EQ(colour.colorSpacePrimaries, ColorSpacePrimaries::BT2020);
        EXPECT_EQ(colour.lumaChromaMatrix, LumaChromaMatrix::BT2020_NCL);
        // This has to be an ASSERT: the code below dereferences the optional when HDR is expected.
        ASSERT_EQ(colour.hdrMetadata.has_value(), c.expectHDR);
        if (!c.expectHDR)
            continue;
        const auto& hdr = *colour.hdrMetadata;
        EXPECT_FLOAT_EQ(hdr.masteringDisplay.chromaticities.red.x, 0.708f);
        EXPECT_FLOAT_EQ(hdr.masteringDisplay.chromaticities.white.y, 0.329f);
        EXPECT_FLOAT_EQ(hdr.masteringDisplay.minLuminance, 0.0001f);
        EXPECT_FLOAT_EQ(hdr.masteringDisplay.maxLuminance, 1000.0f);
        // Absent light levels come out as 0, so metadata without them is still valid.
        EXPECT_EQ(hdr.maxCLL, c.light ? 1000.0f : 0.0f);
        EXPECT_EQ(hdr.maxFALL, c.light ? 400.0f : 0.0f);
    }
}

TEST(VideoUtilsTest, UnpacksV210AndRGB10Words)
{
    // A V210 word holds three 10-bit samples at bits 0, 10 and 20. Four words make twelve samples,
    // which is six luma, three Cb and three Cr.
    const uint32_t mid = 512u | (512u << 10) | (512u << 20);
    const uint32_t block[4] = {mid, mid, mid, mid};
    std::array<unsigned short, 6> luma{};
    std::array<unsigned short, 3> cb{};
    std::array<unsigned short, 3> cr{};
    VideoUtils::UnpackV210Block(block, luma, cb, cr);
    for (auto v : luma)
        EXPECT_EQ(v, 512);
    EXPECT_EQ(cb[2], 512);
    EXPECT_EQ(cr[0], 512);

    // Word order: Cb0 Y0 Cr0 | Y1 Cb1 Y2 | Cr1 Y3 Cb2 | Y4 Cr2 Y5.
    uint32_t numbered[4];
    // Sample i of word w gets the number 3 * w + i, so its value is its position in the block.
    // Word 1 holds 3, 4 and 5, which must land in Y1, Cb1 and Y2. The two unused top bits are set
    // to show that they don't leak into the third sample.
    for (uint32_t w = 0; w < 4; ++w)
        numbered[w] = (3 * w + 0) | ((3 * w + 1) << 10) | ((3 * w + 2) << 20) | (3u << 30);
    VideoUtils::UnpackV210Block(numbered, luma, cb, cr);
    EXPECT_EQ(luma, (std::array<unsigned short, 6>{1, 3, 5, 7, 9, 11}));
    EXPECT_EQ(cb, (std::array<unsigned short, 3>{0, 4, 8}));
    EXPECT_EQ(cr, (std::array<unsigned short, 3>{2, 6, 10}));

    // Starting from 9 shows that the zeros are really written.
    unsigned short a = 9, b = 9, c = 9;
    VideoUtils::UnpackV210Word(0x3FFu << 20, a, b, c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1023);

    unsigned short r = 0, g = 0, bl = 0;
    // Red occupies bits 22 to 31, so 0xFFC00000 is full red with nothing else.
    VideoUtils::UnpackRGB10X2LEWord(0xFFC00000u, r, g, bl);
    EXPECT_EQ(r, 1023);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(bl, 0);
    // The big-endian variant takes the word as it lies in memory. On a little-endian machine these
    // bytes load as 0x0000C0FF, and swapping them gives 0xFFC00000, the value of the case above.
    const unsigned char bigEndian[4] = {0xFF, 0xC0, 0x00, 0x00};
    uint32_t word;
    std::memcpy(&word, bigEndian, 4);
    VideoUtils::UnpackRGB10X2BEWord(word, r, g, bl);
    EXPECT_EQ(r, 1023);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(bl, 0);
    // Different values in the three fields catch swapped channels, and the two set low bits must
    // not reach blue, which starts at bit 2.
    VideoUtils::UnpackRGB10X2LEWord((300u << 22) | (600u << 12) | (900u << 2) | 3u, r, g, bl);
    EXPECT_EQ(r, 300);
    EXPECT_EQ(g, 600);
    EXPECT_EQ(bl, 900);
}

TEST(VideoUtilsTest, FormatMappingsAndFrameBuffers)
{
    const VFTPixelFormat layouts[] = {kVFTPixelFormatNone,      kVFTPixelFormatYUV420P8,  kVFTPixelFormatYUV422P8,
                                      kVFTPixelFormatYUV444P8,  kVFTPixelFormatYUV420P10, kVFTPixelFormatYUV422P10,
                                      kVFTPixelFormatYUV444P10, kVFTPixelFormatNone};
    // The loop index is the StreamPixelFormat value. 0 and 7 both map to None, so the way back is
    // checked just for 1 to 6.
    for (int f = 0; f <= 7; ++f) {
        const auto layout = VideoUtils::GetPixelFormat(static_cast<StreamPixelFormat>(f));
        EXPECT_EQ(layout, layouts[f]) << f;
        if (f >= 1 && f <= 6) {
            EXPECT_EQ(VideoUtils::GetStreamPixelFormat(layout), f);
        }
    }
    // The way back isn't one-to-one: formats without an equal stream format go to another one,
    // here 12-bit RGB to 10-bit 4:4:4 and 4:1:0 to 4:2:0.
    EXPECT_EQ(VideoUtils::GetStreamPixelFormat(kVFTPixelFormatRGBP12), kStreamPixelFormat10Bit444);
    EXPECT_EQ(VideoUtils::GetStreamPixelFormat(kVFTPixelFormatYUV410P8), kStreamPixelFormat8Bit420);

    std::array<unsigned char*, 4> planes{};
    std::array<int, 4> strides{};
    // A marker that is not dereferenced here: it must survive the calls, since these buffers have
    // three planes and entry 3 is to be left alone.
    planes[3] = reinterpret_cast<unsigned char*>(0x1);
    RTC::scoped_refptr<RTC::VideoFrameBuffer> buffer;
    // Height 0 must fail and leave the first plane and the buffer null.
    EXPECT_FALSE(VideoUtils::CreateFrameBuffer(kStreamPixelFormat10Bit422, planes, strides, buffer, 16, 0));
    EXPECT_EQ(planes[0], nullptr);
    EXPECT_FALSE(buffer);
    ASSERT_TRUE(VideoUtils::CreateFrameBuffer(kStreamPixelFormat10Bit422, planes, strides, buffer, 16, 4));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->type(), RTC::VideoFrameBuffer::Type::kI210);
    // I210 strides count 16-bit samples while the returned strides count bytes, hence the factor
    // 2.
    EXPECT_EQ(strides[0], buffer->GetI210()->StrideY() * 2);
    EXPECT_EQ(planes[1], reinterpret_cast<const unsigned char*>(buffer->GetI210()->DataU()));
    EXPECT_EQ(planes[3], reinterpret_cast<unsigned char*>(0x1));
    EXPECT_FALSE(VideoUtils::CreateFrameBuffer(kStreamPixelFormatNone, planes, strides, buffer, 16, 4));

    auto frame = MakeFrame(AV_PIX_FMT_YUV420P10LE, 6, 4);
    auto copy = VideoUtils::GetBufferFromFrame(frame.get(), kStreamPixelFormat10Bit420);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->type(), RTC::VideoFrameBuffer::Type::kI010);
    // Index 2 is the last V sample of the first row, as 6 luma columns give 3 chroma columns.
    // 0x4242 doesn't fit in 10 bits, so the check also shows that samples are copied without
    // masking.
    EXPECT_EQ(copy->GetI010()->DataV()[2], 0x4242);
    auto eight = MakeFrame(AV_PIX_FMT_YUV444P, 6, 4);
    auto eightCopy = VideoUtils::GetBufferFromFrame(eight.get(), kStreamPixelFormat8Bit444);
    ASSERT_TRUE(eightCopy);
    EXPECT_EQ(eightCopy->GetI444()->DataU()[5], 0x41);
    EXPECT_FALSE(VideoUtils::GetBufferFromFrame(nullptr, kStreamPixelFormat8Bit420));

    uint16_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint16_t target[8] = {};
    // Strides are in samples, followed by width 3 and height 2. Column 3 lies outside the width
    // and stays 0, and index 6 is row 1, column 2, which holds 7.
    VideoUtils::CopyPlane16(source, 4, target, 4, 3, 2);
    EXPECT_EQ(target[2], 3);
    EXPECT_EQ(target[3], 0);
    EXPECT_EQ(target[6], 7);
}

TEST(VideoUtilsTest, MirrorerFlipsAndKeepsTimingAndColour)
{
    auto i010 = RTC::I010Buffer::Create(4, 2);
    RTC::I010Buffer::SetBlack(i010.get());
    // A single bright sample at the left end of a four-sample row must turn up at index 3 after
    // the flip.
    i010->MutableDataY()[0] = 1023;
    const auto colour = VideoColorCharacteristics::BT709().ToWebRTC();
    const auto input = RTC::VideoFrame::Builder()
                           .set_video_frame_buffer(i010)
                           .set_timestamp_us(777)
                           .set_rotation(RTC::kVideoRotation_90)
                           .set_color_space(colour)
                           .build();
    VideoMirrorer mirrorer;
    const auto output = mirrorer.ProcessFrame(input);
    const auto buffer = output.video_frame_buffer();
    ASSERT_TRUE(buffer);
    // The 10-bit input comes back as 8-bit I420. Full scale 1023 becomes about 255 and black about
    // 16, so the limits 200 and 30 leave room for rounding.
    EXPECT_EQ(buffer->type(), RTC::VideoFrameBuffer::Type::kI420);
    EXPECT_EQ(output.timestamp_us(), 777);
    // Rotation is passed on as metadata, so the flip is checked on the stored rows and not on the
    // rotated picture.
    EXPECT_EQ(output.rotation(), RTC::kVideoRotation_90);
    EXPECT_EQ(output.color_space(), colour);
    const auto* i420 = buffer->GetI420();
    EXPECT_GT(i420->DataY()[3], 200);
    EXPECT_LT(i420->DataY()[0], 30);
}

TEST(VideoUtilsTest, StillImageExportConverts)
{
    // The pool is static, so it is set up before the first export and taken down after the last
    // one.
    VideoFrameTransformer::CreateThreadPool();
    auto buffer = std::make_shared<YUV8FrameBuffer>(8, 4, ChromaSubsampling::Subsampling420);
    buffer->AllocateBuffers();
    buffer->SetBlackFrame();
    // The test looks at the return value and not at a file.
    EXPECT_TRUE(VideoUtils::ExportStillImageFromVideoFrameBuffer("unused.png", buffer));
    EXPECT_FALSE(VideoUtils::ExportStillImageFromVideoFrameBuffer("unused.png", std::make_shared<RGBFrameBuffer>(2, 2)));
    std::array<unsigned char*, 4> planes{buffer->GetDataY(), buffer->GetDataU(), buffer->GetDataV(), nullptr};
    std::array<int, 4> strides{buffer->GetStrideY(), buffer->GetStrideU(), buffer->GetStrideV(), 0};
    // The pointers are borrowed from the buffer above. The call is refused because of the format:
    // the same picture passes as YUV, but planar RGB isn't taken here.
    EXPECT_FALSE(VideoUtils::ExportStillImageFromBuffer("unused.png", planes, strides, kVFTPixelFormatRGBP8,
                                                        VideoColorCharacteristics::BT709(), 8, 4));
    auto i420 = RTC::I420Buffer::Create(8, 4);
    RTC::I420Buffer::SetBlack(i420.get());
    EXPECT_TRUE(VideoUtils::ExportStillImageFromVideoFrameBuffer(
        "unused.png", RTC::VideoFrame::Builder().set_video_frame_buffer(i420).build()));
    EXPECT_FALSE(VideoUtils::ExportStillImageFromRGBBuffer("unused.png", nullptr, nullptr, nullptr, 0, 0, 0));
    VideoFrameTransformer::DestroyThreadPool();
}

TEST(VideoUtilsTest, DecoderDecodesAnEncodedFrame)
{
    // MJPEG codes each picture by itself, so one frame sent gives one packet at once, without
    // flushing the encoder.
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    ASSERT_NE(encoder, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    context->width = 16;
    context->height = 16;
    context->pix_fmt = AV_PIX_FMT_YUVJ420P;
    // FFmpeg refuses to open a video encoder without a time base, so this and the size and pixel
    // format come before avcodec_open2.
    context->time_base = {1, 25};
    ASSERT_EQ(avcodec_open2(context, encoder, nullptr), 0);
    auto frame = MakeFrame(AV_PIX_FMT_YUVJ420P, 16, 16);
    AVPacket* packet = av_packet_alloc();
    ASSERT_EQ(avcodec_send_frame(context, frame.get()), 0);
    ASSERT_EQ(avcodec_receive_packet(context, packet), 0);

    FFmpegVideoDecoder decoder;
    // The last argument comes back as the pts of the decoded frame. The caller owns that frame and
    // frees it.
    AVFrame* decoded = decoder.Decode(AV_CODEC_ID_MJPEG, 16, 16, packet->data, packet->size, 5);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->width, 16);
    EXPECT_EQ(decoded->pts, 5);
    av_frame_free(&decoded);
    const unsigned char garbage[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The same decoder object has just succeeded, so these calls also show that earlier output
    // isn't returned again for bad data or for a codec id that has no decoder.
    EXPECT_EQ(decoder.Decode(AV_CODEC_ID_MJPEG, 16, 16, garbage, sizeof(garbage)), nullptr);
    EXPECT_EQ(decoder.Decode(AV_CODEC_ID_NONE, 16, 16, garbage, sizeof(garbage)), nullptr);

    av_packet_free(&packet);
    avcodec_free_context(&context);
}
