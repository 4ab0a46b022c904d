// LOG to the log file against the plain fprintf + fflush it stands on, in the same run and the
// same folder. Target: LOG within 1.5x of the plain loop.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "log/Logger.h"
#include "platform/DataLocation.h"

namespace {

void BM_LogToFile(benchmark::State& state)
{
    Halvoren::Logger::GetLogFilePath();
    int i = 0;
    for (auto _ : state)
        LOG(Halvoren::Logger::Info, "Benchmark", "frame %d of stream %s took %.2f ms", ++i, "camera-1", 4.25);
}
BENCHMARK(BM_LogToFile);

void BM_PlainFprintfFlush(benchmark::State& state)
{
    const std::string path = Halvoren::Logger::GetLogsDir() + "plain.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    int i = 0;
    for (auto _ : state) {
        std::fprintf(file, "%s\n", "2026-01-01T00:00:00.000000 INFO   : [Benchmark] frame");
        std::fprintf(file, "frame %d of stream %s took %.2f ms\n", ++i, "camera-1", 4.25);
        std::fflush(file);
    }
    std::fclose(file);
}
BENCHMARK(BM_PlainFprintfFlush);

void BM_LogBelowThreshold(benchmark::State& state)
{
    for (auto _ : state)
        LOG(Halvoren::Logger::Verbose, "Benchmark", "dropped %d", 1);
}
BENCHMARK(BM_LogBelowThreshold);

} // namespace

int main(int argc, char** argv)
{
    // Keep the benchmark's log files out of the user's data directory.
    std::string home = (std::filesystem::temp_directory_path() / "halvoren-bench-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 1;
    setenv("HOME", home.c_str(), 1);
    Halvoren::DataLocation::Get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
