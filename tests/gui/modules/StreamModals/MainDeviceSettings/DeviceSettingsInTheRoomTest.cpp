// The device settings modal in the real main window on lavapipe under Xvfb, in a room of the service on
// Janus in the test's network namespace: opened from the tool bar's camera menu, it previews the
// camera and the microphone's level live; SAVE starts the running participant stream again with the
// quality chosen (and its camera) and stores it, CANCEL leaves the stream and the stored keys as they were. The modal
// is saved as a picture along the way. With the application's own camera capture, SAVE opens the
// other camera in the other format and the second participant goes on receiving the stream from it.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

#include "capture/device/DeviceCapture.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "room/stream/VideoQualityAdapter.h"
#include "support/PulseAudioTestServer.h"
#include "support/TwoCameras.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

namespace Config = Halvoren::Configuration;

// What the second participant receives of one stream: the size of its latest picture and their count.
struct PicturesReceived : RTC::VideoSinkInterface<RTC::VideoFrame> {
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        std::lock_guard lock(mutex);
        size = QSize(frame.width(), frame.height());
        ++count;
    }
    QSize Size()
    {
        std::lock_guard lock(mutex);
        return size;
    }
    int Count()
    {
        std::lock_guard lock(mutex);
        return count;
    }
    std::mutex mutex;
    QSize size;
    int count = 0;
};

// Feeds a received stream's first video track to the sink while it lives.
class TrackWatch {
public:
    TrackWatch(RTC::scoped_refptr<RTC::MediaStreamInterface> stream, RTC::VideoSinkInterface<RTC::VideoFrame>* sink)
        : stream_(std::move(stream)), sink_(sink)
    {
        stream_->GetVideoTracks().front()->AddOrUpdateSink(sink_, RTC::VideoSinkWants());
    }
    ~TrackWatch() { stream_->GetVideoTracks().front()->RemoveSink(sink_); }

private:
    RTC::scoped_refptr<RTC::MediaStreamInterface> stream_;
    RTC::VideoSinkInterface<RTC::VideoFrame>* sink_;
};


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
    // The main window on screen with the room's screen in it, as entering the room makes it.
    void ShowTheRoomWindow(std::shared_ptr<MainWindow>& window)
    {
        window = MainWindow::Create(0ULL);
        // The pointer starts away from every control: nothing is hovered while the window maps.
        QCursor::setPos(QPoint(5, 5));
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
        room->CreateLiveRoomView(window);
        ASSERT_NE(room->GetLiveRoomView(), nullptr);
    }
    // That window, and the modal opened from there.
    void OpenInTheRoomWindow(std::shared_ptr<MainWindow>& window, QQuickItem*& modal)
    {
        ASSERT_NO_FATAL_FAILURE(ShowTheRoomWindow(window));
        modal = OpenFromTheCameraMenu(*window, *room->GetLiveRoomView());
        ASSERT_NE(modal, nullptr);
    }
    // The participant's stream from the application's own camera capture over synthetic cameras, the
    // first of them the stored choice.
    void UseOwnCameraCapture(int cameras)
    {
        CameraBackend::SetCurrent(CreateSyntheticCameraBackend(cameras));
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(nullptr);
        room->storedCamera = true;
        Config::SetPropertyString(Config::CameraNameConfigKey, "Synthetic Camera");
    }
    // The camera the participant's stream captures from: empty without one.
    std::string OwnCameraName()
    {
        const auto capture = std::dynamic_pointer_cast<Stream::DeviceCapture>(
            VideoRoom::Instance()->GetOutgoingStreamManager()->GetCapture(room->GetLocalParticipantStreamID()));
        return capture ? capture->GetVideoDeviceName().value_or("") : std::string("no camera capture");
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

    std::shared_ptr<MainWindow> window;
    QQuickItem* modal = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenInTheRoomWindow(window, modal));
    auto settings = room->GetRoomDialogs()->GetMainDeviceSettingsController();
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
    EXPECT_TRUE(WaitFor([&] { return !room->GetRoomDialogs()->GetMainDeviceSettingsController() || !room->GetRoomDialogs()->GetMainDeviceSettingsController()->IsModalLayout(); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return !settings->IsPreviewRunning(); }, 5000));
    EXPECT_EQ(Config::GetPropertyInt(Config::CameraQualityPresetConfigKey, -1), 2);
    const auto local = room->GetLocalParticipantStream();
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->IsVideoCaptureEnabled(false)) << "the camera stays on";
    EXPECT_TRUE(WaitFor([&] { return !window->GetRoot()->findChild<QQuickItem*>(u"deviceSettingsModal"_qs); }, 5000))
        << "the modal is gone from the window";

    // Opened again: another quality and CANCEL change nothing.
    QTest::mouseMove(window.get(), QPoint(5, 5));
    modal = OpenFromTheCameraMenu(*window, *room->GetLiveRoomView());
    ASSERT_NE(modal, nullptr);
    settings = room->GetRoomDialogs()->GetMainDeviceSettingsController();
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

