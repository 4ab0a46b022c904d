// A stream popped out of a live room into its own window, as the live room makes it: on a 2560 x 1440
// screen under openbox, drawn on lavapipe. The window shows the stream's current picture at once, sits
// at 70 % of the screen, moves its bars in full screen and fades them when the pointer rests, reports
// what it presents when the room asks, and puts the stream back on the stage when closed or when the
// device is lost.
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "NativeWindowUtils.h"
#include "capture/StreamIdentifier.h"
#include "display/VideoFrameMetadataHandler.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Room/StreamItem.h"
#include "modules/Stream/StreamController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "render/VulkanContext.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"
#include "support/gui/PersonAtTheScreen.h"
#include "support/gui/WindowImage.h"
#include "video/VideoFrameBuffer.h"
#include "windows/StreamWindow/StreamWindow.h"
#include "windows/StreamWindow/StreamWindowController.h"
#include "modules/RoomDialogs/RoomDialogs.h"

using Halvoren::Test::ReadWindowImage;
using Halvoren::Test::WaitFor;

namespace {

// Left half orange, right half blue.
std::shared_ptr<Halvoren::VideoFrameBuffer> Picture(int width, int height)
{
    auto frame = std::make_shared<Halvoren::RGBFrameBuffer>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = frame->buffer + (y * width + x) * 4;
            const bool left = x < width / 2;
            pixel[0] = left ? 0xf0 : 0x20;
            pixel[1] = left ? 0x80 : 0x60;
            pixel[2] = left ? 0x20 : 0xf0;
            pixel[3] = 0xff;
        }
    }
    return frame;
}

const std::string kScreenId =
    Halvoren::StreamIdentifier(Halvoren::StreamType::Screenshare, "screen-1", "user-alice", {}).ToString(true);

class StreamWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        room = LiveRoom::Create();
        room->StartInit();
    }
    void TearDown() override
    {
        room->Terminate();
        room.reset();
        QCoreApplication::processEvents();
    }
    // A stream whose video is on (its source captures and the room renders it), showing the picture.
    std::shared_ptr<StreamItem> PopOut(const std::string& id)
    {
        auto item = StreamItem::CreateOutgoing(room, id, "Alice's screen", capture);
        room->AddStream(item);
        EXPECT_TRUE(item->IsVideoDisplayEnabled());
        item->SetCurrentFrame(Picture(640, 360));
        item->SetPoppedOut(true);
        EXPECT_TRUE(WaitFor([&] { return room->GetStreamWindow(id) != nullptr; }));
        return item;
    }
    // What the X server shows of the window once it has the given size (any, when empty) and the
    // stream's title (white text) has reached it; null when that never happens.
    static QImage WaitForDocument(StreamWindow& window, QSize size)
    {
        const auto root = window.GetRootItem().lock();
        // The window's own chip: the stream view's tile has one of the same name, hidden out here.
        auto* bar = root->findChild<QQuickItem*>(QStringLiteral("actionBar"));
        auto* title = bar ? bar->findChild<QQuickItem*>(QStringLiteral("nameChip")) : nullptr;
        if (!title)
            return QImage();
        QImage image;
        const bool shown = WaitFor(
            [&] {
                if (!size.isEmpty() && window.size() != size)
                    return false;
                const QRect area = title->mapRectToScene(QRectF(0, 0, title->width(), title->height())).toRect();
                image = ReadWindowImage(window.winId(), QRect(QPoint(0, 0), window.size()));
                if (image.isNull())
                    return false;
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    for (int x = area.left(); x <= area.right(); ++x) {
                        if (image.rect().contains(x, y) && qRed(image.pixel(x, y)) > 0xe0 && qBlue(image.pixel(x, y)) > 0xe0)
                            return true;
                    }
                }
                return false;
            },
            20000);
        if (!shown && !image.isNull())
            Save(image, "stream-window-unmatched");
        return shown ? image : QImage();
    }
    static void Save(const QImage& image, const char* name)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + QLatin1String(name) + QStringLiteral(".png"));
    }

    // The picture's two halves as the X server shows them in the window, at the middle of each half of
    // the picture as fitted into the stream view.
    static std::pair<QRgb, QRgb> ShownHalves(StreamWindow& window)
    {
        StreamController* view = window.GetStreamController();
        const QRectF area = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        const qreal scale = std::min(area.width() / 640, area.height() / 360);
        const QPointF centre = area.center();
        const QPoint left = QPointF(centre.x() - 160 * scale, centre.y()).toPoint();
        const QPoint right = QPointF(centre.x() + 160 * scale, centre.y()).toPoint();
        const QImage image = ReadWindowImage(window.winId(), QRect(QPoint(0, 0), window.size()));
        if (image.isNull() || !image.rect().contains(left) || !image.rect().contains(right))
            return {};
        return {image.pixel(left), image.pixel(right)};
    }
    static bool Near(QRgb shown, int r, int g, int b)
    {
        return std::abs(qRed(shown) - r) <= 6 && std::abs(qGreen(shown) - g) <= 6 && std::abs(qBlue(shown) - b) <= 6;
    }
    static bool ShowsPicture(StreamWindow& window)
    {
        const auto [left, right] = ShownHalves(window);
        return Near(left, 0xf0, 0x80, 0x20) && Near(right, 0x20, 0x60, 0xf0);
    }

    std::shared_ptr<LiveRoom> room;
    std::shared_ptr<Halvoren::Test::TestCapture> capture = std::make_shared<Halvoren::Test::TestCapture>(
        std::weak_ptr<Halvoren::CaptureRoomDelegate>(), 0);
};

