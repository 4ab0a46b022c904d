// The run command's second instance joining the demo room: from its StartConnection (the log line the
// room writes when it returns) to the first reading of its window, from the X server, that shows the
// first instance's moving picture on the stage (the second instance's window stages the first's picture,
// the widest; its own camera's tile in the strip above is timed apart, own_picture, as it starts only
// once the instance publishes). The devservice and its Janus run in the tests' network namespace (a
// veth pair), both Halvoren programs on lavapipe under Xvfb, as in the two-instance test.
// The floor, CoreFreshProcessToRemoteFrame, is the core's own first join in a fresh process under the
// same conditions, to its first decoded remote frame; the difference is what the GUI adds (the core's
// warm-process figure is RoomJoinBenchmark's first_remote_frame). Readings of the window come one after
// another with nothing between them from the window's own word that it drew the first remote frame, so
// the figure is late by at most one reading (read_ms).
// The stages, from the program's log: joined (the room's connection protocol finished: subscribed to
// the first instance and published its own camera), the live-room screen shown, the screen listing
// both streams, and the moving picture read from the window; and from StartConnection, the screen
// made, the entry fade started, the process's first decoded remote frame, and the first remote frame
// converted and drawn into the window (under the fade, which the picture read follows).
// Re-runs itself inside netns-run.sh, with-pulseaudio.sh and run-under-xvfb.sh.
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DevRun.h"
#include "MovingTiles.h"
#include "RoomNamespace.h"

