// The editor-input modal opened from the room in the real main window (lavapipe, Xvfb with openbox)
// over a room of the service on Janus in the test's network namespace: its title per kind, START only
// with a source, the form's rules as a person meets them, and its picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "capture/editor/OVLSourceManager.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "core/capture/EditorTestIds.h"
#include "config/PersistenceEntity.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/StreamModals/OVL/OVLModalController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "support/EditorPluginProcess.h"
#include "support/LogTail.h"
#include "support/XWindowClient.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

class OVLModalTest : public DrawnServiceRoomSuite<OVLModalTest> {
protected:
    void SetUp() override
    {
        x.WarpPointer(1, 1);
        DrawnServiceRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        QFile::remove(QString::fromStdString(
            Configuration::GetInternalFilePath(Configuration::OVLSettingsEntity::DefaultFileName)));
        window = MainWindow::Create(0ULL);
        window->resize(1260, 710);
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
        window->AdoptLiveRoom(room);
        room->CreateLiveRoomView(window);
    }
    void TearDown() override
    {
        if (room)
            room->GetRoomDialogs()->CloseSourceModal(RoomDialogs::SourceModal::OVL);
        OVLSourceManager::Instance()->SetChannelPrefix({});
        QCoreApplication::processEvents();
        if (window) {
            window->AdoptLiveRoom(nullptr);
            window->close();
        }
        window.reset();
        DrawnServiceRoomSuite::TearDown();
    }

    OVLModalController* Open(int kind)
    {
        room->GetRoomDialogs()->ShowOVLModal(kind);
        return qobject_cast<OVLModalController*>(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::OVL));
    }
    QObject* Find(OVLModalController* modal, const char* name)
    {
        return modal->findChild<QObject*>(QString::fromUtf8(name));
    }

    // The screen once the window has presented a frame begun after everything the test changed (under
    // load a frame takes its time, and the picture lagged the form); the window manager may have placed
    // the window partly off the screen, so the screen's picture.
    QImage Shown()
    {
        const uint64_t presented = window->GetPresentCount();
        window->RequestFrame();
        EXPECT_TRUE(WaitFor([&] { return window->GetPresentCount() >= presented + 2; }, 15000)) << "presents";
        return ReadWindowImage(x.Root(), QRect(0, 0, 1280, 720));
    }

    XWindowClient x;
    std::shared_ptr<MainWindow> window;
};

// The last picture the second participant received of a stream, and how many came.
struct ReceivedPictures : RTC::VideoSinkInterface<RTC::VideoFrame> {
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        std::lock_guard lock(mutex);
        height = frame.height();
        ++count;
    }
    int Count()
    {
        std::lock_guard lock(mutex);
        return count;
    }
    int Height()
    {
        std::lock_guard lock(mutex);
        return height;
    }
    std::mutex mutex;
    int height = 0;
    int count = 0;
};

class PictureWatch {
public:
    PictureWatch(RTC::scoped_refptr<RTC::MediaStreamInterface> stream, RTC::VideoSinkInterface<RTC::VideoFrame>* sink)
        : stream_(std::move(stream)), sink_(sink)
    {
        stream_->GetVideoTracks().front()->AddOrUpdateSink(sink_, RTC::VideoSinkWants());
    }
    ~PictureWatch() { stream_->GetVideoTracks().front()->RemoveSink(sink_); }

private:
    RTC::scoped_refptr<RTC::MediaStreamInterface> stream_;
    RTC::VideoSinkInterface<RTC::VideoFrame>* sink_;
};

OVLSourceInfo Source(const char* id, OVLSourceType type, const char* name)
{
    OVLSourceInfo info;
    info.id = id;
    info.type = type;
    info.name = name;
    return info;
}

