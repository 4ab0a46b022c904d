// The run command's second instance joining the demo room: from its StartConnection (the log line the
// room writes when it returns) to the first reading of its window, from the X server, that shows the
// first instance's moving picture in a tile. The devservice and its Janus run in the tests' network
// namespace (a veth pair), both Halvoren programs on lavapipe under Xvfb, as in the two-instance test.
// The core's own figure, join to first decoded remote frame without a window, is RoomJoinBenchmark's
// first_remote_frame; the difference is what the GUI adds. Readings of the window come one after
// another with nothing between them, so the figure is late by at most one reading (read_ms).
// The stages, from the program's log: joined (the room's connection protocol finished: subscribed to
// the first instance and published its own camera), the live-room screen shown, the screen listing
// both streams, and the moving picture read from the window.
// Re-runs itself inside netns-run.sh, with-pulseaudio.sh and run-under-xvfb.sh.
#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "DevRun.h"
#include "MovingTiles.h"

namespace {

using namespace Halvoren::Test;
using Clock = std::chrono::steady_clock;

// The time of the last log line holding the text; the file's stamps are local time to the microsecond.
std::optional<QDateTime> LoggedAt(const QString& log, const QString& text)
{
    const qsizetype at = log.lastIndexOf(text);
    if (at < 0)
        return std::nullopt;
    const qsizetype lineStart = log.lastIndexOf(u'\n', at) + 1;
    const QString stamp = log.mid(lineStart, 23); // to the millisecond
    const QDateTime time = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return time.isValid() ? std::optional(time) : std::nullopt;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void SecondInstanceToRemotePicture(benchmark::State& state)
{
    QTemporaryDir data;
    DevServiceProgram service(data.path());
    if (!service.Start()) {
        state.SkipWithError("the devservice did not start");
        return;
    }
    std::set<quint64> windows;
    GuestInstance first(service, QStringLiteral("Guest 1"));
    if (!WaitFor([&] { return first.FindWindow(windows) != 0 && first.CountInLog("Live room screen lists 1 streams"); },
                 120000)) {
        state.SkipWithError("the first instance did not enter the room");
        return;
    }
    PlaceWindow(first.Window(), QPoint(0, 0));

    std::vector<double> fromStart, fromEntering, reads, toJoined, toScreen, toListed, toPicture;
    for (auto _ : state) {
        const int leftBefore = first.CountInLog("Live room screen lists 1 streams");
        GuestInstance second(service, QStringLiteral("Guest 2"));
        if (!WaitFor([&] { return second.FindWindow(windows) != 0; }, 120000)) {
            state.SkipWithError("the second instance showed no window");
            return;
        }
        PlaceWindow(second.Window(), QPoint(WindowOnScreen(first.Window()).right() + 20, 0));
        // Read again and again until a second tile moves: its first pictures replace the placeholder.
        QImage last = ReadWholeWindow(second.Window());
        double readTotal = 0;
        int readCount = 0;
        std::optional<QDateTime> seenAt;
        const bool seen = WaitFor(
            [&] {
                const auto before = Clock::now();
                QImage next = ReadWholeWindow(second.Window());
                readTotal += std::chrono::duration<double, std::milli>(Clock::now() - before).count();
                ++readCount;
                const bool two = second.Log().contains("Screen: live room") && MovingTiles(last, next) >= 2;
                last = std::move(next);
                if (two)
                    seenAt = QDateTime::currentDateTime();
                return two;
            },
            120000);
        const QString log = second.Log();
        const auto started = LoggedAt(log, "Successfully connected");
        const auto entering = LoggedAt(log, "Entering the room");
        const auto joined = LoggedAt(log, "Room connection protocol finished");
        const auto screen = LoggedAt(log, "Screen: live room");
        const auto listed = LoggedAt(log, "Live room screen lists 2 streams");
        if (!seen || !started || !entering || !joined || !screen || !listed) {
            state.SkipWithError("the second instance never showed the first's picture");
            return;
        }
        fromStart.push_back(double(started->msecsTo(*seenAt)));
        fromEntering.push_back(double(entering->msecsTo(*seenAt)));
        reads.push_back(readTotal / std::max(readCount, 1));
        toJoined.push_back(double(started->msecsTo(*joined)));
        toScreen.push_back(double(joined->msecsTo(*screen)));
        toListed.push_back(double(screen->msecsTo(*listed)));
        toPicture.push_back(double(listed->msecsTo(*seenAt)));
        state.SetIterationTime(fromStart.back() / 1000);

        second.Close();
        windows.erase(second.Window());
        WaitFor([&] { return first.CountInLog("Live room screen lists 1 streams") > leftBefore; }, 60000);
    }
    state.counters["start_connection_to_remote_picture_median_ms"] = Median(fromStart);
    state.counters["start_connection_to_remote_picture_max_ms"] =
        fromStart.empty() ? 0 : *std::max_element(fromStart.begin(), fromStart.end());
    state.counters["entering_to_remote_picture_median_ms"] = Median(fromEntering);
    state.counters["read_ms"] = Median(reads);
    state.counters["stage_start_connection_to_joined_median_ms"] = Median(toJoined);
    state.counters["stage_joined_to_screen_median_ms"] = Median(toScreen);
    state.counters["stage_screen_to_both_listed_median_ms"] = Median(toListed);
    state.counters["stage_listed_to_remote_picture_median_ms"] = Median(toPicture);
    first.Close();
}
BENCHMARK(SecondInstanceToRemotePicture)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("HALVOREN_BENCH_NETNS")) {
        qputenv("HALVOREN_BENCH_NETNS", "1");
        qputenv("HALVOREN_NETNS_VETH", "1");
        std::vector<char*> arguments{const_cast<char*>(HALVOREN_SUPPORT "/netns-run.sh"),
                                     const_cast<char*>(HALVOREN_SUPPORT "/with-pulseaudio.sh"),
                                     const_cast<char*>(HALVOREN_SUPPORT "/run-under-xvfb.sh"),
                                     const_cast<char*>("--screen"), const_cast<char*>("2600x800"),
                                     const_cast<char*>("--openbox"), argv[0]};
        for (int i = 1; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        execv(arguments[0], arguments.data());
        std::perror("netns-run.sh");
        return 1;
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
