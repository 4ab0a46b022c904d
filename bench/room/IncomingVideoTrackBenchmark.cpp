// A remote stream's decoded frames on their way to the GUI: 2160p 10-bit 4:2:2 frames through
// IncomingVideoTrack::OnFrame to the frame callback, against a plain copy of the same planes into a
// new block of memory, which is the least the hand-over must do. "ratio" is OnFrame's time over the
// copy's (target: at most 1.3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "colour/VideoColorCharacteristics.h"
#include "room/stream/IncomingVideoTrack.h"
#include "rtc/video/I210Buffer.h"
#include "video/VideoFrameBuffer.h"

using namespace Halvoren;

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

RTC::VideoFrame MakeFrame()
{
    auto buffer = RTC::I210Buffer::Create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            buffer->MutableDataY()[y * buffer->StrideY() + x] = uint16_t((x + y) & 0x3FF);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth / 2; ++x) {
            buffer->MutableDataU()[y * buffer->StrideU() + x] = uint16_t((x * 3) & 0x3FF);
            buffer->MutableDataV()[y * buffer->StrideV() + x] = uint16_t((y * 5) & 0x3FF);
        }
    VideoColorCharacteristics colour;
    colour.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    colour.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    colour.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
    return RTC::VideoFrame::Builder().set_video_frame_buffer(buffer).set_color_space(colour.ToWebRTC()).build();
}

const RTC::VideoFrame& Frame()
{
    static const RTC::VideoFrame frame = MakeFrame();
    return frame;
}

// The callback keeps the newest buffer, as the GUI's queue does, so each is freed when the next comes.
struct Track {
    std::shared_ptr<VideoFrameBuffer> kept;
    Stream::IncomingVideoTrack track {nullptr, VideoCodec::VP9,
                                      [this](const std::shared_ptr<VideoFrameBuffer>& buffer) { kept = buffer; }};
};

// The same planes into one new block, kept until the next copy replaces it.
struct PlainCopy {
    std::unique_ptr<uint16_t[]> kept;
    void Run()
    {
        const auto* planes = Frame().video_frame_buffer()->GetI210();
        const size_t luma = size_t(kWidth) * kHeight;
        const size_t chroma = size_t(kWidth / 2) * kHeight;
        std::unique_ptr<uint16_t[]> block(new uint16_t[luma + 2 * chroma]);
        for (int y = 0; y < kHeight; ++y) {
            std::memcpy(block.get() + size_t(y) * kWidth, planes->DataY() + y * planes->StrideY(), kWidth * 2);
            std::memcpy(block.get() + luma + size_t(y) * (kWidth / 2), planes->DataU() + y * planes->StrideU(), kWidth);
            std::memcpy(block.get() + luma + chroma + size_t(y) * (kWidth / 2), planes->DataV() + y * planes->StrideV(),
                        kWidth);
        }
        kept = std::move(block);
    }
};

void OnFrame(benchmark::State& state)
{
    Track track;
    for (auto _ : state) {
        track.track.OnFrame(Frame());
        benchmark::DoNotOptimize(track.kept.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void CopyPlanes(benchmark::State& state)
{
    PlainCopy copy;
    for (auto _ : state) {
        copy.Run();
        benchmark::DoNotOptimize(copy.kept.get());
    }
    state.SetItemsProcessed(state.iterations());
}

// Both in turns on the same frame, so the ratio does not depend on the machine's load at the time.
void Ratio(benchmark::State& state)
{
    Track track;
    PlainCopy copy;
    using Clock = std::chrono::steady_clock;
    Clock::duration onFrame {}, plain {};
    for (auto _ : state) {
        const auto start = Clock::now();
        track.track.OnFrame(Frame());
        const auto middle = Clock::now();
        copy.Run();
        const auto end = Clock::now();
        onFrame += middle - start;
        plain += end - middle;
        benchmark::DoNotOptimize(track.kept.get());
        benchmark::DoNotOptimize(copy.kept.get());
    }
    state.counters["ratio"] = std::chrono::duration<double>(onFrame).count() / std::chrono::duration<double>(plain).count();
}

} // namespace

BENCHMARK(OnFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyPlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(Ratio)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