TEST_F(OVLModalTest, TheModalPerKindAndItsFormAsAPersonMeetsIt)
{
    // Premiere Pro, the first modal of the room: discovery stopped, the three known sources handed in as discovery would.
    OVLModalController* modal = Open(2);
    ASSERT_NE(modal, nullptr);
    OVLSettingsController* settings = modal->GetSettingsController();
    QObject* header = Find(modal, "settingsHeader");
    QObject* resolutionBox = Find(modal, "resolutionBox");
    ASSERT_TRUE(header && resolutionBox);
    EXPECT_FALSE(header->property("visible").toBool());
    // Shown before discovery answers, as a person sees it.
    auto* frame = qobject_cast<QQuickItem*>(Find(modal, "modalFrame"));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([&] { return frame->isEnabled(); }));
    settings->StopSourceDiscovery();
    settings->UpdateSources({Source("OVL-Test", kOVLSourceTest, "OVL test source"),
        Source("OVL-Avid", kOVLSourceAvid, "OVL from Avid Media Composer"),
        Source("OVL-PremierePro", kOVLSourcePremierePro, "OVL from Premiere Pro")});
    // Values set at once with the list: each box shows its entry (a list's own reset of the index came
    // after the index was read and left the source box empty).
    settings->SetAudioChannelLayoutInt(6);
    settings->SetResolutionInt(720);
    EXPECT_EQ(settings->GetSourceId(), u"OVL-PremierePro"_qs);
    EXPECT_TRUE(modal->IsStartStreamEnabled());
    QObject* form = settings->parent();
    const auto shows = [&](const char* box, const char* text) {
        const QObject* found = form->findChild<QObject*>(QString::fromUtf8(box));
        return found->property("displayText").toString() == QString::fromUtf8(text);
    };
    EXPECT_TRUE(WaitFor([&] {
        return shows("inputSourceBox", "OVL from Premiere Pro") && shows("resolutionBox", "720p")
            && shows("audioLayoutBox", "5.1");
    })) << form->findChild<QObject*>(u"inputSourceBox"_qs)->property("displayText").toString().toStdString();
    EXPECT_TRUE(WaitFor([&] { return header->property("visible").toBool(); }));
    EXPECT_TRUE(WaitFor([&] { return resolutionBox->property("enabled").toBool(); })) << "a source enables the pickers";

    // The range of an editing application's source is shown, not chosen; 5.1 brings the SMPTE note; an
    // overridden choice brings the playback note.
    EXPECT_FALSE(Find(modal, "videoRangeBox")->property("visible").toBool());
    EXPECT_TRUE(Find(modal, "videoRangeText")->property("visible").toBool());
    EXPECT_EQ(Find(modal, "videoRangeText")->property("valueText").toString(), u"Legal (Video)"_qs);
    EXPECT_TRUE(WaitFor([&] { return Find(modal, "smpteNote")->property("visible").toBool(); }));
    EXPECT_FALSE(Find(modal, "restartNote")->property("visible").toBool());
    QMetaObject::invokeMethod(settings, "userHasOverriddenSettings");
    EXPECT_TRUE(WaitFor([&] { return Find(modal, "restartNote")->property("visible").toBool(); }));
    // Custom colour shows primaries and transfer.
    EXPECT_FALSE(Find(modal, "customColorRow")->property("visible").toBool());
    // As a person picks it: the box's own entry (Custom, the last) and its activation.
    QObject* colourBox = Find(modal, "sourceColorBox");
    const int custom = int(settings->GetPredefinedColorCodePointsList().size()) - 1;
    colourBox->setProperty("currentIndex", custom);
    QMetaObject::invokeMethod(colourBox, "activated", Q_ARG(int, custom));
    EXPECT_EQ(settings->GetPredefinedColorCodePointsInt(), 0);
    EXPECT_TRUE(WaitFor([&] { return Find(modal, "customColorRow")->property("visible").toBool(); }));
    EXPECT_TRUE(WaitFor([&] { return shows("primariesBox", "Rec. 709"); }))
        << form->findChild<QObject*>(u"primariesBox"_qs)->property("displayText").toString().toStdString();

    WaitFor([&] { return window->GetToastHandler()->GetCurrentToast() == nullptr; }, 10000);
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    const QImage image = Shown();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/OVLModal.png")));

    struct Kind {
        int kind;
        const char* title;
    };
    // Each kind's title; each open closes the modal before it.
    for (const Kind& k : {Kind{0, "Stream OVL"}, Kind{1, "Stream Avid Media Composer (OVL)"},
             Kind{2, "Stream Premiere Pro (OVL)"}, Kind{7, "Stream OVL"}}) {
        OVLModalController* modal = Open(k.kind);
        ASSERT_NE(modal, nullptr) << k.kind;
        QObject* frame = Find(modal, "ovlStreamModal");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->property("title").toString(), QString::fromUtf8(k.title)) << k.kind;
        ASSERT_NE(modal->GetSettingsController(), nullptr);
        EXPECT_FALSE(modal->IsStartStreamEnabled()) << "no source is published here";
        EXPECT_EQ(modal->GetSettingsController()->GetSpecializationInt(), k.kind);
    }

}

