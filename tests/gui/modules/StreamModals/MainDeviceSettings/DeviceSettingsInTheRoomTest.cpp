// The device settings modal in the real main window on lavapipe under Xvfb, in a room of the service on
// Janus in the test's network namespace: opened from the tool bar's camera menu, it previews the
// camera and the microphone's level live; SAVE starts the running participant stream again with the
// quality chosen (and its camera) and stores it, CANCEL leaves the stream and the stored keys as they were. The modal
// is saved as a picture along the way.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "support/TwoCameras.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
namespace {

namespace Config = Halvoren::Configuration;

class DeviceSettingsInTheRoomTest : public DrawnServiceRoomSuite<DeviceSettingsInTheRoomTest> {
protected:
    void SetUp() override
    {
        DrawnServiceRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        // Cameras to choose from (the captures themselves are the suite's generated ones).
        CameraBackend::SetCurrent(std::make_shared<TwoCameras>());
        for (const char* key : {Config::CameraNameConfigKey, Config::CameraEnabledConfigKey, Config::CameraQualityPresetConfigKey})
            Config::RemoveProperty(key);
    }
    void TearDown() override
    {
        DrawnServiceRoomSuite::TearDown();
        CameraBackend::SetCurrent(nullptr);
    }
    // The resolution the participant's running stream is set to start with (the generated captures
    // of the suite run on as they were made, where a camera starts again with it).
    int OwnResolution()
    {
        const auto stream = VideoRoom::Instance()->GetOutgoingStreamManager()->GetStream(room->GetLocalParticipantStreamID());
        return stream && stream->settings ? stream->settings->GetBasicSettings().video.resolution : 0;
    }
    QPoint Centre(QQuickItem* item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    QImage Read(MainWindow& window) { return ReadWindowImage(window.winId(), QRect(0, 0, window.width(), window.height())); }
    QImage ReadItem(MainWindow& window, QQuickItem* item)
    {
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return ReadWindowImage(window.winId(), area.toAlignedRect());
    }
    bool Hover(MainWindow& window, QQuickItem* item, QObject* popup)
    {
        QTest::mouseMove(&window, Centre(item) + QPoint(1, 0));
        QTest::mouseMove(&window, Centre(item));
        return WaitFor([&] { return popup->property("opened").toBool(); }, 5000);
    }
    // Opens the modal from the camera button's menu; the modal's item once it shows.
    QQuickItem* OpenFromTheCameraMenu(MainWindow& window, LiveRoomViewController& screen)
    {
        QQuickItem* cam = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (cam = screen.findChild<QQuickItem*>(u"camButton"_qs)) != nullptr; }, 5000));
        auto* menu = screen.findChild<QObject*>(u"camMenu"_qs);
        if (!cam || !menu)
            return nullptr;
        EXPECT_TRUE(Hover(window, cam, menu)) << "hovering Camera opens its menu";
        auto* row = menu->findChild<QQuickItem*>(u"settingsRow"_qs);
        if (!row || !WaitFor([&] { return row->isVisible() && row->isEnabled() && row->height() > 0; }, 5000)) {
            ADD_FAILURE() << "no camera settings row";
            return nullptr;
        }
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, Centre(row));
        QQuickItem* modal = nullptr;
        EXPECT_TRUE(WaitFor(
            [&] {
                modal = window.GetRoot()->findChild<QQuickItem*>(u"deviceSettingsModal"_qs);
                return modal && modal->isVisible() && modal->width() > 0;
            },
            10000))
            << "the device settings modal did not open";
        return modal;
    }
    void ClickButton(MainWindow& window, QQuickItem* modal, const char* name)
    {
        QQuickItem* button = modal->findChild<QQuickItem*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, Centre(button));
    }
};

