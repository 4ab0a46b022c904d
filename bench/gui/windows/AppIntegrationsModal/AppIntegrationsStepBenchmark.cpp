// The integration window's 33 ms step (is the application's window in front, where is it, the
// decision) with 50 client windows under openbox, beside one bare round trip to the X server. The
// "requests" counter is the number of X requests one step sends, read from the connection's sequence
// numbers. Without DISPLAY it runs itself under tests/support/run-under-xvfb.sh --openbox.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QThread>
#include <functional>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "gui/UnderXvfb.h"
#include "support/XWindowClient.h"
#include "windows/AppIntegrationsModal/AppIntegrationsModal.h"
#include "windows/AppIntegrationsModal/AppIntegrationsPlacement.h"

namespace {

xcb_connection_t* QtConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Requests sent between two markers on the connection.
unsigned RequestsDuring(xcb_connection_t* c, const std::function<void()>& work)
{
    const unsigned before = xcb_get_input_focus(c).sequence;
    work();
    const unsigned after = xcb_get_input_focus(c).sequence;
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return after - before - 1;
}

struct Desktop {
    Desktop()
    {
        for (int i = 0; i < 50; ++i) {
            const xcb_window_t window = client.Window(20 + i * 7, 20 + i * 5, 400, 300, 0x202020 + i);
            const std::string title = "Client " + std::to_string(i);
            client.SetProperty(window, "_NET_WM_NAME", client.Atom("UTF8_STRING"), 8, title.data(), int(title.size()));
            windows.push_back(window);
        }
        application = windows.back();
        // Give the window manager the time to take every window in.
        QThread::msleep(500);
    }
    Halvoren::Test::XWindowClient client;
    std::vector<xcb_window_t> windows;
    xcb_window_t application = 0;
};

Desktop& TheDesktop()
{
    static Desktop desktop;
    return desktop;
}

void BM_BareRoundTrip(benchmark::State& state)
{
    xcb_connection_t* c = QtConnection();
    for (auto _ : state)
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
BENCHMARK(BM_BareRoundTrip);

void BM_GeometryStep(benchmark::State& state)
{
    const quint64 application = TheDesktop().application;
    AppIntegrationsPlacement::Inputs in;
    in.visibility = QWindow::Windowed;
    for (auto _ : state) {
        const auto seen = AppIntegrationsPlacement::Observe(application);
        in.applicationInFront = seen.applicationInFront;
        in.applicationPosition = seen.applicationPosition;
        benchmark::DoNotOptimize(AppIntegrationsPlacement::Decide(in));
        in.lastApplicationPosition = seen.applicationPosition;
    }
    state.counters["requests"] =
        RequestsDuring(QtConnection(), [&] { benchmark::DoNotOptimize(AppIntegrationsPlacement::Observe(application)); });
    state.counters["inFront"] = AppIntegrationsPlacement::Observe(application).applicationInFront;
}
BENCHMARK(BM_GeometryStep);

} // namespace

int main(int argc, char** argv)
{
    if (!Halvoren::Bench::RunUnderXvfbUnlessDisplayed(argc, argv, true))
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
