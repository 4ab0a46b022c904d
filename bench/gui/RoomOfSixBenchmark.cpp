// What one window costs in a room: the run command's program in the demo room with the core's own
// members (halvoren-fresh-join --stay, each publishing a generated 640x360 camera), the devservice and
// its Janus in the tests' network namespace, the window on lavapipe under Xvfb (1280x720 of GUI).
// - IdleTwoPersonRoom: the window and one member; how busy the GUI thread is (its CPU over the
//   sampling time) and the process's CPU.
// - RoomOfSix: the window and five members. The window's process CPU split by thread kind (GUI
//   thread, software driver's drawing threads, conversion threads, decoding, the rest) and per remote
//   stream, beside CoreAlone: a sixth member without any window receiving the same five streams.
// Each window case runs twice for today's program and twice for a baseline (the same program on the
// libraries of HALVOREN_BENCH_BASELINE_LIBS, e.g. main's, through LD_LIBRARY_PATH), in turn, so that
// the two are compared under the same load; the ratios are printed at the end. Without the variable
// the baseline cases are skipped. HALVOREN_BENCH_SCREENSHOT_DIR keeps each case's window as the X
// server shows it. Re-runs itself inside netns-run.sh, with-pulseaudio.sh and run-under-xvfb.sh.
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "DevRun.h"
#include "MovingTiles.h"
#include "RoomNamespace.h"
#include "gui/ProcessThreads.h"

namespace {

using namespace Halvoren;
using namespace Halvoren::Test;
using Clock = std::chrono::steady_clock;

constexpr int kSampleSeconds = 20;
constexpr int kSettleSeconds = 5;

// The core alone in the room: a member that publishes a generated camera and receives everyone.
// In a profile of its own, as the run command's programs are (its development authority trusted).
class CoreMember {
public:
    CoreMember(const DevServiceProgram& service, const QString& name)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A process group of its own, so that the profile's session bus and keyring go with it.
        process.setChildProcessModifier([] { setsid(); });
        process.start(QStringLiteral(HALVOREN_SOURCE_DIR "/tools/devservice/guest-profile.sh"),
                      {QStringLiteral(HALVOREN_BUILD_DIR), service.Port(), service.Authority(), name,
                       QStringLiteral(HALVOREN_FRESH_JOIN), service.SignalingUrl(), service.DemoRoomId(), name,
                       QStringLiteral("--stay")});
        process.waitForStarted();
        group = pid_t(process.processId());
    }
    ~CoreMember()
    {
        if (group > 1) {
            ::kill(-group, SIGTERM);
            if (!process.waitForFinished(15000))
                ::kill(-group, SIGKILL);
        }
        process.waitForFinished();
    }
    bool Joined() { return Said("joined_ms"); }
    bool SawRemoteFrame() { return Said("first_remote_frame_ms"); }
    // The member's own process (inside the profile's session).
    pid_t Pid()
    {
        Said("pid");
        const qsizetype at = output.indexOf("pid ");
        return at < 0 ? 0 : pid_t(output.mid(at + 4, output.indexOf('\n', at) - at - 4).toInt());
    }

private:
    bool Said(const char* what)
    {
        output += process.readAllStandardOutput();
        return output.contains(what);
    }
    QProcess process;
    pid_t group = 0;
    QByteArray output;
};

// The thread kinds of the window's process.
QString KindOf(pid_t tid, pid_t pid, const QByteArray& name)
{
    if (tid == pid)
        return QStringLiteral("gui_thread");
    if (name.startsWith("llvmpipe-"))
        return QStringLiteral("driver_drawing");
    if (name.startsWith("VideoConvert"))
        return QStringLiteral("conversion");
    // GStreamer's decoders and their queues (avdec_h264-N, queueN:src, ...), libavcodec's own threads.
    if (name.startsWith("avdec") || name.contains("dec") || name.startsWith("queue"))
        return QStringLiteral("decode");
    return QStringLiteral("other");
}

struct Sample {
    double cores = 0;
    double presents = 0, sceneRenders = 0, partsFrames = 0; // a second, from the window's log
    std::map<QString, double> kinds;   // cores by thread kind
    std::map<QByteArray, double> names; // cores by thread name, digits dropped
};

