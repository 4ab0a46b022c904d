// The screen-share overlay's 33 ms tick following a window among 50 client windows under openbox,
// beside one bare round trip to the X server. "requests" is the number of X requests one tick sends
// (the connection's sequence numbers); "frames" counts the overlay's and the bar's scene-graph
// syncs over the still ticks of a run: a tick where nothing moved lays nothing out and draws nothing.
// Without DISPLAY it runs itself under tests/support/run-under-xvfb.sh --openbox.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "gui/UnderXvfb.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "support/XWindowClient.h"
#include "windows/ScreenshareOverlay/ScreenshareControlsViewController.h"
#include "windows/ScreenshareOverlay/ScreenshareOverlayView.h"

namespace {

xcb_connection_t* QtConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

unsigned RequestsDuring(xcb_connection_t* c, const std::function<void()>& work)
{
    const unsigned before = xcb_get_input_focus(c).sequence;
    work();
    const unsigned after = xcb_get_input_focus(c).sequence;
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return after - before - 1;
}

void Settle(int ms)
{
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
        shared = windows[25];
        // Give the window manager the time to take every window in.
        QThread::msleep(500);
        room = LiveRoom::Create();
        overlay = ScreenshareOverlayView::Create({}, room, Halvoren::Stream::kScreenshareSourceWindow, int(shared));
        Settle(1000);
    }
    Halvoren::Test::XWindowClient client;
    std::vector<xcb_window_t> windows;
    xcb_window_t shared = 0;
    std::shared_ptr<LiveRoom> room;
    std::shared_ptr<ScreenshareOverlayView> overlay;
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

void BM_OverlayTickStill(benchmark::State& state)
{
    Desktop& desktop = TheDesktop();
    ScreenshareOverlayView* overlay = desktop.overlay.get();
    int frames = 0;
    const auto counter = [&frames] { ++frames; };
    const auto a = QObject::connect(overlay, &QQuickWindow::beforeSynchronizing, counter);
    const auto b = QObject::connect(overlay->GetControls(), &QQuickWindow::beforeSynchronizing, counter);
    for (auto _ : state)
        overlay->UpdateGeometry();
    // What the ticks left for the loop: any layout or frame they caused shows up here.
    Settle(300);
    QObject::disconnect(a);
    QObject::disconnect(b);
    state.counters["requests"] = RequestsDuring(QtConnection(), [&] { overlay->UpdateGeometry(); });
    state.counters["frames"] = frames;
    state.counters["covers"] = overlay->geometry() == overlay->GetSharedRect();
}
BENCHMARK(BM_OverlayTickStill);

} // namespace

int main(int argc, char** argv)
{
    if (!Halvoren::Bench::RunUnderXvfbUnlessDisplayed(argc, argv, true))
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        TheDesktop().overlay->close();
        TheDesktop().overlay.reset();
        TheDesktop().room.reset();
    }
    return result;
}
