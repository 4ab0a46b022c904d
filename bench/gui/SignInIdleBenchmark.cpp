// The sign-in screen left alone: the main window as the program makes it, 1600x1000 on lavapipe under
// Xvfb, showing the sign-in screen with its colour panel cycling. CPU of the whole process (the
// software driver's drawing threads included) and of the GUI thread over a fixed sampling time, as
// cores, and the window's presents a second.
#include <QPixmap>
#include <QScreen>
#include <benchmark/benchmark.h>
#include <ctime>

#include <chrono>

#include "HalvorenApp.h"
#include "Interface.h"
#include "config/Configuration.h"
#include "gui/OwnHome.h"
#include "gui/UnderXvfb.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "windows/MainWindow/MainWindow.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSampleSeconds = 10;

double Seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void SignInScreenIdle(benchmark::State& state)
{
    GUI_CreateQtApp();
    // Nothing leaves the machine: the service is a closed loopback port, and nobody is signed in.
    Halvoren::Configuration::SetPropertyString("HostServer", "127.0.0.1");
    Halvoren::Configuration::SetPropertyString("HostPort", "9");
    GUI_PresentQtApp(nullptr, MacCallbacks{});
    {
        // Held only while the application lives: the window goes before it.
        auto window = HalvorenApp::Instance()->GetMainWindow().lock();
        // Straight to the sign-in screen, where the program goes once the stored sign-in is found missing.
        window->LoadLogin();
        window->resize(1600, 1000);
        window->setPosition(0, 0);
        if (!Halvoren::Test::WaitFor(
                [&] { return window->GetCurrentScreen() == MainWindowScreen::Login && window->GetPresentCount() > 0; },
                60000)) {
            state.SkipWithError("the sign-in screen did not show");
            return;
        }
        // Past the first frames and the resize.
        Halvoren::Test::WaitFor([] { return false; }, 3000);
        double cpu = 0, gui = 0, presents = 0;
        for (auto _ : state) {
            const double cpuBefore = Seconds(CLOCK_PROCESS_CPUTIME_ID), guiBefore = Seconds(CLOCK_THREAD_CPUTIME_ID);
            const uint64_t presentsBefore = window->GetPresentCount();
            const auto start = Clock::now();
            Halvoren::Test::WaitFor([] { return false; }, kSampleSeconds * 1000);
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            cpu = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore) / elapsed;
            gui = (Seconds(CLOCK_THREAD_CPUTIME_ID) - guiBefore) / elapsed;
            presents = double(window->GetPresentCount() - presentsBefore) / elapsed;
            state.SetIterationTime(elapsed);
        }
        // HALVOREN_BENCH_SCREENSHOT=file.png keeps what the X server shows of the window, to look at.
        if (const QString file = qEnvironmentVariable("HALVOREN_BENCH_SCREENSHOT"); !file.isEmpty())
            window->screen()->grabWindow(window->winId()).save(file);
        state.counters["cpu_cores"] = cpu;
        state.counters["cpu_cores_gui_thread"] = gui;
        state.counters["presents_per_second"] = presents;
    }
    GUI_DestroyQtApp();
}
BENCHMARK(SignInScreenIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json");
    if (!Halvoren::Bench::RunUnderXvfbUnlessDisplayed(argc, argv, false, "1920x1200"))
        return 1;
    Halvoren::Bench::RunBenchmarksInOwnHome(argc, argv, "halvoren-sign-in-bench");
    return 0;
}
