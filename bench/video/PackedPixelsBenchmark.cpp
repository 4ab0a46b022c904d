// Card pixel packing on 2160p frames: v210 to I210 and r210 to planar 10-bit RGB, and back, by our
// kernels on one thread and on the shared pool, beside FFmpeg's v210 and r210 decoders and encoders
// (one thread each) on the same frames.

#include "threading/ThreadPool.h"
#include "video/PackedPixels.h"
#include "video/VideoFrameTransformer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace Halvoren;
using namespace Halvoren::PackedPixels;

namespace {

// Measures packing and unpacking of whole frames, with matching FFmpeg runs for comparison. Planes
// makes the planar picture and Packed turns it into card bytes, so our unpackers and FFmpeg's
// decoders start from identical input. The registrations at the end choose the format through Kind
// and, for our kernels, whether a pool is used. Setup stays outside the timed loops, and buffers
// are reused between iterations, so the figures leave out generating the pictures.
constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

enum class Kind { kV210, kR210 };

struct Planes {
    explicit Planes(Kind kind)
    {
        // v210 carries 4:2:2, so its chroma planes are 1920 samples wide; the RGB planes are all
        // 3840.
        const int chroma = kind == Kind::kV210 ? kWidth / 2 : kWidth;
        strides = {kWidth, chroma, chroma};
        // A fixed seed gives every benchmark the same picture. The values 4 to 1019 leave out the
        // codes at both ends of the 10-bit range that serial digital video reserves for timing.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> value(4, 1019);
        for (int p = 0; p < 3; ++p) {
            data[p].resize(size_t(strides[p]) * kHeight);
            for (auto& sample : data[p])
                sample = uint16_t(value(random));
        }
    }
    // Both views only point into the vectors, so they are valid while this object lives and its
    // planes are not resized.
    Planes16 Target() { return {{data[0].data(), data[1].data(), data[2].data()}, strides}; }
    ConstPlanes16 Source() const { return {{data[0].data(), data[1].data(), data[2].data()}, strides}; }