Sample MeasureProcess(pid_t pid, int seconds)
{
    const auto threadsBefore = Bench::ProcessThreadTimes(pid);
    const double before = Bench::ProcessCpuSeconds(pid);
    const auto start = Clock::now();
    WaitFor([] { return false; }, seconds * 1000);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    Sample sample;
    sample.cores = (Bench::ProcessCpuSeconds(pid) - before) / elapsed;
    for (const auto& [tid, thread] : Bench::ThreadTimesBetween(threadsBefore, Bench::ProcessThreadTimes(pid))) {
        sample.kinds[KindOf(tid, pid, thread.name)] += thread.seconds / elapsed;
        static const QRegularExpression digits(QStringLiteral("[0-9]+"));
        sample.names[QString::fromUtf8(thread.name).replace(digits, QStringLiteral("N")).toUtf8()] += thread.seconds / elapsed;
    }
    return sample;
}

// The room and its members, kept over the cases: the service with one member at first (the
// two-person room), five from the first room-of-six case on.
struct Room {
    QTemporaryDir data;
    DevServiceProgram service{data.path()};
    std::vector<std::unique_ptr<CoreMember>> members;
    bool started = false;

    std::string Members(int count)
    {
        if (!started) {
            if (!service.Start())
                return "the devservice did not start";
            started = true;
        }
        while (int(members.size()) < count) {
            members.push_back(std::make_unique<CoreMember>(service, QStringLiteral("member%1").arg(members.size() + 1)));
            if (!WaitFor([&] { return members.back()->Joined(); }, 60000))
                return "a member did not join the room";
        }
        while (int(members.size()) > count)
            members.pop_back();
        return {};
    }
};
Room* room = nullptr;

// Each case's samples: the window's process and its GUI thread, by case name.
std::map<std::string, std::vector<Sample>> samples;

void SetCounters(benchmark::State& state, const Sample& sample, int remoteStreams)
{
    state.counters["cpu_cores"] = sample.cores;
    state.counters["presents_per_second"] = sample.presents;
    state.counters["scene_renders_per_second"] = sample.sceneRenders;
    state.counters["frames_in_parts_per_second"] = sample.partsFrames;
    if (remoteStreams > 0)
        state.counters["cpu_cores_per_remote_stream"] = sample.cores / remoteStreams;
    for (const auto& [kind, cores] : sample.kinds)
        state.counters[("cores_" + kind).toStdString()] = cores;
}

