// The window's frame loop against the loop that drew after every present (HALVOREN_CONTINUOUS_FRAMES=1,
// set only here), in one run: CPU per window (cores: user and system time of the whole process, the
// software driver's drawing threads included, over the sampling time) and presents a second, as the
// window counts them. The room's windows also split their CPU by thread: the software driver's drawing
// threads and the GUI thread (what the frame loop spends) against the rest (the media path, the same
// in both loops), with the drawing's CPU per present.
// - TwoPersonRoom: the run command's two instances in the demo room, each window showing both moving
//   pictures in their tiles and the staged one again on the stage (the devservice and its Janus in the
//   tests' network namespace, both programs on lavapipe under Xvfb with openbox, as in the two-instance
//   test). Presents come from the programs' own log
//   (HALVOREN_LOG_LEVEL=debug). Target: the paced loop at most 0.55x the continuous loop's CPU.
// - TileGrid: a 1280x720 window of this process with 16 stream tiles in a 4 x 4 grid, each fed 30
//   frames a second out of step with the others (Sixteen), or its dark background alone (Still).
// After both modes ran, the ratios paced / continuous are printed. Re-runs itself inside
// netns-run.sh, with-pulseaudio.sh and run-under-xvfb.sh.
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "DevRun.h"
#include "MovingTiles.h"
#include "gui/ProcessThreads.h"
#include "RoomNamespace.h"
#include "QmlItems.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Stream/StreamController.h"
#include "render/VulkanContext.h"
#include "video/VideoFrameBuffer.h"
#include "windows/VulkanWindow/VulkanWindow.h"