// The plug-in process plays the test source on channels of this test's own: discovery selects it, the
// preview shows its picture, only the settings that shape the capture restart it, START publishes it
// at the chosen size to the second participant, and a second one is refused.
TEST_F(OVLModalTest, ThePreviewItsRestartsThePublicationAndTheRefusal)
{
    const std::string prefix = EditorTestSource::ChannelPrefix();
    EditorTestSource channels(prefix, "OVL-Test");
    OVLSourceManager::Instance()->SetChannelPrefix(prefix);
    EditorPluginProcess plugin;
    for (const char* channel : {"metadata 1024", "video 104857600", "audio 10485760"})
        ASSERT_EQ(plugin.Send("open " + channels.id + " " + channel), "ok");
    ASSERT_EQ(plugin.Send("metadata 1 1280 720 BGRA 25 1 1 48000 2 1 1 1 0"), "ok");
    plugin.SendWithoutAnswer("play 120 1280 720 440");
    // The host publishes no camera, and the room makes its captures itself, as the program does.
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    auto* manager = VideoRoom::Instance()->GetOutgoingStreamManager().get();
    manager->SetCaptureFactory({});
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    JoinOther("bob", 0, token);
    const auto bob = otherClients.back();

    OVLModalController* modal = Open(0);
    ASSERT_NE(modal, nullptr);
    OVLSettingsController* settings = modal->GetSettingsController();
    auto* preview = modal->findChild<SourcePreview*>(QStringLiteral("sourcePreview"));
    ASSERT_TRUE(settings && preview);
    ASSERT_TRUE(WaitFor([&] { return settings->GetSourceId() == QString::fromStdString(channels.id); }, 10000))
        << "discovery selects the playing source";
    EXPECT_TRUE(modal->IsStartStreamEnabled());
    EXPECT_TRUE(WaitFor([&] { return settings->GetResolution() == k720p; }, 10000)) << "the source's height";

    // The picture on screen: the plug-in's grey with its bright bar.
    auto* video = modal->findChild<QQuickItem*>(QStringLiteral("capturerController"));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(WaitFor([&] { return preview->GetFrameCount() > 5; }, 15000)) << log.Text();
    const auto isGrey = [](QColor c, int low, int high) {
        return std::abs(c.red() - c.green()) < 24 && std::abs(c.green() - c.blue()) < 24 && c.green() >= low
            && c.green() <= high;
    };
    EXPECT_TRUE(WaitFor([&] {
        const QRectF area = video->mapRectToScene(QRectF(0, 0, video->width(), video->height()));
        const QImage seen = ReadWindowImage(window->winId(), area.toRect());
        if (seen.isNull())
            return false;
        bool dark = false, bright = false;
        for (int y = 2; y < seen.height() - 2; ++y) {
            const QColor c = seen.pixelColor(seen.width() / 2, y);
            dark = dark || isGrey(c, 60, 120);
            bright = bright || isGrey(c, 200, 255);
        }
        return dark && bright;
    }, 15000)) << "the preview shows the source's picture";
    WaitFor([&] { return window->GetToastHandler()->GetCurrentToast() == nullptr; }, 10000);
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    Shown().save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/OVLModalPreview.png"));
    const std::string previewId = modal->GetPreviewStreamID();
    ASSERT_FALSE(previewId.empty());
    const auto previewSettings = [&] {
        return dynamic_cast<const OVLStreamSettings*>(manager->GetStreamSettings(previewId));
    };
    ASSERT_NE(previewSettings(), nullptr);
    EXPECT_EQ(previewSettings()->video.resolution, k480p) << "a preview is announced at 480";
    EXPECT_EQ(previewSettings()->video.frameRate, 0.0);

    struct Change {
        const char* what;
        std::function<void()> apply;
        bool restarts;
    };
    const std::vector<Change> changes = {
        {"frame rate", [&] { settings->SetFrameRate(30); }, false},
        {"frame sync", [&] { settings->SetFrameSyncEnabled(!settings->IsFrameSyncEnabled()); }, false},
        {"quality enhancement",
         [&] { settings->SetQualityEnhancementEnabled(!settings->IsQualityEnhancementEnabled()); }, false},
        {"bit rate", [&] { settings->SetBitRateByUser(4000); }, true},
        {"resolution", [&] { settings->SetResolution(k480p); }, true},
        {"audio layout", [&] { settings->SetAudioChannelLayout(StreamAudioChannelLayoutMono); }, true},
    };
    for (const Change& change : changes) {
        ASSERT_TRUE(WaitFor([&] { return !settings->IsUpdatingMetadata(); }));
        const size_t before = log.CountOf("Starting preview: ");
        change.apply();
        EXPECT_EQ(log.CountOf("Starting preview: "), before + (change.restarts ? 1 : 0)) << change.what;
        EXPECT_EQ(modal->GetPreviewStreamID(), previewId) << change.what << ": one registration over restarts";
    }
    ASSERT_NE(previewSettings(), nullptr);
    EXPECT_EQ(previewSettings()->minBitRate, 4000 * 1000);
    EXPECT_EQ(previewSettings()->maxBitRate, 4000 * 1000);
    EXPECT_EQ(previewSettings()->video.resolution, k480p);

    // START: the preview ends, the source goes out at the chosen size and rate, the settings are saved.
    const QString saved = QString::fromStdString(
        Configuration::GetInternalFilePath(Configuration::OVLSettingsEntity::DefaultFileName));
    QFile::remove(saved);
    QMetaObject::invokeMethod(Find(modal, "ovlStreamModal"), "confirm");
    EXPECT_EQ(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::OVL), nullptr);
    const auto published = [&] {
        std::vector<std::string> ids;
        for (const auto& stream : manager->GetStreamsWithTypes({StreamType::OVL}))
            if (stream->streamId != previewId)
                ids.push_back(stream->streamId);
        return ids;
    };
    ASSERT_TRUE(WaitFor([&] { return published().size() == 1; }, 15000)) << log.Text();
    EXPECT_EQ(manager->GetStreamSettings(previewId), nullptr) << "the preview capture ended";
    const std::string streamId = published().front();
    const auto* out = dynamic_cast<const OVLStreamSettings*>(manager->GetStreamSettings(streamId));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->sourceID, channels.id);
    EXPECT_EQ(out->video.resolution, k480p);
    EXPECT_EQ(out->video.frameRate, 30.0);
    EXPECT_EQ(out->maxBitRate, 4000 * 1000);
    EXPECT_TRUE(QFile::exists(saved));

    ReceivedPictures pictures;
    std::unique_ptr<PictureWatch> watch;
    ASSERT_TRUE(WaitFor([&] {
        const auto stream = bob->streams.incoming->GetIncomingMediaStream(streamId);
        if (!stream || stream->GetVideoTracks().empty())
            return false;
        watch = std::make_unique<PictureWatch>(stream, &pictures);
        return true;
    }, 30000)) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return pictures.Count() > 10; }, 30000)) << log.Text();
    EXPECT_EQ(pictures.Height(), 480) << "the chosen size";
    watch.reset();

    // A second editor stream without the right: refused, said, nothing saved.
    OVLModalController* second = Open(0);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitFor([&] { return second->IsStartStreamEnabled(); }, 10000));
    QFile::remove(saved);
    LogTail refused;
    const size_t toasts = window->GetToastHandler()->GetShown().size();
    QMetaObject::invokeMethod(Find(second, "ovlStreamModal"), "confirm");
    EXPECT_EQ(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::OVL), nullptr);
    EXPECT_TRUE(refused.Contains("Attempt to start stream disallowed"));
    EXPECT_TRUE(WaitFor([&] {
        const auto& shown = window->GetToastHandler()->GetShown();
        for (size_t i = toasts; i < shown.size(); ++i)
            if (shown[i].type == Toast::Type::Error)
                return true;
        return false;
    }));
    EXPECT_EQ(published().size(), 1u);
    EXPECT_FALSE(QFile::exists(saved));
    VideoRoom::Instance()->StopOutgoingStream(streamId);
    plugin.Kill();
}

