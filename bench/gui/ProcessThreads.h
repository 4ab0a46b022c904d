#pragma once

// CPU time of another process and of each of its threads, from /proc, for benchmarks that measure a
// program's windows from outside.
#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

#include <map>

namespace Halvoren::Bench {

// User and system time of /proc/<path>/stat so far, in seconds (0 when it cannot be read).
inline double StatCpuSeconds(const QString& statPath)
{
    QFile file(statPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

inline double ProcessCpuSeconds(pid_t pid)
{
    return StatCpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
}

struct ThreadTime {
    QByteArray name; // the thread's comm
    double seconds = 0;
};

// Every thread of the process now, by thread ID.
inline std::map<pid_t, ThreadTime> ProcessThreadTimes(pid_t pid)
{
    std::map<pid_t, ThreadTime> threads;
    const QString taskDir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(taskDir + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        ThreadTime time;
        time.name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
        time.seconds = StatCpuSeconds(taskDir + QLatin1Char('/') + tid + QStringLiteral("/stat"));
        threads[pid_t(tid.toInt())] = time;
    }
    return threads;
}

// What each thread spent between two readings, threads that ended between them left out; threads
// that started after the first reading count from zero.
inline std::map<pid_t, ThreadTime> ThreadTimesBetween(const std::map<pid_t, ThreadTime>& before,
                                                      const std::map<pid_t, ThreadTime>& after)
{
    std::map<pid_t, ThreadTime> spent;
    for (const auto& [tid, time] : after) {
        const auto earlier = before.find(tid);
        spent[tid] = {time.name, time.seconds - (earlier == before.end() ? 0 : earlier->second.seconds)};
    }
    return spent;
}

} // namespace Halvoren::Bench
