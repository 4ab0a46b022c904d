// Editor input on 2160p V210 frames written by the plug-in process: our channel receive and unpacking
// to I210 (one thread, then the shared pool) against a plain copy of the payload plus FFmpeg's v210
// decoder on the same frames. Target: ours within 1.25x of the copy plus FFmpeg. Each frame is
// published by the other process outside the timed part; the figures and their ratios are printed
// at the end.

#include <QCoreApplication>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "capture/editor/OVLSource.h"
#include "capture/editor/OVLUtils.h"
#include "support/EditorPluginProcess.h"
#include "video/PackedPixels.h"
#include "video/VideoFrameTransformer.h"

using namespace Halvoren;

namespace {

// Plugin::Publish writes the same size as text in its command, so a change here must be made there
// too.
constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// The process ID keeps two benchmark runs at the same time on separate channels. Plug-in and
// source must use the same string to meet.
const std::string& SourceId()
{
    static const std::string id = "OVL-Bench-" + std::to_string(getpid());
    return id;
}

// Mean microseconds a frame of each run, for the ratios printed at the end.
std::map<std::string, double> figures;

struct Plugin {
    Plugin()
    {
        plugin.Send("open " + SourceId() + " video 104857600");
    }
    ~Plugin()
    {
        plugin.Send("unlink");
    }
    // A new stamp for each frame, starting at 1, while the last argument cycles through 0 to 96. A
    // failed publish is only printed; the receive that follows decides whether the run goes on.
    void Publish()
    {
        ++stamp;
        if (plugin.Send("video " + std::to_string(stamp) + " V210 3840 2160 " + std::to_string(rowBytes) + " " +
                        std::to_string(stamp % 97)) != "ok")
            std::fprintf(stderr, "the plug-in process did not publish\n");
    }

    Test::EditorPluginProcess plugin;
    int64_t stamp = 0;
    // V210 packs 48 pixels into 128 bytes, so a row of 3840 pixels takes 10240 bytes and a whole
    // frame about 22 MB.
    const int rowBytes = int(PackedPixels::V210RowBytes(kWidth));
};

// Runs one benchmark: a frame is published untimed, then the receive and body are timed together.
// body returns false to stop the run with an error.
template <typename Body>
void Run(benchmark::State& state, const std::string& name, Body body)
{
    // The plug-in comes first so the channel is opened before the source is made; in reverse
    // order, the source is gone before the plug-in unlinks.
    Plugin plugin;
    OVLSource source(SourceId(), kOVLSourceTest);
    std::vector<unsigned char> buffer(size_t(plugin.rowBytes) * kHeight);
    double total = 0;
    for (auto _ : state) {
        // Pausing keeps the publishing out of the library's figures. The clock below measures the
        // same stretch separately, for the ratios printed by main().
        state.PauseTiming();
        plugin.Publish();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (source.ReceiveVideo(buffer.data(), buffer.size(), 0) != 0) {
            state.SkipWithError("no frame received");
            break;
        }
        // The source supplies the metadata; the data pointer is turned to our buffer, which holds
        // the payload just received.
        auto frame = source.GetCurrentVideoFrame();
        frame.data = buffer.data();
        if (!body(frame)) {
            state.SkipWithError("conversion failed");
            break;
        }
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    // The library may call a benchmark several times with growing iteration counts. Assigning, not
    // adding, leaves the mean of the last call.
    if (state.iterations() > 0)
        figures[name] = total / double(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CopyAndFFmpegV210(benchmark::State& state)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_V210);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // Raw V210 data carries no dimensions, so the decoder must be told them before it is opened.
    context->width = kWidth;
    context->height = kHeight;
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        state.SkipWithError("no v210 decoder");
        return;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* decoded = av_frame_alloc();
    Run(state, "copy + FFmpeg", [&](const TessalineSync::VideoFrame& frame) {
        // The plain copy: the payload into a packet of its own.
        const size_t bytes = size_t(frame.metadata.rowBytes) * frame.metadata.height;
        // Allocates the payload together with the padding FFmpeg's decoders may read past its end.
        // This allocation is timed as part of the copy.
        if (av_new_packet(packet, int(bytes)) < 0)
            return false;
        std::memcpy(packet->data, frame.data, bytes);
        const bool done = avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, decoded) == 0;
        // Drops the buffers but keeps the two structs for the next pass; without this each pass
        // would hold on to another frame.
        av_packet_unref(packet);
        benchmark::DoNotOptimize(decoded->data[0]);
        av_frame_unref(decoded);
        return done;
    });
    av_frame_free(&decoded);
    av_packet_free(&packet);
    avcodec_free_context(&context);
}

void Ours(benchmark::State& state, const std::string& name)
{
    Run(state, name, [](const TessalineSync::VideoFrame& frame) {
        const auto converted = OVLUtils::ConvertOVLVideoFrameToPlanar(frame);
        benchmark::DoNotOptimize(converted.get());
        return converted != nullptr;
    });
}

void BM_ChannelAndUnpackOneThread(benchmark::State& state)
{
    // Each of the two benchmarks sets the pool's state itself, so neither depends on the order or
    // on a filter.
    VideoFrameTransformer::DestroyThreadPool();
    Ours(state, "ours, one thread");
}

void BM_ChannelAndUnpackPool(benchmark::State& state)
{
    VideoFrameTransformer::CreateThreadPool();
    Ours(state, "ours, pool");
}

BENCHMARK(BM_CopyAndFFmpegV210)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelAndUnpackOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelAndUnpackPool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Without the baseline there is nothing to divide by, so no figures are printed. Otherwise the
    // baseline is listed too, as 1.00x; 5000 us against its 4000 us would show 1.25x, just within
    // the target.
    const auto baseline = figures.find("copy + FFmpeg");
    if (baseline == figures.end())
        return 0;
    for (const auto& [name, micros] : figures)
        std::printf("%-16s %8.0f us a frame, %.2fx of copy + FFmpeg (target: at most 1.25x)\n", name.c_str(), micros,
                    micros / baseline->second);
    return 0;
}
