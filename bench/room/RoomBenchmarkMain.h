#pragma once

// The main of a room benchmark: inside the tests' network namespace, with a home folder of its own and
// only errors logged, the registered benchmarks run under a Qt application.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <benchmark/benchmark.h>

#include "InTestNamespace.h"
#include "log/Logger.h"
#include "platform/DataLocation.h"

namespace Halvoren::Bench {

inline int RunRoomBenchmarks(int argc, char** argv)
{
    if (ReExecInTestNamespace(argc, argv) != 0)
        return 1;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    DataLocation::Get();
    // HALVOREN_BENCH_LOG set: the log at Info (at Debug when it says "debug"), kept after the run.
    const bool keepLog = qEnvironmentVariableIsSet("HALVOREN_BENCH_LOG");
    Logger::SetFileLogLevel(keepLog ? (qgetenv("HALVOREN_BENCH_LOG") == "debug" ? Logger::Debug : Logger::Info) : Logger::Error);
    if (keepLog) {
        home.setAutoRemove(false);
        std::fprintf(stderr, "log: %s\n", Logger::GetLogFilePath().c_str());
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace Halvoren::Bench
