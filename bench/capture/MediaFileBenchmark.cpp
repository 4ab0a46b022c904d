// Playing a generated 1080p60 H.264 clip into 720p I420, as the media-file capture's decode thread
// does it: reading, decoding and scaling through FFmpegVideoFile, against a plain libavcodec decode
// with sws_scale on the same file and the same decoder threading. Frames per second of wall time in
// items_per_second (the decoders run on their own threads); the ratio of the two is printed after
// the run against its target.
#include "capture/file/FFmpegVideoFile.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "video/VideoFrameTransformer.h"
#include "video/VideoUtils.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <map>

using namespace Halvoren;

namespace {

constexpr int kTargetWidth = 1280;
constexpr int kTargetHeight = 720;
// Compared with wall time per pass, ours divided by the plain decode's, so lower is better: 2.4 s
// against 2.0 s gives 1.2 and misses, 2.2 s gives 1.1 and passes.
constexpr double kTargetRatio = 1.15;
constexpr const char* kOurs = "FFmpegVideoFile";
constexpr const char* kPlain = "PlainDecodeSwsScale";

// The first call runs the ffmpeg program and later calls return the stored path, so both
// benchmarks read the same file. A failed generation is stored too, as an empty path: it is not
// tried again, and each benchmark then reports that the clip did not open.
const std::string& ClipPath()
{
    // Static because the folder and the clip in it are deleted with this object, which must
    // outlast every benchmark.
    static QTemporaryDir folder;
    static const std::string path = [] {
        const QString file = folder.filePath("clip1080p60.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                "testsrc2=size=1920x1080:rate=60:duration=4", "-c:v", "libx264", "-preset", "veryfast",
                                "-g", "60", "-pix_fmt", "yuv420p", file});
        // The limit is in milliseconds, five minutes; the wait also returns false when ffmpeg
        // could not be started.
        if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
            return std::string();
        return file.toStdString();
    }();
    return path;
}

// One iteration is a whole pass over the clip, 4 s at 60 fps or 240 frames. Making the clip and
// opening it happen before the loop, outside the measured time.
void BM_FFmpegVideoFile(benchmark::State& state)
{
    VideoFrameTransformer::CreateThreadPool();
    FFmpegVideoFile file(FileLocation{ClipPath(), {}}, false, false, false, std::nullopt);
    if (!file.IsInitialized()) {
        state.SkipWithError("the clip did not open");
        return;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t frames = 0;
    const auto scale = [&] {
        const VideoColorCharacteristics source = VideoUtils::GetFrameColorCharacteristics(frame);
        // The target differs from the source in its range alone, so the other colour
        // characteristics stay as the frame has them.
        VideoColorCharacteristics target = source;
        target.videoRange = VideoRange::Limited;
        auto buffer = file.ScaleFrame(frame, source, target, kTargetWidth, kTargetHeight, kStreamPixelFormat8Bit420,
                                      false, "FileCapture");
        benchmark::DoNotOptimize(buffer);
        ++frames;
    };
    for (auto _ : state) {
        // The pass before left the file at its end and the decoder drained, so both are reset
        // before reading again.
        file.Seek(0, false);
        file.FlushBuffers();
        while (file.ReadEncodedFrame(packet) >= 0) {
            if (packet->stream_index == file.GetVideoStreamIndex() && file.SendEncodedVideoPacket(packet) >= 0) {
                // A packet need not give exactly one frame, so frames are taken until none is
                // ready.
                while (file.ReceiveDecodedVideoFrame(frame) == 0)
                    scale();
            }
            av_packet_unref(packet);
        }
        // The null packet marks the end of the stream and brings out the frames the decoder still
        // holds; without it a pass would leave out the clip's last frames.
        file.SendEncodedVideoPacket(nullptr);
        while (file.ReceiveDecodedVideoFrame(frame) == 0)
            scale();
    }
    // The sum over all passes: 5 passes of 240 frames make 1200 items.
    state.SetItemsProcessed(frames);
    av_frame_free(&frame);
    av_packet_free(&packet);
}

void BM_PlainDecodeSwsScale(benchmark::State& state)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, ClipPath().c_str(), nullptr, nullptr) < 0
        || avformat_find_stream_info(format, nullptr) < 0) {
        state.SkipWithError("the clip did not open");
        return;
    }
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    // Brings over the size, pixel format and codec headers from the container; the decoder needs
    // them at opening and the scaler below reads them from the context.
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    // The threading FFmpegVideoFile gives its decoder.
    context->thread_type = FF_THREAD_FRAME;
    context->thread_count = 16;
    avcodec_open2(context, decoder, nullptr);
    SwsContext* sws = sws_getContext(context->width, context->height, context->pix_fmt, kTargetWidth, kTargetHeight,
                                     AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    uint8_t* planes[4];
    int strides[4];
    // One allocation holds all three planes and starts at planes[0], so freeing that pointer
    // releases everything. Each frame overwrites the one before.
    av_image_alloc(planes, strides, kTargetWidth, kTargetHeight, AV_PIX_FMT_YUV420P, 64);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t frames = 0;
    const auto scale = [&] {
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
        benchmark::DoNotOptimize(planes[0]);
        ++frames;
    };
    for (auto _ : state) {
        // With 0 as both target and upper bound, the seek may land at or before timestamp 0 but
        // not after it.
        avformat_seek_file(format, index, INT64_MIN, 0, 0, AVSEEK_FLAG_BACKWARD);
        // Once drained, a libavcodec decoder refuses packets until it is flushed, so without this
        // every pass after the first would decode nothing.
        avcodec_flush_buffers(context);
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) {
                while (avcodec_receive_frame(context, frame) == 0)
                    scale();
            }
            av_packet_unref(packet);
        }
        // Frame threading holds back up to one frame per extra thread, here 15, which come out
        // only after this.
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) == 0)
            scale();
    }
    state.SetItemsProcessed(frames);
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_freep(&planes[0]);
    sws_freeContext(sws);
    avcodec_free_context(&context);
    avformat_close_input(&format);
}

// The minimum time and the real-time setting become part of the reported name, which main looks up
// literally: changing either here means changing the lookup keys too.
BENCHMARK(BM_FFmpegVideoFile)->Name(kOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_PlainDecodeSwsScale)->Name(kPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// Keeps each benchmark's wall time per pass for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The accumulated time is in seconds whatever unit is displayed: 12 s over 5 passes is stored
    // as 2.4. Failed runs and aggregates such as means are left out, and the base class still
    // prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0)
                timePerPass[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> timePerPass;
};

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.timePerPass.find(std::string(kOurs) + "/min_time:5.000/real_time");
    const auto plain = reporter.timePerPass.find(std::string(kPlain) + "/min_time:5.000/real_time");
    // Either entry is missing when its benchmark was filtered out or failed; the times that were
    // collected are then printed without a ratio.
    if (ours != reporter.timePerPass.end() && plain != reporter.timePerPass.end()) {
        const double ratio = ours->second / plain->second;
        std::printf("\n%s against %s: %.3fx (target within %.2fx)%s\n", kOurs, kPlain, ratio, kTargetRatio,
                    ratio > kTargetRatio ? "  MISSES THE TARGET" : "");
    } else {
        for (const auto& [name, time] : reporter.timePerPass)
            std::printf("%s: %.4f s per pass\n", name.c_str(), time);
    }
    return 0;
}