// The editing application quit and its channels went between the choice and START: the selection
// stays (no source is listed), START closes the modal and publishes nothing, saves nothing, says nothing.
TEST_F(OVLModalTest, StartAfterTheSourceWentAwayPublishesNothing)
{
    const std::string prefix = EditorTestSource::ChannelPrefix();
    EditorTestSource channels(prefix, "OVL-Test");
    OVLSourceManager::Instance()->SetChannelPrefix(prefix);
    EditorPluginProcess plugin;
    for (const char* channel : {"metadata 1024", "video 104857600", "audio 10485760"})
        ASSERT_EQ(plugin.Send("open " + channels.id + " " + channel), "ok");
    ASSERT_EQ(plugin.Send("metadata 1 1280 720 BGRA 25 1 1 48000 2 1 1 1 0"), "ok");
    plugin.SendWithoutAnswer("play 120 1280 720 440");
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    auto* manager = VideoRoom::Instance()->GetOutgoingStreamManager().get();
    manager->SetCaptureFactory({});

    OVLModalController* modal = Open(0);
    ASSERT_NE(modal, nullptr);
    OVLSettingsController* settings = modal->GetSettingsController();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(WaitFor([&] { return settings->GetSourceId() == QString::fromStdString(channels.id); }, 10000));
    plugin.Kill();
    channels.Unlink();
    ASSERT_TRUE(WaitFor([&] { return !manager->GetOVLSourceWithID(channels.id); }, 10000)) << "discovery lost it";
    ASSERT_TRUE(WaitFor([&] { return settings->GetSources().isEmpty(); }, 10000));
    EXPECT_EQ(settings->GetSourceId(), QString::fromStdString(channels.id)) << "an empty list leaves the selection";
    EXPECT_TRUE(modal->IsStartStreamEnabled());

    const QString saved = QString::fromStdString(
        Configuration::GetInternalFilePath(Configuration::OVLSettingsEntity::DefaultFileName));
    QFile::remove(saved);
    LogTail started;
    const std::string previewId = modal->GetPreviewStreamID();
    QMetaObject::invokeMethod(Find(modal, "ovlStreamModal"), "confirm");
    EXPECT_EQ(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::OVL), nullptr);
    EXPECT_FALSE(started.Contains("Starting capture")) << started.Text();
    EXPECT_FALSE(started.Contains("Attempt to start stream disallowed")) << "the room allowed it";
    // The preview's own record may stay filed without a capture; nothing else is there.
    EXPECT_TRUE(WaitFor([&] { return manager->GetCapture(previewId) == nullptr; })) << "the preview ended";
    for (const auto& stream : manager->GetStreamsWithTypes({StreamType::OVL}))
        EXPECT_EQ(stream->streamId, previewId) << "published";
    EXPECT_FALSE(QFile::exists(saved));
}