// One window in the room with the others; its CPU over the sampling time.
void Window(benchmark::State& state, bool baseline, int people, const char* label)
{
    const QString libraries = qEnvironmentVariable("HALVOREN_BENCH_BASELINE_LIBS");
    if (baseline && libraries.isEmpty()) {
        state.SkipWithError("HALVOREN_BENCH_BASELINE_LIBS names no baseline");
        return;
    }
    if (const std::string error = room->Members(people - 1); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const QByteArray oldPath = qgetenv("LD_LIBRARY_PATH");
    if (baseline)
        qputenv("LD_LIBRARY_PATH", libraries.toUtf8());
    GuestInstance window(room->service, QStringLiteral("Watcher"));
    qputenv("LD_LIBRARY_PATH", oldPath);
    const QString listed = QStringLiteral("Live room screen lists %1 streams").arg(people);
    if (!WaitFor([&] { return window.FindWindow() != 0 && window.CountInLog(listed) > 0; }, 120000)) {
        state.SkipWithError("the window never listed everyone's stream");
        return;
    }
    PlaceWindow(window.Window(), QPoint(0, 0));
    WaitFor([] { return false; }, kSettleSeconds * 1000);
    const pid_t pid = WindowProcess(window.Window());
    Sample sample;
    for (auto _ : state) {
        const QDateTime from = QDateTime::currentDateTime();
        sample = MeasureProcess(pid, kSampleSeconds);
        state.SetIterationTime(kSampleSeconds);
        const QDateTime to = QDateTime::currentDateTime().addMSecs(2500);
        WaitFor([] { return false; }, 2500); // the window's next counts reach the log
        sample.presents = LoggedPresentRate(window.Log(), from, to);
        sample.sceneRenders = LoggedPresentRate(window.Log(), from, to, QStringLiteral("scene renders"));
        sample.partsFrames = LoggedPresentRate(window.Log(), from, to, QStringLiteral("frames drawn in parts"));
    }
    if (const QString folder = qEnvironmentVariable("HALVOREN_BENCH_SCREENSHOT_DIR"); !folder.isEmpty())
        ReadWholeWindow(window.Content()).save(folder + QStringLiteral("/%1.png").arg(label));
    SetCounters(state, sample, people - 1);
    samples[label].push_back(sample);
    std::printf("%s threads:", label);
    for (const auto& [name, cores] : sample.names)
        if (cores >= 0.01)
            std::printf(" %s=%.2f", name.constData(), cores);
    std::printf("\n");
    window.Close();
}

// The sixth member without a window, receiving the same five streams.
void CoreAlone(benchmark::State& state)
{
    if (const std::string error = room->Members(5); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    CoreMember member(room->service, QStringLiteral("member6"));
    if (!WaitFor([&] { return member.Joined() && member.SawRemoteFrame(); }, 60000)) {
        state.SkipWithError("the window-less member saw no remote frame");
        return;
    }
    WaitFor([] { return false; }, kSettleSeconds * 1000);
    Sample sample;
    for (auto _ : state) {
        sample = MeasureProcess(member.Pid(), kSampleSeconds);
        state.SetIterationTime(kSampleSeconds);
    }
    SetCounters(state, sample, 5);
    samples["core alone"].push_back(sample);
}

#define HALVOREN_WINDOW_CASE(name, baseline, people, label)                                                   \
    BENCHMARK_CAPTURE(Window, name, baseline, people, label)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond)
HALVOREN_WINDOW_CASE(IdleTwoPersonRoomBaseline, true, 2, "two baseline");
HALVOREN_WINDOW_CASE(IdleTwoPersonRoom, false, 2, "two");
HALVOREN_WINDOW_CASE(IdleTwoPersonRoomBaselineAgain, true, 2, "two baseline");
HALVOREN_WINDOW_CASE(IdleTwoPersonRoomAgain, false, 2, "two");
HALVOREN_WINDOW_CASE(RoomOfSixBaseline, true, 6, "six baseline");
HALVOREN_WINDOW_CASE(RoomOfSix, false, 6, "six");
HALVOREN_WINDOW_CASE(RoomOfSixBaselineAgain, true, 6, "six baseline");
HALVOREN_WINDOW_CASE(RoomOfSixAgain, false, 6, "six");
BENCHMARK(CoreAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

double Mean(const std::vector<Sample>& list, double (*value)(const Sample&))
{
    double sum = 0;
    for (const Sample& sample : list)
        sum += value(sample);
    return list.empty() ? 0 : sum / double(list.size());
}

void PrintComparisons()
{
    const auto cores = [](const Sample& s) { return s.cores; };
    const auto gui = [](const Sample& s) { return s.kinds.count("gui_thread") ? s.kinds.at("gui_thread") : 0.0; };
    for (const char* people : {"two", "six"}) {
        const auto& change = samples[people];
        const auto& baseline = samples[std::string(people) + " baseline"];
        if (change.empty() || baseline.empty() || Mean(baseline, cores) <= 0)
            continue;
        std::printf("%s: window CPU change / baseline %.2f (%.2f / %.2f cores), GUI thread busy %.0f %% / %.0f %%\n",
                    people, Mean(change, cores) / Mean(baseline, cores), Mean(change, cores), Mean(baseline, cores),
                    100 * Mean(change, gui), 100 * Mean(baseline, gui));
    }
    if (const auto& core = samples["core alone"]; !core.empty())
        std::printf("core alone, five remote streams: %.2f cores\n", Mean(core, cores));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json");
    qputenv("HALVOREN_LOG_LEVEL", "debug"); // the windows' counts of presents and scene renders
    if (!Halvoren::Test::RunInsideRoomNamespace(argc, argv, HALVOREN_SUPPORT))
        return 1;
    QGuiApplication application(argc, argv);
    Room theRoom;
    room = &theRoom;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintComparisons();
    return 0;
}
