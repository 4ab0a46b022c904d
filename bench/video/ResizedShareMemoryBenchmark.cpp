// A window share being resized for a minute: its frames change size every second (30 frames a size,
// three in flight, each written whole as a capture fills it). Resident memory must stay flat: the
// free blocks kept for reuse are bounded in bytes, so the sizes the share left are given back.
// Run with MALLOC_ARENA_MAX=2 (see ResidentMemory.h).
#include "video/VideoFrameBuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <memory>

#include "ResidentMemory.h"

using namespace Halvoren;

namespace {

void BM_ResizedWindowShare(benchmark::State& state)
{
    constexpr int kSeconds = 60;
    constexpr int kFramesPerSecond = 30;
    constexpr size_t kInFlight = 3;
    for (auto _ : state) {
        Bench::ResidentMemoryCurve curve(5);
        std::deque<std::unique_ptr<YUV16FrameBuffer>> inFlight;
        for (int second = 0; second < kSeconds; ++second) {
            // A window dragged wider and taller by a few pixels every second, 2160p at its largest.
            const int width = 2560 + 20 * second;
            const int height = 1440 + 11 * second;
            for (int frame = 0; frame < kFramesPerSecond; ++frame) {
                auto buffer = std::make_unique<YUV16FrameBuffer>(width, height, ChromaSubsampling::Subsampling422);
                buffer->AllocateBuffers();
                buffer->SetBlackFrame();
                inFlight.push_back(std::move(buffer));
                if (inFlight.size() > kInFlight)
                    inFlight.pop_front();
            }
            curve.Sample();
        }
        inFlight.clear();
        curve.Report(state, "resized window share");
        state.counters["kept_mb"] = double(VideoFrameBuffer::PooledBlockBytes()) / (1024.0 * 1024.0);
    }
}

} // namespace

BENCHMARK(BM_ResizedWindowShare)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