QQuickItem* Find(const std::shared_ptr<QQuickItem>& root, const char* name)
{
    return root->findChild<QQuickItem*>(QLatin1String(name));
}

TEST_F(StreamWindowTest, APoppedOutStreamShowsItsPictureAtOnceAndGoesBackWhenClosed)
{
    const auto item = PopOut(kScreenId);
    const std::shared_ptr<StreamWindow> window = room->GetStreamWindow(kScreenId);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->isExposed(); }, 20000));
    // 70 % of the 2560 x 1440 screen, centred, where the X server has it (not only where Qt thinks it is).
    const QRect centred(384, 216, 1792, 1007);
    // Qt hears of the place from the server after the server has it (the window manager's own first
    // placement may come in between).
    EXPECT_TRUE(WaitFor([&] {
        return NativeWindowUtils::GetRectFromWindowId(window->winId()) == centred && window->geometry() == centred;
    })) << "at " << NativeWindowUtils::GetRectFromWindowId(window->winId()).x() << ","
        << NativeWindowUtils::GetRectFromWindowId(window->winId()).y();
    EXPECT_EQ(window->geometry(), centred);
    EXPECT_EQ(window->minimumSize(), QSize(600, 400));
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);

    // The stage's current picture, before any new frame.
    StreamController* view = window->GetStreamController();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSourceWidth(), 640);
    EXPECT_TRUE(view->IsDetached());
    EXPECT_EQ(window->GetWindowController()->GetStreamController(), view);
    ASSERT_NE(window->GetPlayBar(), nullptr);
    EXPECT_TRUE(window->GetPlayBar()->IsPlayBarPoppedOut());
    // The full-screen bar's microphone, camera and speaker buttons act on the room's own devices.
    EXPECT_EQ(window->property("mainDeviceStateController").value<QObject*>(), static_cast<QObject*>(room->GetRoomDialogs()->GetMainDeviceStateController().get()));
    EXPECT_NE(window->property("mainDeviceStateController").value<QObject*>(), nullptr);
    const auto root = window->GetRootItem().lock();
    ASSERT_TRUE(root);
    QQuickItem* nameChip = Find(root, "actionBar")->findChild<QQuickItem*>(QStringLiteral("nameChip"));
    ASSERT_NE(nameChip, nullptr);
    EXPECT_TRUE(nameChip->isVisible());
    EXPECT_EQ(nameChip->property("chipText").toString(), QStringLiteral("Alice's screen"));
    EXPECT_FALSE(Find(root, "initials")->isVisible());
    const QImage shown = WaitForDocument(*window, QSize(1792, 1007));
    ASSERT_FALSE(shown.isNull()) << "the window's document never reached the screen";
    // The picture itself, drawn beneath the document, as it reached the X server.
    EXPECT_TRUE(WaitFor([&] { return ShowsPicture(*window); }, 20000))
        << std::hex << "left " << ShownHalves(*window).first << " right " << ShownHalves(*window).second;
    Save(ReadWindowImage(window->winId(), QRect(QPoint(0, 0), window->size())), "stream-window");

    // Its source stops its video: the initials over the tile's grey, as on the stage; back on, the picture.
    capture->SetVideoCaptureEnabled(false);
    EXPECT_TRUE(Find(root, "initials")->isVisible());
    EXPECT_TRUE(WaitFor([&] { return Near(ShownHalves(*window).first, 0x31, 0x31, 0x31); }, 20000))
        << std::hex << ShownHalves(*window).first;
    capture->SetVideoCaptureEnabled(true);
    EXPECT_FALSE(Find(root, "initials")->isVisible());
    EXPECT_TRUE(WaitFor([&] { return ShowsPicture(*window); }, 20000));

    // Closing puts it back on the stage; the room drops the window.
    window->close();
    EXPECT_FALSE(item->IsPoppedOut());
    EXPECT_TRUE(WaitFor([&] { return room->GetStreamWindow(kScreenId) == nullptr; }));
}

