#pragma once

// The process's resident memory, now and at its peak, for benchmarks that check that repeated sessions
// give their memory back. Run them with MALLOC_ARENA_MAX=2: glibc otherwise gives every thread that
// ever allocated an arena of its own, and those arenas' free pages count as resident.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace Halvoren::Bench {

struct ResidentMemory {
    double currentMb = 0;
    double peakMb = 0;
    // What malloc has handed out and not had back: flat while the resident size grows means the
    // allocator keeps freed pages, not that the program keeps objects.
    double allocatedMb = 0;
};

inline ResidentMemory ReadResidentMemory()
{
    ResidentMemory memory;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Values are in kB: "VmRSS:	  123456 kB".
        const auto value = [&] { return std::stod(line.substr(line.find(':') + 1)) / 1024.0; };
        if (line.rfind("VmRSS:", 0) == 0)
            memory.currentMb = value();
        else if (line.rfind("VmHWM:", 0) == 0)
            memory.peakMb = value();
    }
    const struct mallinfo2 info = mallinfo2();
    memory.allocatedMb = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    return memory;
}

// Resident memory after each of a series of sessions: printed as a curve, and reported as the memory
// after the first few sessions (which fill caches and pools once), after the last, and the growth per
// session in between (a least-squares slope, so one late page-in does not decide it).
class ResidentMemoryCurve {
public:
    explicit ResidentMemoryCurve(size_t settling) : settling_(settling) {}

    void Sample() { samples_.push_back(ReadResidentMemory()); }

    void Report(benchmark::State& state, const char* name) const
    {
        std::fprintf(stderr, "%s, MB after each session (resident/peak resident/allocated):", name);
        for (const auto& sample : samples_)
            std::fprintf(stderr, " %.0f/%.0f/%.0f", sample.currentMb, sample.peakMb, sample.allocatedMb);
        std::fprintf(stderr, "\n");
        if (samples_.empty())
            return;
        const size_t first = std::min(settling_, samples_.size() - 1);
        state.counters["sessions"] = double(samples_.size());
        state.counters["rss_settled_mb"] = samples_[first].currentMb;
        state.counters["rss_last_mb"] = samples_.back().currentMb;
        state.counters["peak_rss_settled_mb"] = samples_[first].peakMb;
        state.counters["peak_rss_last_mb"] = samples_.back().peakMb;
        state.counters["allocated_last_mb"] = samples_.back().allocatedMb;
        state.counters["rss_growth_kb_per_session"] = Slope(first, &ResidentMemory::currentMb) * 1024.0;
        state.counters["allocated_growth_kb_per_session"] = Slope(first, &ResidentMemory::allocatedMb) * 1024.0;
    }

private:
    double Slope(size_t first, double ResidentMemory::*figure) const
    {
        const double n = double(samples_.size() - first);
        if (n < 2)
            return 0;
        double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
        for (size_t i = first; i < samples_.size(); ++i) {
            const double x = double(i), y = samples_[i].*figure;
            sumX += x;
            sumY += y;
            sumXY += x * y;
            sumXX += x * x;
        }
        return (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    }

    size_t settling_;
    std::vector<ResidentMemory> samples_;
};

} // namespace Halvoren::Bench