TEST_F(DeviceSettingsInTheRoomTest, OpenedFromTheToolBarItPreviewsAndSaveRestartsTheRunningStream)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    const std::string own = room->GetLocalParticipantStreamID();
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    ASSERT_TRUE(WaitFor([&] { return outgoing->GetCapture(own) != nullptr; }, 20000)) << "the participant's stream runs";
    const int before = OwnResolution();
    ASSERT_NE(before, k1080p);

    auto window = MainWindow::Create(0ULL);
    // The pointer starts away from every control: nothing is hovered while the window maps.
    QCursor::setPos(QPoint(5, 5));
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    // The room's screen in the window, as entering the room makes it.
    room->CreateLiveRoomView(window);
    auto* screen = room->GetLiveRoomView();
    ASSERT_NE(screen, nullptr);

    QQuickItem* modal = OpenFromTheCameraMenu(*window, *screen);
    ASSERT_NE(modal, nullptr);
    auto settings = room->GetMainDeviceSettingsController();
    ASSERT_TRUE(settings && settings->IsModalLayout());
    ASSERT_TRUE(WaitFor([&] { return settings->IsPreviewRunning(); }, 10000)) << "the modal's preview runs";
    // The preview's picture moves in the window, and the microphone's level with it.
    QQuickItem* preview = modal->findChild<QQuickItem*>(u"previewCell"_qs);
    ASSERT_NE(preview, nullptr);
    QImage last = ReadItem(*window, preview);
    int changes = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            QTest::qWait(200);
            QImage next = ReadItem(*window, preview);
            changes += next != last;
            last = std::move(next);
            return changes >= 3;
        },
        15000))
        << "the preview does not move";
    // The preview is drawn over the room's own pictures beneath the modal: the bars beside its 4:3
    // picture are its own black (the renderer's fill), not the stage's or a tile's picture, however
    // dark, showing through.
    QQuickItem* capturer = modal->findChild<QQuickItem*>(u"capturerController"_qs);
    ASSERT_NE(capturer, nullptr);
    const auto barShowsThrough = [&](const QImage& cell, int x) {
        int bright = 0;
        for (int y = 8; y < cell.height() - 8; ++y)
            bright += std::max({qRed(cell.pixel(x, y)), qGreen(cell.pixel(x, y)), qBlue(cell.pixel(x, y))}) > 6;
        return bright;
    };
    EXPECT_TRUE(WaitFor([&] {
        const QImage cell = ReadItem(*window, capturer);
        return !cell.isNull() && barShowsThrough(cell, 4) == 0 && barShowsThrough(cell, cell.width() - 5) == 0;
    }, 10000)) << "the room's video shows through the preview's bars: " << barShowsThrough(ReadItem(*window, capturer), 4)
               << " / " << barShowsThrough(ReadItem(*window, capturer), capturer->width() - 5) << " pixels not black";
    float level = 0;
    EXPECT_TRUE(WaitFor([&] { return (level = settings->GetMicVolume()) > 0.01f; }, 10000)) << "the level stays at " << level;
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    Read(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/device-settings-modal-in-room.png"));

    // A higher quality, then SAVE: the running stream starts again with it, the modal goes and its
    // preview ends, and the quality is stored.
    settings->setProperty("cameraQuality", 1080);
    EXPECT_EQ(OwnResolution(), before) << "the modal's quality waits for SAVE";
    ClickButton(*window, modal, "deviceSettingsSave");
    EXPECT_TRUE(WaitFor([&] { return OwnResolution() == k1080p; }, 10000)) << "SAVE did not start the stream again in 1080p: " << OwnResolution();
    EXPECT_NE(outgoing->GetCapture(own), nullptr) << "the stream runs on";
    EXPECT_TRUE(WaitFor([&] { return !room->GetMainDeviceSettingsController() || !room->GetMainDeviceSettingsController()->IsModalLayout(); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return !settings->IsPreviewRunning(); }, 5000));
    EXPECT_EQ(Config::GetPropertyInt(Config::CameraQualityPresetConfigKey, -1), 2);
    const auto local = room->GetLocalParticipantStream();
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->IsVideoCaptureEnabled(false)) << "the camera stays on";
    EXPECT_TRUE(WaitFor([&] { return !window->GetRoot()->findChild<QQuickItem*>(u"deviceSettingsModal"_qs); }, 5000))
        << "the modal is gone from the window";

    // Opened again: another quality and CANCEL change nothing.
    QTest::mouseMove(window.get(), QPoint(5, 5));
    modal = OpenFromTheCameraMenu(*window, *screen);
    ASSERT_NE(modal, nullptr);
    settings = room->GetMainDeviceSettingsController();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->GetCameraResolution(), 1080) << "the modal starts from the running stream";
    settings->setProperty("cameraQuality", 480);
    ClickButton(*window, modal, "deviceSettingsCancel");
    EXPECT_TRUE(WaitFor([&] { return !window->GetRoot()->findChild<QQuickItem*>(u"deviceSettingsModal"_qs); }, 5000));
    QTest::qWait(500);
    EXPECT_EQ(OwnResolution(), k1080p) << "CANCEL changed the stream";
    EXPECT_EQ(Config::GetPropertyInt(Config::CameraQualityPresetConfigKey, -1), 2) << "CANCEL stored";

    window->hide();
}

} // namespace
} // namespace Halvoren::Test
