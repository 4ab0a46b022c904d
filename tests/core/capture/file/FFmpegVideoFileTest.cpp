/*
 * Opens short clips generated by ffmpeg with FFmpegVideoFile and checks what it reports, where its
 * seeks land, how it scales frames and how it loads and serves thumbnail previews. OpenClip builds
 * the file object from a clip that MediaClipPath makes on first use, and NextVideoFrame drives the
 * read, send and receive cycle for the seek test. A seek is followed by FlushBuffers before the
 * next read, so that frames from the old position do not come out first. The certificate authority
 * file and the receiver of kept metadata files are static settings, so the tests that set them
 * also reset them.
 */
#include <gtest/gtest.h>

#include "MediaClips.h"
#include "capture/file/FFmpegVideoFile.h"
#include "capture/file/VideoFileMetadata.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "support/LogTail.h"
#include "video/VideoFrameTransformer.h"

#include <libyuv/convert.h>

#include <cmath>
#include <fstream>
#include <future>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

using namespace Halvoren;
namespace TS = Halvoren::Test;

namespace {

// The constructor takes hardware before previews, the reverse of the order here. If ffmpeg cannot
// make the clip the path is empty, and the callers' checks of IsInitialized are what stop the
// test.
std::shared_ptr<FFmpegVideoFile> OpenClip(const std::string& name, bool previews = false, bool hardware = false)
{
    return std::make_shared<FFmpegVideoFile>(FileLocation{TS::MediaClipPath(name), {}}, hardware, previews, false,
                                             std::nullopt);
}

// Returns the first value stored under the key. The "<unset>" marker keeps a missing option apart
// from one that is present with an empty value.
std::string OptionValue(const FFmpegVideoFile::OpenOptions& options, const std::string& key)
{
    for (const auto& [name, value] : options.options) {
        if (name == key)
            return value;
    }
    return "<unset>";
}

Backend::AuthToken Token(Backend::AuthTokenType type, const std::string& text)
{
    return Backend::AuthToken{type, text};
}

struct FrameDeleter {
    // av_frame_free wants the address of the pointer and nulls it; here that is only the by-value
    // parameter, which is enough because unique_ptr drops its own copy.
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Reads and decodes until the next video frame; its presentation time in seconds from the start.
std::optional<double> NextVideoFrame(FFmpegVideoFile& file, AVFrame* frame)
{
    // One packet serves the whole loop: its data is released after each pass, and av_packet_free
    // releases whatever is left on the way out.
    AVPacket* packet = av_packet_alloc();
    std::optional<double> time;
    // Packets of other streams count towards the 2000 too. The bound makes a decoder that never
    // yields a frame end in nullopt instead of an endless loop.
    for (int packets = 0; packets < 2000 && !time; ++packets) {
        if (file.ReadEncodedFrame(packet) < 0) {
            // Drain what the decoder still holds.
            file.SendEncodedVideoPacket(nullptr);
            // One held frame is taken per call, so a caller that wants the rest calls again until
            // it gets nullopt.
            if (file.ReceiveDecodedVideoFrame(frame) == 0)
                time = file.GetVideoPresentationTime(frame->best_effort_timestamp);
            break;
        }
        // A packet may be accepted without giving a picture, since the decoder can need several
        // before the first one comes out; the loop then simply reads on.
        if (packet->stream_index == file.GetVideoStreamIndex() && file.SendEncodedVideoPacket(packet) >= 0
            && file.ReceiveDecodedVideoFrame(frame) == 0)
            time = file.GetVideoPresentationTime(frame->best_effort_timestamp);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return time;
}

} // namespace

// What each kind of location is opened with: the time-out in the unit its protocol reads, the
// network whitelist, peer verification, and the token's header only over https.
TEST(FFmpegVideoFileTest, OpenOptionsPerScheme)
{
    using T = Backend::AuthTokenType;
    // The cases below keep pointers from c_str(), so this string has to outlive them and stay
    // unchanged.
    const std::string whitelist = FFmpegVideoFile::kNetworkProtocolWhitelist;
    struct Case {
        const char* path;
        std::optional<Backend::AuthToken> token;
        const char* timeout;
        const char* rwTimeout;
        const char* protocols;
        const char* verify;
        const char* redirects;
        std::string header;
    };
    // Both time-outs are in microseconds, so 10000000 is 10 s; rtmp gets it as rw_timeout, while
    // rtsp, http and https get it as timeout. The https rows show that an absent or empty token
    // leaves the redirect limit unset, while a token that is sent brings max_redirects 0, so its
    // header is not carried along to another address.
    const Case cases[] = {
        {"/media/clip.mp4", Token(T::Bearer, "tok"), "<unset>", "<unset>", "<unset>", "<unset>", "<unset>", ""},
        {"file:///media/clip.mp4", Token(T::Bearer, "tok"), "<unset>", "<unset>", "<unset>", "<unset>", "<unset>",
         ""},
        {"rtmp://127.0.0.1/live/key", Token(T::Bearer, "tok"), "<unset>", "10000000", whitelist.c_str(), "<unset>",
         "<unset>", ""},
        {"rtsp://127.0.0.1:8554/cam", Token(T::Cookie, "tok"), "10000000", "<unset>", whitelist.c_str(), "<unset>",
         "<unset>", ""},
        {"http://media.example/clip.mp4", Token(T::Cookie, "tok"), "10000000", "<unset>", whitelist.c_str(),
         "<unset>", "<unset>", ""},
        {"https://media.example/clip.mp4", std::nullopt, "10000000", "<unset>", whitelist.c_str(), "1", "<unset>",
         ""},
        {"https://media.example/clip.mp4", Token(T::Bearer, ""), "10000000", "<unset>", whitelist.c_str(), "1",
         "<unset>", ""},
        {"https://media.example/clip.mp4", Token(T::Bearer, "tok.en"), "10000000", "<unset>", whitelist.c_str(), "1",
         "0", "Authorization:Bearer tok.en"},
        {"https://media.example/clip.mp4", Token(T::Cookie, "tok.en"), "10000000", "<unset>", whitelist.c_str(), "1",
         "0", "Cookie: __Host-jwt=tok.en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto options = FFmpegVideoFile::GetOpenOptions(c.path, c.token);
        // Expected for each location, local files included.
        EXPECT_EQ(OptionValue(options, "scan_all_pmts"), "1");
        EXPECT_EQ(OptionValue(options, "timeout"), c.timeout);
        EXPECT_EQ(OptionValue(options, "rw_timeout"), c.rwTimeout);
        EXPECT_EQ(OptionValue(options, "protocol_whitelist"), c.protocols);
        EXPECT_EQ(OptionValue(options, "tls_verify"), c.verify);
        EXPECT_EQ(OptionValue(options, "max_redirects"), c.redirects);
        EXPECT_EQ(options.header, c.header);
        // The header field and the "headers" option have to agree: without a token to send, the
        // option is left out altogether rather than passed empty.
        EXPECT_EQ(OptionValue(options, "headers"), c.header.empty() ? "<unset>" : c.header);
    }
    // ffmpeg applies the whitelist to nested opens as well, so a playlist fetched over the network
    // cannot name a local file.
    EXPECT_EQ(whitelist.find("file"), std::string::npos);
}

TEST(FFmpegVideoFileTest, CertificateAuthorityGoesToHttpsOnly)
{
    // The setting is static and would carry over into later tests, so it is reset further down,
    // and the last check confirms that https no longer gets the option.
    FFmpegVideoFile::SetCertificateAuthorityFile("/etc/test-ca.pem");
    EXPECT_EQ(OptionValue(FFmpegVideoFile::GetOpenOptions("https://h/x", std::nullopt), "ca_file"), "/etc/test-ca.pem");
    EXPECT_EQ(OptionValue(FFmpegVideoFile::GetOpenOptions("http://h/x", std::nullopt), "ca_file"), "<unset>");
    FFmpegVideoFile::SetCertificateAuthorityFile("");
    EXPECT_EQ(OptionValue(FFmpegVideoFile::GetOpenOptions("https://h/x", std::nullopt), "ca_file"), "<unset>");
}

// What the opened media reports, for each kind of clip.
TEST(FFmpegVideoFileTest, PropertiesOfOpenedMedia)
{
    struct Case {
        const char* clip;
        int width, height;
        bool audio;
        int sampleRate, channels;
        int64_t durationMs;
        StreamPixelFormat format;
        int bits;
        double startTime;
    };
    // Clips without sound are expected to report a rate and channel count of 0. Only start.ts has
    // a start time other than 0, because MPEG-TS does not begin its clock at zero.
    const Case cases[] = {
        {"h264_aac.mp4", 320, 240, true, 44100, 2, 10000, kStreamPixelFormat8Bit420, 8, 0},
        {"video_only.mp4", 320, 240, false, 0, 0, 4000, kStreamPixelFormat8Bit420, 8, 0},
        {"piped.mkv", 320, 240, false, 0, 0, 6000, kStreamPixelFormat8Bit420, 8, 0},
        {"hevc10.mkv", 320, 240, false, 0, 0, 2000, kStreamPixelFormat10Bit420, 10, 0},
        {"start.ts", 320, 240, true, 48000, 2, 8000, kStreamPixelFormat8Bit420, 8, 1.4},
        {"surround71.mkv", 160, 120, true, 48000, 8, 3000, kStreamPixelFormat8Bit420, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        // Hardware decoding asked for: this machine has no device, so the software decoder runs.
        auto file = OpenClip(c.clip, false, true);
        ASSERT_TRUE(file->IsInitialized());
        EXPECT_TRUE(file->HasVideo());
        EXPECT_EQ(file->GetWidth(), c.width);
        EXPECT_EQ(file->GetHeight(), c.height);
        EXPECT_EQ(file->HasAudio(), c.audio);
        EXPECT_EQ(file->GetAudioStreamIndex() >= 0, c.audio);
        EXPECT_EQ(file->GetAudioSampleRate(), c.sampleRate);
        EXPECT_EQ(file->GetAudioChannels(), c.channels);
        // Container lengths are not exact: an AAC frame holds 1024 samples, about 23 ms at 44.1
        // kHz, so sound rarely ends just where the picture does.
        EXPECT_NEAR(double(file->GetFileDuration()), double(c.durationMs), 150.0);
        EXPECT_FALSE(file->IsRealTime());
        EXPECT_NEAR(file->GetEstimatedFrameRate(), 25.0, 1e-9);
        // 1000000 µs / 25 frames = 40000 µs.
        EXPECT_EQ(file->GetEstimatedFrameTimeInMicroseconds(), 40000u);
        EXPECT_EQ(file->GetBestPixelFormat(), c.format);
        EXPECT_EQ(file->GetBitsPerComponent(), c.bits);
        EXPECT_NEAR(file->GetStartTime(), c.startTime, 0.05);
        EXPECT_FALSE(file->UsesHardwareAcceleration());
        EXPECT_FALSE(file->IsHardwareAccelerationAvailable());
        EXPECT_EQ(file->GetCurrentHardwarePixelFormat(), AV_PIX_FMT_NONE);
        EXPECT_EQ(file->GetFileLocation().path, TS::MediaClipPath(c.clip));
        // The piped clip has no duration of its own: the one above came from its last packet.
        AVFormatContext* plain = nullptr;
        // A second, plain open of the same clip gives HasDuration a context that FFmpegVideoFile
        // has not touched. avformat_open_input allocates the context because the pointer is null,
        // and avformat_close_input frees it.
        ASSERT_EQ(avformat_open_input(&plain, TS::MediaClipPath(c.clip).c_str(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(plain, nullptr), 0);
        // The name is turned into a std::string because comparing two char pointers would compare
        // addresses, not text.
        EXPECT_EQ(FFmpegVideoFile::HasDuration(plain), std::string(c.clip) != "piped.mkv");
        avformat_close_input(&plain);
    }
    auto hdr = OpenClip("hevc10.mkv");
    // The clip is tagged bt2020 and smpte2084 when it is encoded, and these tags must come back as
    // the matching enum values.
    const auto color = hdr->GetColorCharacteristics();
    EXPECT_EQ(color.colorSpacePrimaries, ColorSpacePrimaries::BT2020);
    EXPECT_EQ(color.transferCharacteristic, TransferCharacteristic::SMPTE_ST2084);
}

TEST(FFmpegVideoFileTest, MediaThatCannotBeOpenedStaysUninitialised)
{
    // Removed with its contents when the test ends, so the paths below are valid only inside this
    // test.
    const QTemporaryDir folder;
    const std::string text = folder.filePath("notes.mp4").toStdString();
    {
        // The enclosing block closes the stream, so the text is on disk before anything tries to
        // open it.
        std::ofstream out(text);
        out << "not a media file";
    }
    const std::string audioOnly = folder.filePath("tone.m4a").toStdString();
    // Sound alone makes a valid container, so opening succeeds and the failure comes one step
    // later, at the search for a video stream; hence the different message in the table.
    ASSERT_TRUE(TS::RunFFmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", QString::fromStdString(audioOnly)}));
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {folder.filePath("missing.mp4").toStdString(), "Could not open media at "},
        {text, "Could not open media at "},
        {audioOnly, "Could not find video stream for file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Created before the file object, because the messages looked for are logged while the
        // constructor runs.
        TS::LogTail log;
        FFmpegVideoFile file(FileLocation{c.path, {}}, false, true, false, std::nullopt);
        EXPECT_FALSE(file.IsInitialized());
        EXPECT_TRUE(log.Contains(c.message + c.path)) << log.Text();
        // Nothing was opened, so there is nothing to flush or seek.
        file.FlushBuffers();
        EXPECT_FALSE(file.Seek(0, false));
    }
}

// Positions count from the media's start whatever the container's clock: an MPEG-TS clip starts near
// 1.4 s, and a seek must neither land early nor be refused at 0.
TEST(FFmpegVideoFileTest, SeeksLandAtPositionsFromTheStart)
{
    for (const char* clip : {"h264_aac.mp4", "start.ts"}) {
        auto file = OpenClip(clip);
        ASSERT_TRUE(file->IsInitialized());
        FramePtr frame(av_frame_alloc());
        // The order covers a step forward, a jump back to the very start and a position that is
        // itself a key frame. For 3500 the key frame is at 3.0 s, which lies between 2.46 and
        // 3.54.
        for (const int64_t position : {3500, 6000, 0, 1000}) {
            SCOPED_TRACE(std::string(clip) + " at " + std::to_string(position));
            ASSERT_TRUE(file->Seek(position, false));
            // Without the flush the decoder could still hand out frames from before the seek, and
            // the time checked below would belong to the old position.
            file->FlushBuffers();
            const auto time = NextVideoFrame(*file, frame.get());
            ASSERT_TRUE(time);
            // Not fast: the key frame at or before the position (one a second; a frame's leeway, as
            // the clip's video starts a little after its audio).
            EXPECT_LE(*time, position / 1000.0 + 0.04);
            // The lower limit is the 1 s between key frames plus one frame of 40 ms.
            EXPECT_GT(*time, position / 1000.0 - 1.04);
        }
        // Played to its end, a seek to 0 rewinds.
        FramePtr last(av_frame_alloc());
        // The loop tests whether there is a time, not its value, so a frame at 0.0 s does not end
        // it. It stops once the file is read out and the decoder is empty.
        while (NextVideoFrame(*file, last.get())) {
        }
        ASSERT_TRUE(file->Seek(0, false));
        // The decoder has been told that its input ended, and it takes packets again only after a
        // flush.
        file->FlushBuffers();
        const auto rewound = NextVideoFrame(*file, frame.get());
        ASSERT_TRUE(rewound);
        EXPECT_LT(*rewound, 0.04) << clip;
    }
}

namespace {

// Returns a frame that owns its buffers, tagged BT.709 in every colour field; the range is limited
// unless the caller says otherwise.
FramePtr MakeFrame(AVPixelFormat format, int width, int height, int range = AVCOL_RANGE_MPEG)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->color_range = static_cast<AVColorRange>(range);
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    // Format, width and height must be set before this call, as they decide the number and size of
    // the planes. An alignment of 0 lets ffmpeg choose, so rows may be longer than the picture is
    // wide.
    av_frame_get_buffer(frame.get(), 0);
    // A gradient in every plane.
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        // Chroma rows are rounded up, so that an odd height still has its last row filled: 48 rows
        // of 4:2:0 luma go with 24 of chroma, and 49 would go with 25.
        const int rows = plane == 0 ? height : AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h);
        for (int y = 0; y < rows; ++y) {
            // Runs over the full line size, which also covers the interleaved U and V bytes of
            // NV12 and the padding. Values stay from 64 to 191, inside the limited range: x = 100,
            // y = 50 gives 64 + 150 % 128 = 86.
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(64 + (x + y) % 128);
        }
    }
    return frame;
}

} // namespace

TEST(FFmpegVideoFileTest, ScaleFrameFitsTheBoxAndPassesMatchingBuffersOn)
{
    VideoFrameTransformer::CreateThreadPool();
    auto file = OpenClip("video_only.mp4");
    ASSERT_TRUE(file->IsInitialized());
    const VideoColorCharacteristics bt709;
    // Differs from bt709 in the range alone, so the recolouring check below depends on nothing
    // else.
    VideoColorCharacteristics full = bt709;
    full.videoRange = VideoRange::Full;
    using Type = RTC::VideoFrameBuffer::Type;
    struct Case {
        const char* name;
        AVPixelFormat format;
        int width, height;
        VideoColorCharacteristics target;
        int boxWidth, boxHeight;
        StreamPixelFormat pixelFormat;
        bool made;
        Type type;
        int outWidth, outHeight;
    };
    // The output is the largest size of the same shape that fits the box. 1920×1080 in 150×150 is
    // bound by width: 1080 × 150 / 1920 = 84.4, cut to 84. 320×240 in 1280×720 is bound by height:
    // a factor of 3 gives 960×720. Without a target format no buffer is made.
    const Case cases[] = {
        {"fits 150 box", AV_PIX_FMT_YUV420P, 1920, 1080, bt709, 150, 150, kStreamPixelFormat8Bit420, true, Type::kI420,
         150, 84},
        {"scales up", AV_PIX_FMT_YUV420P, 320, 240, bt709, 1280, 720, kStreamPixelFormat8Bit420, true, Type::kI420, 960,
         720},
        {"to 10 bit", AV_PIX_FMT_YUV420P, 640, 360, bt709, 640, 360, kStreamPixelFormat10Bit420, true, Type::kI010, 640,
         360},
        {"to 4:4:4", AV_PIX_FMT_NV12, 640, 360, bt709, 320, 320, kStreamPixelFormat8Bit444, true, Type::kI444, 320,
         180},
        {"no target format", AV_PIX_FMT_YUV420P, 640, 360, bt709, 640, 360, kStreamPixelFormatNone, false, Type::kI420,
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = MakeFrame(c.format, c.width, c.height);
        auto buffer = file->ScaleFrame(frame.get(), bt709, c.target, c.boxWidth, c.boxHeight, c.pixelFormat, false,
                                       "FileCapture");
        ASSERT_EQ(bool(buffer), c.made);
        if (!buffer)
            continue;
        EXPECT_EQ(buffer->type(), c.type);
        EXPECT_EQ(buffer->width(), c.outWidth);
        EXPECT_EQ(buffer->height(), c.outHeight);
    }

    // An NV12 frame becomes a WebRTC buffer as it is unpacked: with the same size, format and colours
    // that buffer goes on untouched; other colours make a conversion.
    auto nv12 = MakeFrame(AV_PIX_FMT_NV12, 64, 48);
    auto same = file->ScaleFrame(nv12.get(), bt709, bt709, 64, 48, kStreamPixelFormat8Bit420, false, "x");
    // Unpacked directly with libyuv, to give the picture that a pass without any conversion must
    // match.
    auto reference = RTC::I420Buffer::Create(64, 48);
    libyuv::NV12ToI420(nv12->data[0], nv12->linesize[0], nv12->data[1], nv12->linesize[1], reference->MutableDataY(),
                       reference->StrideY(), reference->MutableDataU(), reference->StrideU(),
                       reference->MutableDataV(), reference->StrideV(), 64, 48);
    ASSERT_TRUE(same);
    const auto* i420 = same->GetI420();
    ASSERT_TRUE(i420);
    // Compared row by row over the 64 visible bytes, since the two buffers may have different
    // strides and padding has no defined content.
    for (int y = 0; y < 48; ++y)
        ASSERT_EQ(0, std::memcmp(i420->DataY() + y * i420->StrideY(), reference->DataY() + y * reference->StrideY(), 64));
    // The same bytes are now declared full range and converted to limited. Luma 64 becomes about
    // 16 + 64 × 219 / 255 = 71, while values near 113 map to themselves.
    auto recoloured = file->ScaleFrame(nv12.get(), full, bt709, 64, 48, kStreamPixelFormat8Bit420, false, "x");
    ASSERT_TRUE(recoloured);
    int differing = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x)
            differing += recoloured->GetI420()->DataY()[y * recoloured->GetI420()->StrideY() + x]
                != reference->DataY()[y * reference->StrideY() + x];
    }
    // Some pixels keep their value under the conversion, so the test asks for more than half, 1536
    // of 3072, rather than for all.
    EXPECT_GT(differing, 64 * 48 / 2);
}

TEST(FFmpegVideoFileTest, ThumbnailPreviewsCoverTheTimeline)
{
    VideoFrameTransformer::CreateThreadPool();
    auto disabled = OpenClip("long600.mp4", false);
    // With previews switched off at construction the load refuses at once and leaves no loading
    // state behind.
    EXPECT_FALSE(disabled->LoadThumbnailPreviews(60, 150, 150, kStreamPixelFormat8Bit420));
    EXPECT_FALSE(disabled->IsLoadingPreviews());

    auto file = OpenClip("long600.mp4", true);
    ASSERT_TRUE(file->IsInitialized());
    // Nothing finished yet: an empty answer.
    EXPECT_FALSE(file->GetPreviewForPosition(5000).frameBuffer);
    // Runs on the calling thread and returns when the load is over, which is why the results can
    // be read straight afterwards.
    ASSERT_TRUE(file->LoadThumbnailPreviews(60, 150, 150, kStreamPixelFormat8Bit420));
    EXPECT_FALSE(file->IsLoadingPreviews());
    // 600 s spread over 60 previews is one every 10000 ms.
    EXPECT_EQ(file->GetPreviewInterval(), 10000);

    struct Case {
        int64_t request;
        int64_t position;
    };
    // A request goes to the nearest slot, with halves rounded up: 125000 / 10000 = 12.5 gives slot
    // 13, at 130000. Past the end it is held to the last slot, 59 × 10000 = 590000.
    const Case cases[] = {{0, 0}, {125000, 130000}, {120000, 120000}, {589999, 590000}, {700000, 590000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const auto preview = file->GetPreviewForPosition(c.request);
        ASSERT_TRUE(preview.frameBuffer);
        EXPECT_EQ(preview.position, c.position);
        // The position is the slot's place and the timestamp that of the picture found for it. At
        // 5 frame/s the two may lie one frame, 200 ms, apart.
        EXPECT_NEAR(double(preview.timestamp), double(c.position), 200.0);
        // 96×64 into 150×150 keeps its aspect.
        EXPECT_EQ(preview.frameBuffer->width(), 150);
        EXPECT_EQ(preview.frameBuffer->height(), 100);
    }
}

// A file as a camera writes it, with a single key frame (at 0) in its 10 s and B-frames: each slot
// shows the picture of its own place, not the key frame's.
TEST(FFmpegVideoFileTest, ThumbnailPreviewsBetweenKeyFramesShowTheirOwnPlaces)
{
    VideoFrameTransformer::CreateThreadPool();
    auto file = OpenClip("one_key_frame.mp4", true);
    ASSERT_TRUE(file->IsInitialized());
    // Ten previews over 10 s put the slots 1000 ms apart, so the places asked for below fall
    // exactly on slots and no rounding is involved.
    ASSERT_TRUE(file->LoadThumbnailPreviews(10, 160, 90, kStreamPixelFormat8Bit420));
    ASSERT_EQ(file->GetPreviewInterval(), 1000);
    std::vector<std::vector<uint8_t>> lumas;
    for (const int64_t place : {2000, 5000, 9000}) {
        SCOPED_TRACE(place);
        const auto preview = file->GetPreviewForPosition(place);
        ASSERT_TRUE(preview.frameBuffer);
        EXPECT_EQ(preview.position, place);
        EXPECT_NEAR(double(preview.timestamp), double(place), 100.0);
        const auto i420 = preview.frameBuffer->GetI420();
        ASSERT_TRUE(i420);
        std::vector<uint8_t> luma;
        // Copies only the visible part of each row. Padding bytes could differ between two equal
        // pictures and hide the very fault this test looks for.
        for (int y = 0; y < i420->height(); ++y)
            luma.insert(luma.end(), i420->DataY() + y * i420->StrideY(), i420->DataY() + y * i420->StrideY() + i420->width());
        lumas.push_back(std::move(luma));
    }
    EXPECT_TRUE(lumas[0] != lumas[1]) << "2 s and 5 s show one picture";
    EXPECT_TRUE(lumas[1] != lumas[2]) << "5 s and 9 s show one picture";
}

// After a request for 125 s while slots up to 40 s are done, the loader goes on from 120 s to the
// end, and only then back to 50 s.
TEST(FFmpegVideoFileTest, RequestedRegionIsDecodedFirst)
{
    auto file = OpenClip("long600.mp4", true);
    // A complete load comes first; the loop below then queues 50 s to 590 s again by hand, 55
    // slots in all, to stand for a load that has got as far as 40 s.
    ASSERT_TRUE(file->LoadThumbnailPreviews(60, 16, 16, kStreamPixelFormat8Bit420));
    for (int64_t position = 50000; position < 600000; position += 10000)
        file->PushPendingPreview(position);
    // Here the request is rounded down to its slot, 120000, whereas GetPreviewForPosition answers
    // 125000 with the slot at 130000.
    file->PrioritizePositionForPendingPreview(125000);
    std::vector<int64_t> order;
    // Takes exactly as many as were queued: 48 slots from 120 s to 590 s, then the 7 from 50 s to
    // 110 s.
    for (int i = 0; i < 55; ++i)
        order.push_back(file->PopPendingPreviewWithPriority().position);
    std::vector<int64_t> expected;
    for (int64_t position = 120000; position < 600000; position += 10000)
        expected.push_back(position);
    for (int64_t position = 50000; position < 120000; position += 10000)
        expected.push_back(position);
    EXPECT_EQ(order, expected);
}

TEST(FFmpegVideoFileTest, TerminatingStopsThePreviewLoad)
{
    auto file = OpenClip("long600.mp4", true);
    ASSERT_TRUE(file->IsInitialized());
    // The lambda holds its own shared_ptr, so the file stays alive for as long as the load runs.
    auto load = std::async(std::launch::async,
                           [file] { return file->LoadThumbnailPreviews(60, 150, 150, kStreamPixelFormat8Bit420); });
    // Termination must arrive while the load is running. Looking at the future as well ends the
    // wait if the load finishes before its loading state was ever seen.
    while (!file->IsLoadingPreviews() && load.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        std::this_thread::yield();
    file->TerminateRunningProcesses();
    EXPECT_FALSE(file->IsLoadingPreviews());
    ASSERT_EQ(load.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the preview load hangs";
    // A load that was stopped still reports success, so the result does not tell a partial strip
    // from a full one.
    EXPECT_TRUE(load.get());
    int found = 0;
    // A slot counts when the answer carries its own position; for a slot that was never loaded the
    // answer carries some other one. Fewer than 60 matches show that the load was cut short.
    for (int64_t position = 0; position < 600000; position += 10000)
        found += file->GetPreviewForPosition(position).position == position;
    EXPECT_LT(found, 60);
}

TEST(FFmpegVideoFileTest, MetadataOfEachKindOfClip)
{
    struct Case {
        const char* clip;
        int width, height;
        StreamPixelFormat format;
        StreamAudioSampleRate rate;
        StreamAudioChannelLayout layout;
    };
    // The 96 kHz clip is expected as 48 kHz, so the reported rate is not always the file's own.
    // Clips without sound give the None rate and the Unset layout.
    const Case cases[] = {
        {"h264_aac.mp4", 320, 240, kStreamPixelFormat8Bit420, StreamAudioSampleRate44100, StreamAudioChannelLayoutStereo},
        {"video_only.mp4", 320, 240, kStreamPixelFormat8Bit420, StreamAudioSampleRateNone, StreamAudioChannelLayoutUnset},
        {"surround51_96k.mkv", 160, 120, kStreamPixelFormat8Bit420, StreamAudioSampleRate48000,
         StreamAudioChannelLayout5_1},
        {"surround71.mkv", 160, 120, kStreamPixelFormat8Bit420, StreamAudioSampleRate48000,
         StreamAudioChannelLayout7_1},
        {"hevc10.mkv", 320, 240, kStreamPixelFormat10Bit420, StreamAudioSampleRateNone, StreamAudioChannelLayoutUnset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        const auto metadata = VideoFileMetadata::Read(FileLocation{TS::MediaClipPath(c.clip), {}}, false, std::nullopt);
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->width, c.width);
        EXPECT_EQ(metadata->height, c.height);
        EXPECT_NEAR(metadata->frameRate, 25.0, 1e-9);
        EXPECT_EQ(metadata->pixelFormat, c.format);
        EXPECT_EQ(metadata->audioSampleRate, c.rate);
        EXPECT_EQ(metadata->audioChannelLayout, c.layout);
        EXPECT_FALSE(metadata->hardwareAccelerationAvailable);
    }
    // Started only now, so that the two messages can come from the failed read alone: one from
    // opening the media, one from the metadata reader itself.
    TS::LogTail log;
    EXPECT_FALSE(VideoFileMetadata::Read(FileLocation{"/nonexistent/clip.mp4", {}}, false, std::nullopt));
    EXPECT_TRUE(log.Contains("Could not open media at /nonexistent/clip.mp4"));
    EXPECT_TRUE(log.Contains("Failed to read file metadata"));
}

TEST(FFmpegVideoFileTest, KeptMetadataFileGoesToTheReceiver)
{
    std::vector<std::shared_ptr<FFmpegVideoFile>> received;
    // The receiver is static and refers to a local vector, so it must not stay set once this test
    // has ended.
    VideoFileMetadata::SetCachedFileReceiver([&](const auto& file) { received.push_back(file); });
    const std::string path = TS::MediaClipPath("h264_aac.mp4");
    ASSERT_TRUE(VideoFileMetadata::Read(FileLocation{path, {}}, false, std::nullopt));
    EXPECT_TRUE(received.empty());
    // The second argument asks for the opened file to be kept. It reaches the receiver before Read
    // returns, so the count can be checked without waiting.
    ASSERT_TRUE(VideoFileMetadata::Read(FileLocation{path, {}}, true, std::nullopt));
    VideoFileMetadata::SetCachedFileReceiver(nullptr);
    ASSERT_EQ(received.size(), 1u);
    // The file arrives still open, so the receiver can use it without opening the media again;
    // previews and fast seek are off in it.
    EXPECT_TRUE(received[0]->IsInitialized());
    EXPECT_EQ(received[0]->GetFileLocation().path, path);
    EXPECT_FALSE(received[0]->IsPreviewsEnabled());
    EXPECT_FALSE(received[0]->IsFastSeekEnabled());
}