namespace {

using namespace Halvoren::Test;
using Clock = std::chrono::steady_clock;

// The time of the last log line holding the text, or with after, of the first such line after the last
// line holding after; the file's stamps are local time to the microsecond.
std::optional<QDateTime> LoggedAt(const QString& log, const QString& text, const QString& after = {})
{
    const qsizetype from = after.isEmpty() ? 0 : log.lastIndexOf(after);
    const qsizetype at = after.isEmpty() ? log.lastIndexOf(text) : from < 0 ? -1 : log.indexOf(text, from);
    if (at < 0)
        return std::nullopt;
    const qsizetype lineStart = log.lastIndexOf(u'\n', at) + 1;
    const QString stamp = log.mid(lineStart, 23); // to the millisecond
    const QDateTime time = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return time.isValid() ? std::optional(time) : std::nullopt;
}

// With HALVOREN_BENCH_LOG_DIR set, each second instance's log is kept there (second-N.log) to be read
// stage by stage afterwards, and the first instance's (first.log) when an iteration fails.
void KeepLog(const QString& log, const QString& name)
{
    const QString folder = qEnvironmentVariable("HALVOREN_BENCH_LOG_DIR");
    if (folder.isEmpty())
        return;
    QFile file(folder + u'/' + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(log.toUtf8());
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The devservice with its Janus, and a first instance in the demo room with its window on the left.
struct DemoRoomWithFirst {
    QTemporaryDir data;
    DevServiceProgram service {data.path()};
    std::unique_ptr<GuestInstance> first;

    // Empty once the first instance lists its own stream and its window is found, else what did not happen.
    std::string Start()
    {
        if (!service.Start())
            return "the devservice did not start";
        first = std::make_unique<GuestInstance>(service, QStringLiteral("Guest 1"));
        // The room first, from the program's own log; then its window, which is told apart by its title
        // (a benchmark built before the program's version changed looks for another title).
        if (!WaitFor([&] { return first->CountInLog("Live room screen lists 1 streams") > 0; }, 120000)) {
            KeepLog(first->Log(), QStringLiteral("first.log"));
            return "the first instance did not enter the room";
        }
        if (!WaitFor([&] { return first->FindWindow() != 0; }, 30000))
            return "the first instance is in the room, but no window titled \"" + kWindowTitle.toStdString() +
                   "\" of its session was found";
        PlaceWindow(first->Window(), QPoint(0, 0));
        return {};
    }
    // After a newcomer left: the first instance lists its own stream alone again.
    void AwaitAlone(int leftBefore)
    {
        WaitFor([&] { return first->CountInLog("Live room screen lists 1 streams") > leftBefore; }, 60000);
    }
};

void SecondInstanceToRemotePicture(benchmark::State& state)
{
    DemoRoomWithFirst room;
    if (const std::string error = room.Start(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    GuestInstance& first = *room.first;
    const DevServiceProgram& service = room.service;

    std::vector<double> fromStart, fromEntering, reads, toJoined, toScreen, toListed, toPicture, toOwnPicture;
    // The window's stages from its own log: the screen made, the fade started, this process's first
    // decoded remote frame, and the first picture drawn into the window (under the fade).
    std::map<std::string, std::vector<double>> stages;
    for (auto _ : state) {
        const int leftBefore = first.CountInLog("Live room screen lists 1 streams");
        GuestInstance second(service, QStringLiteral("Guest 2"));
        if (!WaitFor([&] { return second.FindWindow() != 0; }, 120000)) {
            state.SkipWithError("the second instance showed no window");
            return;
        }
        PlaceWindow(second.Window(), QPoint(WindowOnScreen(first.Window()).right() + 20, 0));
        // Read again and again until both tiles moved: first pictures replace the placeholders. Nothing
        // of the room's pictures can show before the window says it drew the first remote frame (under
        // the fade, which keeps it dark for a good part of a second more), and reads one after another
        // took a third of a 2-core machine (this process and the X server) from the join being measured:
        // the reads begin then.
        QImage last;
        double readTotal = 0;
        int readCount = 0;
        std::optional<QDateTime> seenAt, ownSeenAt;
        const bool seen = WaitFor(
            [&] {
                if (last.isNull()) {
                    if (second.Log().contains("(remote): first frame drawn"))
                        last = ReadWholeWindow(second.Window());
                    return false;
                }
                const auto before = Clock::now();
                QImage next = ReadWholeWindow(second.Window());
                readTotal += std::chrono::duration<double, std::milli>(Clock::now() - before).count();
                ++readCount;
                if (second.Log().contains("Screen: live room")) {
                    const auto now = QDateTime::currentDateTime();
                    for (const QRect& picture : MovingPictures(last, next)) {
                        // The stage is wider than any tile of the strip above it (160 high at 16:9).
                        std::optional<QDateTime>& at = picture.width() > 300 ? seenAt : ownSeenAt;
                        if (!at)
                            at = now;
                    }
                }
                last = std::move(next);
                return seenAt && ownSeenAt;
            },
            120000);
        // The window may say that it drew the first remote frame after the read that saw it.
        WaitFor([&] { return second.Log().contains("(remote): first frame drawn"); }, 10000);
        const QString log = second.Log();
        KeepLog(log, QStringLiteral("second-%1.log").arg(fromStart.size()));
        const auto started = LoggedAt(log, "Successfully connected");
        const auto entering = LoggedAt(log, "Entering the room");
        const auto joined = LoggedAt(log, "Room connection protocol finished");
        const auto screen = LoggedAt(log, "Screen: live room");
        const auto listed = LoggedAt(log, "Live room screen lists 2 streams");
        if (!seen || !started || !entering || !joined || !screen || !listed) {
            KeepLog(first.Log(), QStringLiteral("first.log"));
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
        toOwnPicture.push_back(double(started->msecsTo(*ownSeenAt)));
        state.SetIterationTime(fromStart.back() / 1000);
        const QString liveRoom = QStringLiteral("Screen: live room");
        const std::pair<const char*, std::optional<QDateTime>> logged[] = {
            {"screen_made", LoggedAt(log, "Live room screen: document", liveRoom)},
            {"fade_started", LoggedAt(log, "entry fade started", liveRoom)},
            {"first_decoded_frame", LoggedAt(log, "First decoded frame of a received track")},
            {"first_remote_frame_converted", LoggedAt(log, "(remote): first frame converted", liveRoom)},
            {"first_remote_frame_drawn", LoggedAt(log, "(remote): first frame drawn", liveRoom)},
        };
        for (const auto& [stage, at] : logged)
            if (at)
                stages[stage].push_back(double(started->msecsTo(*at)));

        second.Close();
        room.AwaitAlone(leftBefore);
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
    state.counters["start_connection_to_own_picture_median_ms"] = Median(toOwnPicture);
    for (const auto& [stage, samples] : stages)
        state.counters["start_connection_to_" + stage + "_median_ms"] = Median(samples);
    first.Close();
}
BENCHMARK(SecondInstanceToRemotePicture)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor under the figure above: the core alone (halvoren-fresh-join) makes the same first join
// in a fresh process of a fresh profile, into the same room with the same first instance, from
// StartConnection to its first decoded remote frame. What the GUI adds is the difference.
void CoreFreshProcessToRemoteFrame(benchmark::State& state)
{
    DemoRoomWithFirst room;
    if (const std::string error = room.Start(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const QString url = room.service.SignalingUrl();
    const QString roomId = room.service.DemoRoomId();
    if (url.isEmpty() || roomId.isEmpty()) {
        state.SkipWithError("the devservice names no Janus or no demo room");
        return;
    }
    std::map<QString, std::vector<double>> stages;
    int iteration = 0;
    for (auto _ : state) {
        const int leftBefore = room.first->CountInLog("Live room screen lists 1 streams");
        const QString name = QStringLiteral("core%1").arg(++iteration);
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.setChildProcessModifier([] { setsid(); });
        probe.start(QStringLiteral(HALVOREN_SOURCE_DIR "/tools/devservice/guest-profile.sh"),
                    {QStringLiteral(HALVOREN_BUILD_DIR), room.service.Port(), room.service.Authority(), name,
                     QStringLiteral(HALVOREN_FRESH_JOIN), url, roomId, name});
        if (!probe.waitForFinished(180000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            state.SkipWithError("the core's fresh join did not see a remote frame");
            return;
        }
        // "stage milliseconds" lines.
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
            if (const QList<QByteArray> fields = line.split(' '); fields.size() == 2)
                stages[QString::fromUtf8(fields[0])].push_back(fields[1].toDouble());
        const auto& frames = stages[QStringLiteral("first_remote_frame_ms")];
        if (frames.size() != size_t(iteration)) {
            state.SkipWithError("the core's fresh join gave no first-frame time");
            return;
        }
        state.SetIterationTime(frames.back() / 1000);
        room.AwaitAlone(leftBefore);
    }
    for (const auto& [stage, samples] : stages)
        state.counters[(QStringLiteral("core_") + stage.chopped(3) + QStringLiteral("_median_ms")).toStdString()] =
            Median(samples);
    room.first->Close();
}
BENCHMARK(CoreFreshProcessToRemoteFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!Halvoren::Test::RunInsideRoomNamespace(argc, argv, HALVOREN_SUPPORT))
        return 1;
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
