// Start-up of the application as the program makes it: GUI_CreateQtApp to the main window's first
// presented frame, split into the application object, the Vulkan device, the QML scene and the first frame.
// "cold" empties the QML disk cache before each start, "warm" keeps what the previous start left.
// Needs an X server with Vulkan (lavapipe); without DISPLAY it runs itself under tests/support/run-under-xvfb.sh.
#include <QDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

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
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_StartUp(benchmark::State& state)
{
    const bool warm = state.range(0) == 1;
    double application = 0, device = 0, qml = 0, frame = 0;
    for (auto _ : state) {
        if (!warm)
            QDir(QString::fromStdString(Halvoren::Configuration::GetFileLocation()) + QStringLiteral("/qmlcache")).removeRecursively();
        const auto start = Clock::now();
        GUI_CreateQtApp();
        const auto created = Clock::now();
        Halvoren::Render::VulkanContext::GetContext(0)->GetDevice();
        const auto deviceReady = Clock::now();
        // Nothing leaves the machine: the service is a closed loopback port.
        Halvoren::Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Halvoren::Configuration::SetPropertyString("HostPort", "9");
        GUI_PresentQtApp(nullptr, MacCallbacks{});
        // Held only while the application lives: a window must go before it.
        auto window = HalvorenApp::Instance()->GetMainWindow().lock();
        Halvoren::Test::WaitFor([&] { return window->IsQmlReady(); }, 60000);
        const auto qmlReady = Clock::now();
        Halvoren::Test::WaitFor([&] { return window->GetPresentCount() >= 1; }, 60000);
        const auto presented = Clock::now();
        application += Ms(created - start);
        device += Ms(deviceReady - created);
        qml += Ms(qmlReady - deviceReady);
        frame += Ms(presented - qmlReady);
        state.SetIterationTime(std::chrono::duration<double>(presented - start).count());
        window.reset();
        GUI_DestroyQtApp();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["application_ms"] = application / n;
    state.counters["vulkan_device_ms"] = device / n;
    state.counters["qml_load_ms"] = qml / n;
    state.counters["first_frame_ms"] = frame / n;
}
BENCHMARK(BM_StartUp)->ArgName("warm")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!Halvoren::Bench::RunUnderXvfbUnlessDisplayed(argc, argv, false))
        return 1;
    Halvoren::Bench::RunBenchmarksInOwnHome(argc, argv, "halvoren-startup-bench");
    return 0;
}