// The pop-out announced again while the stream is out: a new window takes its place, the first is
// released, and the new one shows the picture.
TEST_F(StreamWindowTest, PoppedOutAgainANewWindowReplacesTheFirst)
{
    const auto item = PopOut(kScreenId);
    std::weak_ptr<StreamWindow> first = room->GetStreamWindow(kScreenId);
    ASSERT_FALSE(first.expired());
    Q_EMIT item->IsPoppedOutChanged();
    ASSERT_TRUE(WaitFor([&] {
        const auto shown = room->GetStreamWindow(kScreenId);
        return shown && shown != first.lock();
    }));
    EXPECT_TRUE(WaitFor([&] { return first.expired(); })) << "the first window is released";
    const std::shared_ptr<StreamWindow> second = room->GetStreamWindow(kScreenId);
    ASSERT_TRUE(WaitFor([&] { return second->IsQmlReady() && second->isExposed(); }, 20000));
    EXPECT_TRUE(WaitFor([&] { return ShowsPicture(*second); }, 20000));
    second->close();
    EXPECT_FALSE(item->IsPoppedOut());
    EXPECT_TRUE(WaitFor([&] { return room->GetStreamWindow(kScreenId) == nullptr; }));
}

TEST_F(StreamWindowTest, FullScreenMovesTheBarsAndTheyFadeWhenThePointerRests)
{
    PopOut(kScreenId);
    const std::shared_ptr<StreamWindow> window = room->GetStreamWindow(kScreenId);
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->isExposed(); }, 20000));
    const auto root = window->GetRootItem().lock();
    QQuickItem* playBarRow = Find(root, "playBarContainer");
    QQuickItem* titleBar = Find(root, "actionBar");
    QQuickItem* buttons = Find(root, "topPanelActions");
    QQuickItem* stream = Find(root, "streamContainer");
    ASSERT_TRUE(playBarRow && titleBar && buttons && stream);
    // The document fills the window before the windowed arrangement is taken.
    ASSERT_TRUE(WaitFor([&] { return root->width() == window->width() && window->width() == 1792; }));
    const QRectF windowedTitle(titleBar->position(), titleBar->size());
    const qreal windowedRowWidth = playBarRow->width();
    auto* deviceActions = root->findChild<QObject*>(QStringLiteral("windowDeviceActions"));
    ASSERT_NE(deviceActions, nullptr);
    EXPECT_FALSE(deviceActions->property("active").toBool()) << "the room's devices are on its tool bar while windowed";

    // The play bar's button asks for full screen; the window follows it.
    window->GetPlayBar()->toggleFullScreen();
    EXPECT_TRUE(window->IsFullScreen());
    EXPECT_TRUE(window->GetWindowController()->IsFullScreen());
    EXPECT_TRUE(window->windowStates() & Qt::WindowFullScreen);
    // The bars take their full-screen places in a polish, which under load may come only after a few
    // passes of the event loop.
    WaitFor([&] {
        return titleBar->width() == 400 && buttons->width() == 400 && playBarRow->width() == 820
            && playBarRow->y() + playBarRow->height() == stream->height() - 100;
    });
    EXPECT_EQ(titleBar->width(), 400);
    EXPECT_EQ(buttons->width(), 400);
    EXPECT_EQ(playBarRow->width(), 820);
    EXPECT_DOUBLE_EQ(titleBar->x() + titleBar->width() / 2, stream->width() / 2);
    EXPECT_DOUBLE_EQ(playBarRow->y() + playBarRow->height(), stream->height() - 100);
    QQuickItem* playBar = Find(root, "windowPlayBarController");
    ASSERT_NE(playBar, nullptr);
    // Beside the play bar, the microphone, camera and speaker of the room's own devices; the two
    // stand together in the middle.
    ASSERT_TRUE(deviceActions->property("active").toBool());
    auto* devices = deviceActions->property("item").value<QQuickItem*>();
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->property("controller").value<QObject*>(), static_cast<QObject*>(room->GetRoomDialogs()->GetMainDeviceStateController().get()));
    const auto group = [&] {
        return devices->mapRectToItem(stream, QRectF(0, 0, devices->width(), devices->height()))
            .united(playBar->mapRectToItem(stream, QRectF(0, 0, playBar->width(), playBar->height())));
    };
    WaitFor([&] { return std::abs(group().center().x() - stream->width() / 2) <= 1; });
    EXPECT_NEAR(group().center().x(), stream->width() / 2, 1) << "the bars stand off the middle";
    // The whole screen, where the X server has it, also under a window manager that keeps floating
    // tool windows out of full screen.
    const QRect screen(0, 0, 2560, 1440);
    EXPECT_TRUE(WaitFor([&] { return NativeWindowUtils::GetRectFromWindowId(window->winId()) == screen; }));
    const QImage fullScreen = WaitForDocument(*window, screen.size());
    ASSERT_FALSE(fullScreen.isNull()) << "the window's document never reached the screen in full screen";
    Save(fullScreen, "stream-window-full-screen");

    // The pointer rests: the bars fade out; it moves: they come back.
    root->findChild<QObject*>(QStringLiteral("playBarTimer"))->setProperty("interval", 10);
    window->GetWindowController()->SetInactiveMouse(false);
    ASSERT_TRUE(WaitFor([&] { return window->GetWindowController()->IsInactiveMouse(); }));
    EXPECT_EQ(root->state(), QStringLiteral("FULLSCREENHIDDEN"));
    EXPECT_TRUE(WaitFor([&] { return titleBar->opacity() == 0.0; }));
    root->findChild<QObject*>(QStringLiteral("playBarTimer"))->setProperty("interval", 600000);
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), QPointF(50, 50), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &move);
    EXPECT_FALSE(window->GetWindowController()->IsInactiveMouse());
    EXPECT_EQ(root->state(), QStringLiteral("FULLSCREENVISIBLE"));

    // The maximise button of a full-screen window leaves full screen without maximising.
    QMetaObject::invokeMethod(Find(root, "maximizeButton"), "clicked");
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_FALSE(window->IsMaximized());
    // Back where it was before, the document too.
    EXPECT_TRUE(WaitFor([&] {
        return NativeWindowUtils::GetRectFromWindowId(window->winId()) == QRect(384, 216, 1792, 1007)
            && root->width() == 1792;
    }));
    EXPECT_FALSE(window->GetPlayBar()->IsFullScreen());
    EXPECT_FALSE(deviceActions->property("active").toBool());
    WaitFor([&] { return QRectF(titleBar->position(), titleBar->size()) == windowedTitle; });
    EXPECT_EQ(QRectF(titleBar->position(), titleBar->size()), windowedTitle);
    // The row is laid out again in a later polish.
    EXPECT_TRUE(WaitFor([&] { return playBarRow->width() == windowedRowWidth; })) << playBarRow->width();
    window->close();
}