// The participant's stream from the application's own camera capture: SAVE with the other camera and
// a higher quality opens that camera in that format on the running capture, and the second
// participant, who shows the host's camera (so it is sent unreduced), goes on receiving it at the new
// size.
TEST_F(DeviceSettingsInTheRoomTest, SaveOpensTheOtherCameraOnTheRunningCapture)
{
    UseOwnCameraCapture(2);
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    Config::SetPropertyInt(Config::CameraQualityPresetConfigKey, kCameraQuality480p30);
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    const auto connection = JoinOther("bob", 0, token);
    const auto bob = otherClients.back();
    const std::string own = room->GetLocalParticipantStreamID();
    const auto camera = [&] { return std::dynamic_pointer_cast<Stream::DeviceCapture>(outgoing->GetCapture(own)); };
    const auto cameraName = [&] { return OwnCameraName(); };
    ASSERT_TRUE(WaitFor([&] { return cameraName() == "Synthetic Camera"; }, 20000)) << cameraName();
    const std::shared_ptr<Stream::DeviceCapture> running = camera();

    // Bob shows the host's camera, as his stage would announce it.
    const auto adapter = room->GetVideoQualityAdapter();
    ASSERT_TRUE(adapter);
    const std::string shown = QJsonDocument(QJsonObject{
        {"type", "stream-active-speaker-broadcast"},
        {"streamId", QString::fromStdString(bob->primaryStreamId)},
        {"message", QJsonObject{{"current", QString::fromStdString(own)},
                                {"currentList", QJsonArray{QString::fromStdString(own)}}}}}).toJson(QJsonDocument::Compact).toStdString();
    Every resend(200);
    ASSERT_TRUE(WaitFor(
        [&] {
            if (adapter->GetObservers().empty() && resend())
                connection->SendDataChannelMessage(shown);
            return !adapter->GetObservers().empty();
        },
        20000))
        << "the host never heard that Bob shows its camera";
    PicturesReceived pictures;
    std::unique_ptr<TrackWatch> watch;
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto stream = bob->streams.incoming->GetIncomingMediaStream(own);
            if (!stream || stream->GetVideoTracks().empty())
                return false;
            watch = std::make_unique<TrackWatch>(stream, &pictures);
            return true;
        },
        30000))
        << log.Text();
    const auto size = [&] { return std::to_string(pictures.Size().width()) + " x " + std::to_string(pictures.Size().height()); };
    // The camera's 16:9 format for 480p.
    EXPECT_TRUE(WaitFor([&] { return pictures.Size() == QSize(640, 360); }, 30000)) << size();

    std::shared_ptr<MainWindow> window;
    QQuickItem* modal = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenInTheRoomWindow(window, modal));
    auto settings = room->GetRoomDialogs()->GetMainDeviceSettingsController();
    ASSERT_TRUE(settings);
    // The modal's picture of the real camera, and the level of a tone played where the microphone
    // hears it (the sound server's microphone is the default output's monitor).
    ASSERT_TRUE(WaitFor([&] { return settings->IsPreviewRunning(); }, 10000)) << "the modal's preview runs";
    QQuickItem* capturer = modal->findChild<QQuickItem*>(u"capturerController"_qs);
    ASSERT_NE(capturer, nullptr);
    EXPECT_TRUE(WaitFor([&] {
        const QImage cell = ReadItem(*window, capturer);
        return !cell.isNull() && cell.pixel(cell.width() / 2, cell.height() / 2) != cell.pixel(4, 4);
    }, 10000)) << "no camera picture in the preview";
    const int tone = std::atoi(PulseAudio::Pactl("load-module module-sine sink=halvoren_null frequency=440").c_str());
    ASSERT_GT(tone, 0) << "no tone";
    EXPECT_TRUE(WaitFor([&] { return settings->GetMicVolume() > 0.3f; }, 10000)) << settings->GetMicVolume();
    // The microphone button fills from its foot with the level.
    QQuickItem* micButton = modal->findChild<QQuickItem*>(u"previewMicButton"_qs);
    QQuickItem* circle = micButton ? micButton->findChild<QQuickItem*>(u"circle"_qs) : nullptr;
    ASSERT_NE(circle, nullptr);
    const auto meterShows = [&] {
        const QImage button = ReadItem(*window, circle);
        const int x = button.width() / 4;
        return !button.isNull() && button.pixel(x, button.height() - 6) != button.pixel(x, 6);
    };
    EXPECT_TRUE(WaitFor(meterShows, 10000)) << "the level does not show on the microphone button";
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    Read(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/device-settings-modal-real-camera.png"));
    PulseAudio::UnloadModule(tone);
    int other = -2;
    for (const DeviceInfo* device : settings->GetCameras())
        if (device->name == u"Synthetic Camera 2"_qs)
            other = device->id;
    ASSERT_GE(other, 0) << "the second camera is listed";
    settings->setProperty("selectedCameraId", other);
    settings->setProperty("cameraQuality", 720);
    EXPECT_EQ(cameraName(), "Synthetic Camera") << "the choice waits for SAVE";

    ClickButton(*window, modal, "deviceSettingsSave");
    EXPECT_TRUE(WaitFor([&] { return cameraName() == "Synthetic Camera 2"; }, 10000)) << cameraName();
    EXPECT_EQ(camera(), running) << "the running capture opened the other camera";
    const auto local = room->GetLocalParticipantStream();
    ASSERT_TRUE(local);
    EXPECT_TRUE(WaitFor([&] { return local->GetSourceSize() == QSize(1280, 720); }, 10000))
        << local->GetSourceWidth() << " x " << local->GetSourceHeight();
    const int before = pictures.Count();
    EXPECT_TRUE(WaitFor([&] { return pictures.Size() == QSize(1280, 720) && pictures.Count() > before + 20; }, 30000))
        << "Bob's pictures: " << pictures.Count() - before << " more, " << size();
    EXPECT_EQ(Config::GetPropertyString(Config::CameraNameConfigKey, {}), "Synthetic Camera 2");
    EXPECT_EQ(Config::GetPropertyInt(Config::CameraQualityPresetConfigKey, -1), int(kCameraQuality720p30));
    watch.reset();
    window->hide();
}