// Modals opened one after another, of one kind (each closes the one before) and of others over it:
// each one's frame takes input once it has faded in, and a modal under another keeps it.
TEST_F(OVLModalTest, ModalsOpenedOneAfterAnotherTakeInput)
{
    using Kind = RoomDialogs::SourceModal;
    const auto takesInput = [&](Kind kind) {
        auto* modal = room->GetRoomDialogs()->GetSourceModal(kind);
        if (!modal)
            return false;
        const auto frames = modal->findChildren<QQuickItem*>(u"modalFrame"_qs);
        return !frames.isEmpty() && WaitFor([&] { return frames.back()->isEnabled(); });
    };
    struct Step {
        const char* what;
        std::function<void()> open;
        std::vector<Kind> enabled;
    };
    const std::vector<Step> steps = {
        {"two editor modals at once", [&] { Open(0), Open(2); }, {Kind::OVL}},
        {"a device modal over it", [&] { room->GetRoomDialogs()->ShowDeviceStreamModal(0); }, {Kind::DeviceStream, Kind::OVL}},
        {"the device modal again", [&] { room->GetRoomDialogs()->ShowDeviceStreamModal(0); }, {Kind::DeviceStream, Kind::OVL}},
        {"an editor modal after the device one closed",
         [&] { room->GetRoomDialogs()->CloseSourceModal(Kind::DeviceStream), Open(1); }, {Kind::OVL}},
        {"the screen-share modal", [&] { room->GetRoomDialogs()->ShowScreenshareModal(); }, {Kind::Screenshare, Kind::OVL}},
    };
    for (const Step& step : steps) {
        step.open();
        for (const Kind kind : step.enabled)
            EXPECT_TRUE(takesInput(kind)) << step.what << ": modal " << int(kind);
    }
    room->GetRoomDialogs()->CloseScreenshareModal();
}

} // namespace
} // namespace Halvoren::Test