// A remote application popped out: the window's play bar reaches the input that lies over its
// picture, so control can be asked for, taken and handed over from the window as on the stage.
TEST_F(StreamWindowTest, APoppedOutRemoteApplicationTakesItsInputInTheWindow)
{
    const std::string id =
        Halvoren::StreamIdentifier(Halvoren::StreamType::RemoteApp, "browser-1", "user-alice", {}).ToString(true);
    // A browser another participant runs in the room, as its stream arrives.
    const auto item = StreamItem::CreateIncoming(room, id, "Shared browser", true);
    room->AddStream(item);
    item->SetCurrentFrame(Picture(640, 360));
    item->SetPoppedOut(true);
    ASSERT_TRUE(WaitFor([&] { return room->GetStreamWindow(id) != nullptr; }));
    const std::shared_ptr<StreamWindow> window = room->GetStreamWindow(id);
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->isExposed(); }, 20000));
    const auto root = window->GetRootItem().lock();
    StreamController* view = window->GetStreamController();
    ASSERT_NE(view, nullptr);
    QQuickItem* input = view->findChild<QQuickItem*>(QStringLiteral("remoteAppInputController"));
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(view->IsRemoteApp());
    EXPECT_TRUE(input->isVisible()) << "the pointer goes to the application through the view";
    QObject* bar = Find(root, "windowPlayBarController");
    EXPECT_EQ(bar->property("remoteInput").value<QObject*>(), static_cast<QObject*>(input))
        << "the window's play bar has no way to ask for or hand over control";
    window->close();
    EXPECT_TRUE(WaitFor([&] { return room->GetStreamWindow(id) == nullptr; }));
}