// The camera switched off in the lobby: in the room its button shows it off and turns it on, as it does
// for a camera that was on, instead of opening the device settings; the button then shows it on.
TEST_F(DeviceSettingsInTheRoomTest, ACameraSwitchedOffBeforeJoiningIsTurnedOnByItsButton)
{
    UseOwnCameraCapture(1);
    Config::SetPropertyBool(Config::CameraEnabledConfigKey, false);
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    ASSERT_TRUE(WaitFor([&] { return outgoing->GetCapture(room->GetLocalParticipantStreamID()) != nullptr; }, 20000))
        << "the participant's stream runs";
    EXPECT_EQ(OwnCameraName(), "") << "the camera switched off joins without its source";

    std::shared_ptr<MainWindow> window;
    ASSERT_NO_FATAL_FAILURE(ShowTheRoomWindow(window));
    auto* screen = room->GetLiveRoomView();
    QQuickItem* cam = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (cam = screen->findChild<QQuickItem*>(u"camButton"_qs)) != nullptr; }, 5000));
    QTest::qWait(1000);
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    Read(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/camera-switched-off-in-the-room.png"));
    EXPECT_FALSE(cam->property("disabled").toBool()) << "the camera reads as none";
    EXPECT_TRUE(cam->property("buttonDown").toBool()) << "the button does not show the camera off";

    // A hand comes to the button before it clicks.
    QTest::mouseMove(window.get(), Centre(cam) + QPoint(1, 0));
    QTest::mouseMove(window.get(), Centre(cam));
    QTest::qWait(300);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(cam));
    EXPECT_TRUE(WaitFor([&] { return OwnCameraName() == "Synthetic Camera"; }, 10000)) << OwnCameraName();
    const auto local = room->GetLocalParticipantStream();
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->IsVideoCaptureEnabled(false));
    EXPECT_TRUE(WaitFor([&] { return !cam->property("buttonDown").toBool(); }, 5000)) << "the button stays off";
    QTest::qWait(1000);
    EXPECT_EQ(window->GetRoot()->findChild<QQuickItem*>(u"deviceSettingsModal"_qs), nullptr)
        << "the click opened the device settings";
    QTest::mouseMove(window.get(), QPoint(5, 5));
    QTest::qWait(1500);
    Read(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/camera-turned-on-in-the-room.png"));

    // And off again, as for the other participant.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(cam));
    EXPECT_TRUE(WaitFor([&] { return !local->IsVideoCaptureEnabled(false); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return cam->property("buttonDown").toBool(); }, 5000));
    window->hide();
}

