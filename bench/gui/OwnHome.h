#pragma once

#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace Halvoren::Bench {

// Runs the program's benchmarks with HOME a new folder of their own, removed afterwards: the data
// folder, the QML disk cache and the profile start empty, and nobody is signed in.
inline void RunBenchmarksInOwnHome(int& argc, char** argv, const char* name)
{
    const QString home = QDir::tempPath() + QStringLiteral("/%1-%2").arg(QString::fromLatin1(name)).arg(getpid());
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(home).removeRecursively();
}

} // namespace Halvoren::Bench
