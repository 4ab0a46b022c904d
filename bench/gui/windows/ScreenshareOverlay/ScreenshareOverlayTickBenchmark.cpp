// The screen-share overlay's 33 ms tick following a window among 50 client windows under openbox,
// beside one bare round trip to the X server. "requests" is the number of X requests one tick sends
// (the connection's sequence numbers); "frames" counts the overlay's and the bar's scene-graph
// syncs over the still ticks of a run: a tick where nothing moved lays nothing out and draws nothing.
// BM_FirstTileFrame: in the real main window (lavapipe), the screen-share list's tile of one of those
// windows, from switching its thumbnail on to its first frame shown.
// Without DISPLAY it runs itself under tests/support/run-under-xvfb.sh --openbox.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "gui/UnderXvfb.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/StreamModals/Screenshare/ScreensharePreviewItemController.h"
#include "modules/StreamModals/Screenshare/ScreensharePreviewListModel.h"
#include "room/stream/ScreenCapturePreview.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"
#include "windows/MainWindow/MainWindow.h"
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

// The main window with the list's tiles; made on first use, after the overlay's runs.
struct TileList {
    TileList()
    {
        window = MainWindow::Create(0ULL);
        window->resize(1100, 600);
        window->show();
        Halvoren::Test::WaitFor([&] { return window->IsQmlReady(); }, 60000);
        room = window->InitLiveRoom();
        room->SetScreenCapturePreview(preview);
        model = std::make_shared<ScreensharePreviewListModel>(window);
        model->SetListParentItem(window->GetRoot());
        const QString name = QStringLiteral("Client 25");
        Halvoren::Test::WaitFor([&] {
            model->LoadSources();
            Settle(200);
            for (auto* listed : model->GetPreviews())
                if (listed->GetIsWindow() && listed->GetName() == name)
                    tile = listed;
            return tile != nullptr;
        }, 30000);
        if (tile)
            video = tile->findChild<VideoFrameController*>(QStringLiteral("videoFrameController"));
    }
    ~TileList()
    {
        model.reset();
        room->SetScreenCapturePreview(nullptr);
        room.reset();
        window->close();
        window.reset();
    }
    std::shared_ptr<MainWindow> window;
    std::shared_ptr<LiveRoom> room;
    std::shared_ptr<Halvoren::ScreenCapturePreview> preview = std::make_shared<Halvoren::ScreenCapturePreview>();
    std::shared_ptr<ScreensharePreviewListModel> model;
    ScreensharePreviewItemController* tile = nullptr;
    VideoFrameController* video = nullptr;
};

std::unique_ptr<TileList> tiles;

void BM_FirstTileFrame(benchmark::State& state)
{
    TheDesktop();
    if (!tiles)
        tiles = std::make_unique<TileList>();
    if (!tiles->tile || !tiles->video) {
        state.SkipWithError("the window's tile is not listed");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double worst = 0;
    for (auto _ : state) {
        tiles->tile->SetIsCaptureEnabled(false);
        Settle(50);
        const auto start = Clock::now();
        tiles->tile->SetIsCaptureEnabled(true);
        while (!tiles->video->isVisible() && Clock::now() - start < std::chrono::seconds(10))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    tiles->tile->SetIsCaptureEnabled(false);
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_FirstTileFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!Halvoren::Bench::RunUnderXvfbUnlessDisplayed(argc, argv, true))
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    // A home of its own for the main window's settings and caches.
    const QString home = QDir::tempPath() + QStringLiteral("/halvoren-overlay-bench-%1").arg(getpid());
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    int result = 0;
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        tiles.reset();
        TheDesktop().overlay->close();
        TheDesktop().overlay.reset();
        TheDesktop().room.reset();
    }
    QDir(home).removeRecursively();
    return result;
}
