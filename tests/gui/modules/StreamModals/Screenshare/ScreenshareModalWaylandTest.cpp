// The screen-share modal on a Wayland desktop (headless sway): the source list is the desktop's own
// picker as one entry, which captures nothing while it is merely in view (that would ask the desktop);
// chosen, the desktop's stream gives it one frame as a still, and the capture ends. The stream is a
// GStreamer peer's PipeWire node in place of the portal's (whose wlroots back end casts nothing without
// a DRM render node); the list itself comes from the desktop's real portal.
#include <gtest/gtest.h>

#include <QDir>
#include <QPlatformSurfaceEvent>
#include <QProcess>

#include "capture/screen/ScreenCapture.h"
#include "config/Configuration.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/StreamModals/Screenshare/ScreenshareModalController.h"
#include "modules/StreamModals/Screenshare/ScreensharePreviewItemController.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/stream/ScreenCapturePreview.h"
#include "support/PipeWireNodeSource.h"
#include "support/SwayDesktop.h"
#include "support/WaitFor.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

// The peer's mixer shows its own background until each input has come: read a few frames of it
// first, so that the first frame the tile takes is the pattern.
void ReadSomeFrames(uint32_t node)
{
    QProcess reader;
    reader.start(QStringLiteral("gst-launch-1.0"),
                 QProcess::splitCommand(QStringLiteral("pipewiresrc path=%1 num-buffers=15 ! fakesink").arg(node)));
    reader.waitForFinished(20000);
}

// The colours of the pattern's four quadrants in the tile's picture, seen on the desktop's screen;
// empty when they are right.
std::string QuadrantsWrong(const QImage& screen, QPoint centre)
{
    const struct {
        int dx, dy;
        const char* name;
        bool (*right)(QColor);
    } quadrants[] = {
        {-40, -22, "red", [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }},
        {40, -22, "green", [](QColor c) { return c.green() > 180 && c.red() < 80 && c.blue() < 80; }},
        {-40, 22, "blue", [](QColor c) { return c.blue() > 180 && c.red() < 80 && c.green() < 80; }},
        {40, 22, "white", [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }},
    };
    std::string wrong;
    for (const auto& q : quadrants) {
        const QPoint p = centre + QPoint(q.dx, q.dy);
        const QColor seen = screen.rect().contains(p) ? QColor(screen.pixel(p)) : QColor();
        if (!q.right(seen))
            wrong += std::string(q.name) + " is " + seen.name().toStdString() + " ";
    }
    return wrong;
}

TEST(ScreenshareModalOnWayland, TheDesktopsPickerIsOneEntryWithAStillOnceChosen)
{
    ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "wayland");
    PipeWirePattern pattern;
    ASSERT_NE(pattern.node, 0u) << "the GStreamer peer made no PipeWire node";
    ReadSomeFrames(pattern.node);
    Configuration::SetPropertyString("ScreenCastRestoreToken", "");

    auto window = MainWindow::Create(0ULL);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 60000));
    auto room = window->InitLiveRoom();
    auto record = std::make_shared<PipeWireNodeSource::Record>();
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
        [facade = PipeWireNodeFacade(pattern.node, record),
         delegate = std::weak_ptr<CaptureRoomDelegate>(room)](const std::string& id, const StreamSettings& settings) {
            auto capture = std::make_shared<Stream::ScreenCapture>(delegate, id, facade);
            const auto* share = dynamic_cast<const ScreenshareSettings*>(&settings);
            return share && capture->Init(*share) ? std::static_pointer_cast<StreamCapture>(capture) : nullptr;
        });
    const auto open = [&] {
        room->SetScreenCapturePreview(std::make_shared<ScreenCapturePreview>());
        return ScreenshareModalController::Create(window, room->GetRoomDialogs(), window->GetRoot());
    };

    QPointer<ScreenshareModalController> modal = open();
    ASSERT_TRUE(modal);
    ASSERT_TRUE(WaitFor([&] { return modal->GetPreviews().size() == 1; }, 20000)) << "the portal's one entry";
    ScreensharePreviewItemController* tile = modal->GetPreviews().front();
    EXPECT_TRUE(tile->GetChosenOnDesktop());
    EXPECT_FALSE(tile->GetIsWindow());
    EXPECT_EQ(tile->GetName(), QStringLiteral("Screen chosen on the desktop"));
    // In view, it still captures nothing: that would ask the desktop.
    ASSERT_TRUE(WaitFor([&] { return tile->GetIsCaptureEnabled(); }));
    EXPECT_FALSE(WaitFor([&] { return tile->HasCapture() || !record->tokens.empty(); }, 2000));
    EXPECT_FALSE(tile->HasStill());

    // Chosen: the desktop is asked once, one frame stays as the still, and the capture ends.
    tile->SetIsSelected(true);
    EXPECT_TRUE(modal->IsStartStreamEnabled());
    ASSERT_TRUE(WaitFor([&] { return tile->HasStill(); }, 20000));
    EXPECT_TRUE(WaitFor([&] { return !tile->HasCapture() && PipeWireObjects("PipeWire:Interface:Link").isEmpty(); }));
    EXPECT_EQ(record->tokens, std::vector<std::string>{""});
    EXPECT_EQ(record->closes, 1);

    const auto place = [&](ScreensharePreviewItemController* shown) {
        const auto windows = SwayWindows(QCoreApplication::applicationPid());
        const QPoint origin = windows.empty() ? QPoint() : windows.front().rect.topLeft();
        return origin + shown->mapToScene(QPointF(shown->width() / 2, shown->height() / 2)).toPoint();
    };
    QImage screen;
    std::string wrong;
    EXPECT_TRUE(WaitFor([&] {
        screen = SwayScreen();
        wrong = QuadrantsWrong(screen, place(tile));
        return wrong.empty();
    })) << wrong;
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    screen.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/wayland-screenshare-still.png"));

    // Opened again, the entry shows the desktop's last choice at once, without asking again.
    room->GetRoomDialogs()->CloseScreenshareModal();
    delete modal.data();
    modal = open();
    ASSERT_TRUE(modal);
    ASSERT_TRUE(WaitFor([&] { return modal->GetPreviews().size() == 1; }, 20000));
    tile = modal->GetPreviews().front();
    EXPECT_TRUE(tile->HasStill());
    EXPECT_TRUE(WaitFor([&] {
        wrong = QuadrantsWrong(SwayScreen(), place(tile));
        return wrong.empty();
    })) << wrong;
    EXPECT_EQ(record->tokens.size(), 1u);

    delete modal.data();
    room->SetScreenCapturePreview(nullptr);
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory({});
    // Qt's Wayland platform takes a closed window's surface from behind its swap chain: told first, the
    // window lets the chain go while the surface is still there (as the shell's view does).
    QPlatformSurfaceEvent going(QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed);
    QCoreApplication::sendEvent(window.get(), &going);
    window->destroy();
}

} // namespace
} // namespace Halvoren::Test