// Joined without a camera (switched off in the lobby, which joins as with none chosen), the own tile shows
// the initials from its first picture on: the black pictures that keep the stream's track alive are never
// shown as the person's video.
TEST_F(DeviceSettingsInTheRoomTest, WithoutACameraTheOwnTileShowsItsInitialsFromTheStart)
{
    UseOwnCameraCapture(1);
    Config::SetPropertyBool(Config::CameraEnabledConfigKey, false);
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    ASSERT_TRUE(WaitFor([&] { return outgoing->GetCapture(room->GetLocalParticipantStreamID()) != nullptr; }, 20000));
    const auto local = room->GetLocalParticipantStream();
    ASSERT_TRUE(local);

    std::shared_ptr<MainWindow> window;
    ASSERT_NO_FATAL_FAILURE(ShowTheRoomWindow(window));
    auto* thumbnails = room->GetLiveRoomView()->GetThumbnailsController();
    ASSERT_NE(thumbnails, nullptr);
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tile = thumbnails->GetStreamController(local->GetKey())) != nullptr; }, 10000));
    auto* initials = tile->findChild<QQuickItem*>(u"initials"_qs);
    ASSERT_NE(initials, nullptr);

    // Over the time the tile would wait for pictures of a camera that is not there, it shows the initials
    // throughout, and the window shows them on the tile's grey.
    bool shownThroughout = true;
    bool keepAlive = false;
    bool saved = false;
    // The room's screen fades in from under its cover.
    auto* cover = room->GetLiveRoomView()->findChild<QQuickItem*>(u"enterTransition"_qs);
    for (int look = 0; look < 35; ++look) {
        // (Until the strip shows it, the tile itself is not on screen.)
        shownThroughout = shownThroughout && (!tile->isVisible() || initials->isVisible())
            && !tile->property("videoDisplayEnabled").toBool();
        keepAlive = keepAlive || local->IsSourceReceivingFrames();
        if (!saved && (!cover || cover->opacity() == 0.0)) {
            QTest::qWait(300);
            QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
            Read(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/own-tile-without-a-camera.png"));
            const QImage circle = ReadItem(*window, initials);
            const QRgb centre = circle.pixel(circle.width() / 2, circle.height() / 2 + 20);
            EXPECT_GT(qGray(centre), 0x20) << "the tile is black where its initials should be: " << std::hex << centre;
            saved = true;
        }
        QTest::qWait(200);
    }
    EXPECT_TRUE(keepAlive) << "no keep-alive picture reached the tile";
    EXPECT_TRUE(shownThroughout) << "the tile showed the keep-alive pictures as video";
    EXPECT_TRUE(initials->isVisible());
    window->hide();
}