// Escape leaves full screen, wherever the keys are: a click on the picture or a bar's button takes
// them from the play bar that had them when full screen began.
TEST_F(StreamWindowTest, EscapeLeavesFullScreen)
{
    PopOut(kScreenId);
    const std::shared_ptr<StreamWindow> window = room->GetStreamWindow(kScreenId);
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->isExposed(); }, 20000));
    window->GetPlayBar()->toggleFullScreen();
    ASSERT_TRUE(WaitFor([&] { return window->GetWindowController()->IsFullScreen(); }));
    window->GetRootItem().lock()->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !window->IsFullScreen(); })) << "Escape did not leave full screen";
    EXPECT_FALSE(window->GetPlayBar()->IsFullScreen());
    window->close();
}

// A person's pointer, through the X server, over a full-screen pop-out: moved about the picture's
// middle, clear of both bars, for three times the resting delay, the bars stay shown and never begin
// to fade; at rest they fade; moved again in the middle they come back.
TEST_F(StreamWindowTest, InFullScreenThePointerMovingAnywhereKeepsTheBars)
{
    Halvoren::Test::PersonAtTheScreen person(Halvoren::Test::Pace{300, 0, 0, 0});
    person.MoveTo(QPoint(1280, 720));
    PopOut(kScreenId);
    const std::shared_ptr<StreamWindow> window = room->GetStreamWindow(kScreenId);
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->isExposed(); }, 20000));
    const auto root = window->GetRootItem().lock();
    QQuickItem* titleBar = Find(root, "actionBar");
    QQuickItem* playBarRow = Find(root, "playBarContainer");
    ASSERT_TRUE(titleBar && playBarRow);
    window->GetPlayBar()->toggleFullScreen();
    const QRect screen(0, 0, 2560, 1440);
    ASSERT_TRUE(WaitFor([&] { return NativeWindowUtils::GetRectFromWindowId(window->winId()) == screen; }));
    ASSERT_FALSE(WaitForDocument(*window, screen.size()).isNull());

    const QPoint points[] = {{900, 500}, {1600, 560}, {1200, 900}, {1700, 850}, {1000, 650}};
    qreal lowest = 1.0;
    const auto watch = [&](QQuickItem* bar) {
        return QObject::connect(bar, &QQuickItem::opacityChanged, [&lowest, bar] { lowest = std::min(lowest, bar->opacity()); });
    };
    const QMetaObject::Connection watched[] = {watch(titleBar), watch(playBarRow)};
    QElapsedTimer moving;
    moving.start();
    for (int step = 0; moving.elapsed() < 4500; ++step)
        person.MoveTo(points[step % std::size(points)]);
    for (const auto& connection : watched)
        QObject::disconnect(connection);
    EXPECT_EQ(lowest, 1.0) << "the bars began to fade while the pointer moved";
    Save(ReadWindowImage(window->winId(), QRect(QPoint(0, 0), window->size())), "stream-window-full-screen-pointer-moving");

    EXPECT_TRUE(WaitFor([&] { return titleBar->opacity() == 0.0 && playBarRow->opacity() == 0.0; }, 5000))
        << "the bars stayed with the pointer at rest";
    // The title's background fades a little later than its text.
    QTest::qWait(700);
    Save(ReadWindowImage(window->winId(), QRect(QPoint(0, 0), window->size())), "stream-window-full-screen-pointer-resting");
    person.MoveTo(QPoint(1300, 700));
    EXPECT_TRUE(WaitFor([&] { return titleBar->opacity() == 1.0 && playBarRow->opacity() == 1.0; }, 5000))
        << "the bars did not come back when the pointer moved in the middle";
    window->GetPlayBar()->toggleFullScreen();
    window->close();
}