    std::array<std::vector<uint16_t>, 3> data;
    std::array<int, 3> strides{};
};

// v210 puts six pixels in 16 bytes, so 3840 pixels need 10240 bytes; r210 uses four bytes per
// pixel, or 15360.
size_t RowBytes(Kind kind)
{
    return kind == Kind::kV210 ? V210RowBytes(kWidth) : RGB10RowBytes(kWidth);
}

// Packs without a pool, as this is only setup. It relies on our own packers, so a change to them
// also changes what the unpacking and FFmpeg decoding runs are fed.
std::vector<uint8_t> Packed(Kind kind)
{
    const Planes planes(kind);
    std::vector<uint8_t> bytes(RowBytes(kind) * kHeight);
    if (kind == Kind::kV210)
        PackV210(planes.Source(), bytes.data(), RowBytes(kind), kWidth, kHeight, nullptr);
    else
        PackRGB10(RGB10Layout::kR210, planes.Source(), bytes.data(), RowBytes(kind), kWidth, kHeight, nullptr);
    return bytes;
}

// Null stands for running on the calling thread. The pool has to be created before the static is
// first initialised; the static then holds a reference until the process ends, which keeps the
// returned raw pointer valid.
ThreadPool* Pool(bool pooled)
{
    if (!pooled)
        return nullptr;
    VideoFrameTransformer::CreateThreadPool();
    static const auto pool = VideoFrameTransformer::GetThreadPool();
    return pool.get();
}

void SetCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    // kIsRate divides the frame count by the measured time, which is wall time for the benchmarks
    // registered with UseRealTime and CPU time for the others.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Unpack(benchmark::State& state, Kind kind, bool pooled)
{
    const auto bytes = Packed(kind);
    Planes planes(kind);
    ThreadPool* pool = Pool(pooled);
    for (auto _ : state) {
        const bool done = kind == Kind::kV210
                              ? UnpackV210(bytes.data(), RowBytes(kind), kWidth, kHeight, planes.Target(), pool)
                              : UnpackRGB10(RGB10Layout::kR210, bytes.data(), RowBytes(kind), kWidth, kHeight,
                                            planes.Target(), pool);
        if (!done)
            state.SkipWithError("unpacking failed");
        // Makes the output count as used, so the compiler cannot drop the work.
        benchmark::DoNotOptimize(planes.data[0].data());
    }
    SetCounters(state);
}

void Pack(benchmark::State& state, Kind kind, bool pooled)
{
    const Planes planes(kind);
    std::vector<uint8_t> bytes(RowBytes(kind) * kHeight);
    ThreadPool* pool = Pool(pooled);
    for (auto _ : state) {
        const bool done = kind == Kind::kV210
                              ? PackV210(planes.Source(), bytes.data(), RowBytes(kind), kWidth, kHeight, pool)
                              : PackRGB10(RGB10Layout::kR210, planes.Source(), bytes.data(), RowBytes(kind), kWidth,
                                          kHeight, pool);
        if (!done)
            state.SkipWithError("packing failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    SetCounters(state);
}

// FFmpeg's free functions take the address of a pointer and set it to null. Here and in the two
// deleters below, that is the by-value parameter, not the pointer inside the unique_ptr.
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Returns null if this FFmpeg has no such codec or it will not open; the callers then skip the
// benchmark. The unique_ptr frees the context when opening fails.
std::unique_ptr<AVCodecContext, CodecDeleter> OpenCodec(Kind kind, bool encoder)
{
    const AVCodecID id = kind == Kind::kV210 ? AV_CODEC_ID_V210 : AV_CODEC_ID_R210;
    const AVCodec* codec = encoder ? avcodec_find_encoder(id) : avcodec_find_decoder(id);
    if (!codec)
        return nullptr;
    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(codec));
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = kind == Kind::kV210 ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_GBRP10LE;
    // Encoders refuse to open without a time base; the value has no bearing on the speed measured.
    context->time_base = {1, 25};
    // One thread, to compare with our one-thread runs.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) != 0)
        return nullptr;
    return context;
}

void FFmpegDecode(benchmark::State& state, Kind kind)
{
    auto decoder = OpenCodec(kind, false);
    if (!decoder) {
        state.SkipWithError("no FFmpeg decoder");
        return;
    }
    const auto bytes = Packed(kind);
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    // Allocates a reference-counted buffer with the zeroed padding that decoders may read past the
    // end of the data, which the plain vector lacks.
    av_new_packet(packet.get(), int(bytes.size()));
    std::memcpy(packet->data, bytes.data(), bytes.size());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    for (auto _ : state) {
        // The same packet is sent every time. Both formats code each picture on its own, so one
        // packet gives one frame without draining.
        if (avcodec_send_packet(decoder.get(), packet.get()) != 0 ||
            avcodec_receive_frame(decoder.get(), frame.get()) != 0) {
            state.SkipWithError("FFmpeg decoding failed");
            break;
        }
        benchmark::DoNotOptimize(frame->data[0]);
        av_frame_unref(frame.get());
    }
    SetCounters(state);
}

void FFmpegEncode(benchmark::State& state, Kind kind)
{
    auto encoder = OpenCodec(kind, true);
    if (!encoder) {
        state.SkipWithError("no FFmpeg encoder");
        return;
    }
    const Planes planes(kind);
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    // Format and size must be set before av_frame_get_buffer, which works out the plane sizes from
    // them.
    frame->format = encoder->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame.get(), 0);
    // Copied row by row because FFmpeg may pad its lines. Samples are two bytes, so a full-width
    // row is 7680 bytes and a v210 chroma row 3840.
    for (int p = 0; p < 3; ++p) {
        // r210's planes are G, B, R in FFmpeg; the picture content does not matter for speed.
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(frame->data[p] + size_t(y) * frame->linesize[p],
                        planes.data[p].data() + size_t(y) * planes.strides[p], planes.strides[p] * 2);
    }
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    for (auto _ : state) {
        if (avcodec_send_frame(encoder.get(), frame.get()) != 0 ||
            avcodec_receive_packet(encoder.get(), packet.get()) != 0) {
            state.SkipWithError("FFmpeg encoding failed");
            break;
        }
        benchmark::DoNotOptimize(packet->data);
        // Drops the packet's data before the next round, inside the timed loop just as the
        // decoder's frame is.
        av_packet_unref(packet.get());
    }
    SetCounters(state);
}

} // namespace

BENCHMARK_CAPTURE(Unpack, v210_to_I210_one_thread, Kind::kV210, false)->Unit(benchmark::kMillisecond);
// Pool runs use wall time, because the default CPU time covers the benchmark's own thread and
// would miss the work done by the pool's workers.
BENCHMARK_CAPTURE(Unpack, v210_to_I210_pool, Kind::kV210, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FFmpegDecode, v210_to_I210_ffmpeg, Kind::kV210)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Unpack, r210_to_RGB10_one_thread, Kind::kR210, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Unpack, r210_to_RGB10_pool, Kind::kR210, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FFmpegDecode, r210_to_RGB10_ffmpeg, Kind::kR210)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pack, I210_to_v210_one_thread, Kind::kV210, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pack, I210_to_v210_pool, Kind::kV210, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FFmpegEncode, I210_to_v210_ffmpeg, Kind::kV210)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pack, RGB10_to_r210_one_thread, Kind::kR210, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pack, RGB10_to_r210_pool, Kind::kR210, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FFmpegEncode, RGB10_to_r210_ffmpeg, Kind::kR210)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