namespace {

using namespace Halvoren;
using namespace Halvoren::Test;
using Clock = std::chrono::steady_clock;

constexpr int kSampleSeconds = 20;

// CPU per window and presents a second of each mode, for the ratios printed at the end.
std::map<std::string, std::pair<double, double>> results;
// The room's CPU per window of its drawing (driver and GUI threads) and of its other threads.
std::map<std::string, std::pair<double, double>> drawingResults;

void SetContinuous(bool continuous)
{
    qputenv("HALVOREN_CONTINUOUS_FRAMES", continuous ? "1" : "0");
}

// The CPU of a process's threads by kind: the software driver's drawing threads (llvmpipe-N), the
// GUI thread (the main one, which records, submits and puts each image to the X server) and the rest
// (codecs, conversion, network, sound), which the frame loop does not change.
struct ThreadCpu {
    double drawing = 0, gui = 0, rest = 0;
};
ThreadCpu ProcessThreadCpuSeconds(pid_t pid)
{
    ThreadCpu cpu;
    for (const auto& [tid, thread] : Bench::ProcessThreadTimes(pid)) {
        if (thread.name.startsWith("llvmpipe-"))
            cpu.drawing += thread.seconds;
        else if (tid == pid)
            cpu.gui += thread.seconds;
        else
            cpu.rest += thread.seconds;
    }
    return cpu;
}

void TwoPersonRoom(benchmark::State& state, bool continuous)
{
    qputenv("HALVOREN_LOG_LEVEL", "debug");
    SetContinuous(continuous);
    QTemporaryDir data;
    DevServiceProgram service(data.path());
    if (!service.Start()) {
        state.SkipWithError("the devservice did not start");
        return;
    }
    std::vector<double> cpu, presents, drawing, gui, rest;
    for (auto _ : state) {
        GuestInstance first(service, QStringLiteral("Guest 1"));
        if (!WaitFor([&] { return first.FindWindow() != 0 && first.CountInLog("Live room screen lists 1 streams"); }, 120000)) {
            state.SkipWithError("the first instance did not enter the room");
            return;
        }
        PlaceWindow(first.Window(), QPoint(0, 0));
        GuestInstance second(service, QStringLiteral("Guest 2"));
        if (!WaitFor([&] { return second.FindWindow() != 0; }, 120000)) {
            state.SkipWithError("the second instance showed no window");
            return;
        }
        PlaceWindow(second.Window(), QPoint(WindowOnScreen(first.Window()).right() + 20, 0));
        GuestInstance* instances[] = {&first, &second};
        // Both windows show both moving pictures: two tiles and the stage's copy of the staged one.
        for (GuestInstance* instance : instances) {
            if (!WaitFor([&] { return instance->CountInLog("Live room screen lists 2 streams") > 0; }, 120000)) {
                state.SkipWithError("a window never listed both streams");
                return;
            }
            QImage before, last = ReadWholeWindow(instance->Content());
            int moving = -1;
            if (!WaitFor(
                    [&] {
                        WaitFor([] { return false; }, 400);
                        QImage next = ReadWholeWindow(instance->Content());
                        moving = MovingTiles(last, next);
                        before = std::exchange(last, std::move(next));
                        return moving == 3;
                    },
                    120000)) {
                // The pair the last count came from, to look at.
                const QString dir = QDir::tempPath() + QStringLiteral("/frame-loop-benchmark");
                QDir().mkpath(dir);
                before.save(dir + QStringLiteral("/before.png"));
                last.save(dir + QStringLiteral("/last.png"));
                std::fprintf(stderr, "%d moving pictures; the last two reads are in %s\n", moving, qPrintable(dir));
                state.SkipWithError("a window never showed both moving pictures");
                return;
            }
        }
        for (GuestInstance* instance : instances)
            if ((instance->CountInLog("Drawing a frame after every present") > 0) != continuous) {
                state.SkipWithError("an instance did not run the loop asked for");
                return;
            }
        const pid_t pids[] = {WindowProcess(first.Window()), WindowProcess(second.Window())};
        double before[2] = {Bench::ProcessCpuSeconds(pids[0]), Bench::ProcessCpuSeconds(pids[1])};
        const ThreadCpu threadsBefore[2] = {ProcessThreadCpuSeconds(pids[0]), ProcessThreadCpuSeconds(pids[1])};
        const QDateTime from = QDateTime::currentDateTime();
        const auto start = Clock::now();
        WaitFor([] { return false; }, kSampleSeconds * 1000);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const QDateTime to = QDateTime::currentDateTime();
        for (int i = 0; i < 2; ++i) {
            cpu.push_back((Bench::ProcessCpuSeconds(pids[i]) - before[i]) / elapsed);
            const ThreadCpu threads = ProcessThreadCpuSeconds(pids[i]);
            drawing.push_back((threads.drawing - threadsBefore[i].drawing) / elapsed);
            gui.push_back((threads.gui - threadsBefore[i].gui) / elapsed);
            rest.push_back((threads.rest - threadsBefore[i].rest) / elapsed);
            WaitFor([] { return false; }, 2500); // the window's next count reaches the log
            presents.push_back(LoggedPresentRate(instances[i]->Log(), from, to.addMSecs(2500)));
        }
        state.SetIterationTime(elapsed);
        second.Close();
        first.Close();
    }
    const auto mean = [](const std::vector<double>& values) {
        return std::accumulate(values.begin(), values.end(), 0.0) / double(std::max<size_t>(1, values.size()));
    };
    const double meanCpu = mean(cpu), meanPresents = mean(presents);
    state.counters["cpu_cores_per_window"] = meanCpu;
    state.counters["presents_per_second"] = meanPresents;
    // Where the window's CPU goes; the drawing (driver threads and GUI thread) per present.
    state.counters["cpu_cores_drawing_threads"] = mean(drawing);
    state.counters["cpu_cores_gui_thread"] = mean(gui);
    state.counters["cpu_cores_other_threads"] = mean(rest);
    if (meanPresents > 0)
        state.counters["drawing_cpu_ms_per_present"] = (mean(drawing) + mean(gui)) * 1000 / meanPresents;
    drawingResults[std::string("room ") + (continuous ? "continuous" : "paced")] = {mean(drawing) + mean(gui), mean(rest)};
    for (size_t i = 0; i < cpu.size(); ++i)
        state.counters["cpu_cores_window_" + std::to_string(i + 1)] = cpu[i];
    results[std::string("room ") + (continuous ? "continuous" : "paced")] = {meanCpu, meanPresents};
    service.Stop();
}
BENCHMARK_CAPTURE(TwoPersonRoom, Continuous, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(TwoPersonRoom, Paced, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

std::shared_ptr<YUV8FrameBuffer> GridFrame(uint8_t luma)
{
    auto frame = std::make_shared<YUV8FrameBuffer>(640, 360, ChromaSubsampling::Subsampling420);
    frame->AllocateBuffers();
    frame->SetBlackFrame();
    std::memset(frame->GetDataY(), luma, size_t(frame->GetStrideY()) * 360);
    frame->colorCharacteristics = VideoColorCharacteristics::BT709();
    return frame;
}

void TileGrid(benchmark::State& state, bool continuous, int tiles)
{
    constexpr int kColumns = 4, kRing = 8;
    constexpr QSize kSize(1280, 720);
    SetContinuous(continuous);
    VulkanWindow window(QUrl::fromLocalFile(HALVOREN_GRID_SCENE));
    window.resize(kSize);
    window.setPosition(0, 0);
    window.show();
    if (!WaitFor([&] { return window.IsQmlReady() && window.GetPresentCount() > 0; }, 60000)) {
        state.SkipWithError("the window did not show");
        return;
    }
    QQuickItem* root = window.GetRootItem().lock().get();
    auto room = TestRoom::Create();
    std::vector<VideoFrameController*> views;
    const QSizeF cell(kSize.width() / kColumns, kSize.height() / kColumns);
    for (int i = 0; i < tiles; ++i) {
        auto item = room->AddIncoming(ParticipantId("p" + std::to_string(i)), "Participant " + std::to_string(i));
        VideoFrameController* view = StreamController::Create(window.GetQmlEngine().lock().get(), item, root, root, false);
        if (!view) {
            state.SkipWithError("a tile did not load");
            return;
        }
        view->setPosition(QPointF((i % kColumns) * cell.width(), (i / kColumns) * cell.height()));
        view->setSize(cell);
        view->SetVulkanWindow(&window, i == 0);
        views.push_back(view);
    }
    // A ring of pictures per view, out of the view's queues before it comes round again; each view on
    // a 30 fps schedule of its own, a little apart from the others'.
    std::vector<std::shared_ptr<YUV8FrameBuffer>> pictures;
    for (int i = 0; i < tiles * kRing; ++i)
        pictures.push_back(GridFrame(uint8_t(40 + (i % kRing) * 20)));
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30));
    std::vector<Clock::time_point> due(static_cast<size_t>(tiles));
    for (int v = 0; v < tiles; ++v)
        due[size_t(v)] = Clock::now() + period * v / tiles;
    int64_t timestamp = 0;
    QTimer feed;
    feed.setInterval(1);
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        for (int v = 0; v < tiles; ++v) {
            if (now < due[size_t(v)])
                continue;
            due[size_t(v)] = now - due[size_t(v)] > period ? now + period : due[size_t(v)] + period;
            const auto& picture = pictures[size_t(v * kRing) + size_t(timestamp % kRing)];
            picture->timestamp = ++timestamp;
            views[size_t(v)]->SetCurrentFrame(picture);
        }
    });
    feed.start();
    WaitFor([] { return false; }, 2000);
    double cpu = 0, presents = 0;
    for (auto _ : state) {
        timespec cpuStart{}, cpuEnd{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
        const uint64_t presentsBefore = window.GetPresentCount();
        const auto start = Clock::now();
        WaitFor([] { return false; }, kSampleSeconds * 1000 / 2);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
        cpu = (double(cpuEnd.tv_sec - cpuStart.tv_sec) + double(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9) / elapsed;
        presents = double(window.GetPresentCount() - presentsBefore) / elapsed;
        state.SetIterationTime(elapsed);
    }
    feed.stop();
    state.counters["cpu_cores_per_window"] = cpu;
    state.counters["presents_per_second"] = presents;
    results[std::string(tiles > 0 ? "grid " : "still ") + (continuous ? "continuous" : "paced")] = {cpu, presents};
    for (auto* view : views)
        delete view;
}
BENCHMARK_CAPTURE(TileGrid, SixteenContinuous, true, 16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(TileGrid, SixteenPaced, false, 16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(TileGrid, StillContinuous, true, 0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(TileGrid, StillPaced, false, 0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json");
    if (!Halvoren::Test::RunInsideRoomNamespace(argc, argv, HALVOREN_SUPPORT))
        return 1;
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* kind : {"room", "grid", "still"}) {
        const auto paced = results.find(std::string(kind) + " paced");
        const auto continuous = results.find(std::string(kind) + " continuous");
        if (paced == results.end() || continuous == results.end() || continuous->second.first <= 0)
            continue;
        std::printf("%s: paced / continuous CPU per window %.2f (%.2f / %.2f cores), presents a second %.1f / %.1f\n",
                    kind, paced->second.first / continuous->second.first, paced->second.first,
                    continuous->second.first, paced->second.second, continuous->second.second);
    }
    const auto paced = drawingResults.find("room paced");
    const auto continuous = drawingResults.find("room continuous");
    if (paced != drawingResults.end() && continuous != drawingResults.end() && continuous->second.first > 0)
        std::printf("room drawing (driver and GUI threads): paced / continuous %.2f (%.2f / %.2f cores); other threads "
                    "%.2f / %.2f cores\n",
                    paced->second.first / continuous->second.first, paced->second.first, continuous->second.first,
                    paced->second.second, continuous->second.second);
    Render::VulkanContext::DestroyAllContexts();
    return 0;
}