struct MetadataCase {
    const char* name;
    std::string streamId;
    bool reported;
};

class StreamWindowMetadata : public StreamWindowTest, public testing::WithParamInterface<MetadataCase> {};

TEST_P(StreamWindowMetadata, IsReportedForAStreamWithAnIdentifierOnly)
{
    const MetadataCase& c = GetParam();
    PopOut(c.streamId);
    const std::shared_ptr<StreamWindow> window = room->GetStreamWindow(c.streamId);
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto handler = std::make_shared<Halvoren::VideoFrameMetadataHandler>(window.get());
    const auto manager = room->GetVideoFrameMetadataManager();
    manager->AddHandler(c.streamId, handler);
    // The room's manager asks once a second.
    EXPECT_TRUE(WaitFor([&] { return handler->GetMetadata().has_value(); }, 3000) == c.reported);
    if (c.reported) {
        EXPECT_EQ(handler->GetMetadata()->sourceWidth, 640);
        EXPECT_GE(handler->GetMetadata()->displayWidth, 0);
    }
    manager->RemoveHandler(c.streamId, handler);
    window->close();
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamWindowMetadata,
                         testing::Values(MetadataCase{"Screen", kScreenId, true}),
                         [](const testing::TestParamInfo<MetadataCase>& info) { return info.param.name; });

TEST_F(StreamWindowTest, ALostDeviceClosesTheWindowAndTheStreamReturns)
{
    const auto item = PopOut(kScreenId);
    const std::shared_ptr<StreamWindow> window = room->GetStreamWindow(kScreenId);
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    Halvoren::Render::VulkanContext::GetContext(0)->ResetDevice();
    EXPECT_TRUE(WaitFor([&] { return !item->IsPoppedOut(); }));
    EXPECT_TRUE(WaitFor([&] { return room->GetStreamWindow(kScreenId) == nullptr; }));
}

} // namespace