// In the room's modal every row shows whole, above CANCEL and SAVE, and a picker's value has the width
// its pickers leave it: the speaker's value lost a hidden pill's width ("Defaul…"), and the push-to-talk
// row was squeezed under the pickers.
TEST_F(DeviceSettingsInTheRoomTest, EveryRowOfTheModalShowsWhole)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    std::shared_ptr<MainWindow> window;
    QQuickItem* modal = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenInTheRoomWindow(window, modal));
    QQuickItem* cancel = modal->findChild<QQuickItem*>(u"deviceSettingsCancel"_qs);
    ASSERT_NE(cancel, nullptr);
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    // Past the modal's first layout and its pickers' lists.
    QTest::qWait(1000);
    const QRectF box = sceneRect(modal);
    const QRectF shown(box.left(), box.top(), box.width(), sceneRect(cancel).top() - box.top());
    for (const char* name : {"micComboBoxInput", "cameraComboBox", "speakerComboBox", "pushToTalkRow"}) {
        QQuickItem* row = modal->findChild<QQuickItem*>(QString::fromUtf8(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_TRUE(row->isVisible()) << name;
        EXPECT_GE(row->height(), row->implicitHeight() - 0.5) << name << ": squeezed to " << row->height();
        const QRectF place = sceneRect(row);
        // What clips it shows no more of it than its own rectangle.
        QRectF visible = shown;
        for (QQuickItem* above = row->parentItem(); above; above = above->parentItem())
            if (above->clip())
                visible &= sceneRect(above);
        EXPECT_TRUE(visible.contains(place)) << name << " at " << place.top() << ".." << place.bottom() << ", the modal shows "
                                           << visible.top() << ".." << visible.bottom();
    }
    // What the push-to-talk row holds stays inside its box (its icon's button stood out below it).
    QQuickItem* pushToTalk = modal->findChild<QQuickItem*>(u"pushToTalkRow"_qs);
    ASSERT_NE(pushToTalk, nullptr);
    const QRectF rowBox = sceneRect(pushToTalk).adjusted(-0.5, -0.5, 0.5, 0.5);
    QList<QQuickItem*> held;
    for (QQuickItem* line : pushToTalk->childItems())
        held += line->childItems();
    for (QQuickItem* inside : held) {
        if (!inside->isVisible() || inside->width() <= 0 || inside->height() <= 0)
            continue;
        EXPECT_TRUE(rowBox.contains(sceneRect(inside)))
                << inside->metaObject()->className() << " " << inside->objectName().toStdString() << " at "
                << sceneRect(inside).top() << ".." << sceneRect(inside).bottom() << ", the row " << rowBox.top() << ".."
                << rowBox.bottom();
    }
    // A picker that shows no pill of its own beside its value gives the value all the width up to its arrow.
    for (const char* name : {"micComboBoxInput", "cameraComboBox", "speakerComboBox"}) {
        QQuickItem* picker = modal->findChild<QQuickItem*>(QString::fromUtf8(name));
        QQuickItem* value = picker ? picker->findChild<QQuickItem*>(u"valueText"_qs) : nullptr;
        QObject* loader = picker ? picker->findChild<QObject*>(u"extraSelectedItemContentLoader"_qs) : nullptr;
        ASSERT_TRUE(value && loader) << name;
        auto* pill = loader->property("item").value<QQuickItem*>();
        if (pill && pill->isVisible())
            continue;
        EXPECT_GT(sceneRect(value).right(), sceneRect(picker).right() - 60)
            << name << ": \"" << value->property("text").toString().toStdString() << "\" is given " << value->width()
            << " px of the picker's " << picker->width();
    }
    Read(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/device-settings-rows-whole.png"));
    window->hide();
}

} // namespace
} // namespace Halvoren::Test
