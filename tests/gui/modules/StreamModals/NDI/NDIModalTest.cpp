// The network-source dialog in the real main window over a room of the service on Janus in the test's
// network namespace, its sources those of the test NDI driver: the source found and previewed, the
// frame rate typed, START's record and the default file, and the integration window's way in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>

// The core header calls a member named like Qt's keyword macro.
#pragma push_macro("emit")
#undef emit
#include "capture/ndi/NDICapture.h"
#pragma pop_macro("emit")
#include "capture/StreamIdentifier.h"
#include "capture/ndi/NDIRuntime.h"
#include "capture/ndi/NDISourceManager.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "core/capture/NDITestDriverControl.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/StreamModals/NDI/NDIModalController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "support/gui/WindowImage.h"
#include "windows/AppIntegrationsModal/AppIntegrationsStreams.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

QString DefaultNDIFile()
{
    return QDir(QString::fromStdString(Configuration::GetFileLocation())).filePath("ndi-config.json");
}

class NDIModalTest : public DrawnServiceRoomSuite<NDIModalTest> {
protected:
    void SetUp() override
    {
        DrawnServiceRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        driver.Sources({{"Studio", "10.0.0.7:5961"}});
        driver.setVideo("Studio", HALVOREN_NDI_FOURCC('U', 'Y', 'V', 'Y'), 1280, 720, 0, 30, 1, true);
        // The host's network sources are received for real; its camera is generated.
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [generated = GeneratedCapture::Factory(160, 120)](const std::string& id, const StreamSettings& settings) {
                if (const auto* network = dynamic_cast<const NDIStreamSettings*>(&settings)) {
                    auto capture = std::make_shared<Stream::NDICapture>();
                    capture->SetSourceManager(NDIInstance::GetSourceManager());
                    if (!capture->Init(*network))
                        return std::shared_ptr<StreamCapture>();
                    return std::static_pointer_cast<StreamCapture>(capture);
                }
                return generated(id, settings);
            });
        QFile::remove(DefaultNDIFile());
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
            room->GetRoomDialogs()->CloseSourceModal(RoomDialogs::SourceModal::NDI);
        QCoreApplication::processEvents();
        if (window) {
            window->AdoptLiveRoom(nullptr);
            window->close();
        }
        window.reset();
        DrawnServiceRoomSuite::TearDown();
        QFile::remove(DefaultNDIFile());
    }
    NDIModalController* Modal() const
    {
        return qobject_cast<NDIModalController*>(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::NDI));
    }
    // The window's picture once the dialog has faded in with the state asked for and the screen has
    // stopped changing (the same picture read many times over).
    QImage Screenshot(const QString& name, QObject* dialog, const std::function<bool()>& drawn)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        QImage image;
        int same = 0;
        WaitFor([&] {
            if (!drawn() || dialog->property("opacity").toDouble() < 1.0)
                return false;
            const QImage next = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            same = !next.isNull() && next == image ? same + 1 : 0;
            image = next;
            return same >= 20;
        });
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name);
        return image;
    }

    NDITestDriverControl driver;
    std::shared_ptr<MainWindow> window;
};

TEST_F(NDIModalTest, TheSourceIsPreviewedAndStartPublishesIt)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    // The integration window's choice of a network source opens the room's dialog.
    MakeRoomStreams(room->GetRoomDialogs())->ShowNDIModal();
    QPointer<NDIModalController> modal = Modal();
    ASSERT_TRUE(modal);
    ASSERT_TRUE(WaitFor([&] { return modal->GetSourceSelected() == "Studio"; })) << log.Text();
    EXPECT_TRUE(modal->IsStartStreamEnabled());
    SourcePreview* preview = modal->GetSourcePreview();
    ASSERT_NE(preview, nullptr);
    // The preview receives the source at 480 lines; its metadata tells the source's own format.
    ASSERT_TRUE(WaitFor([&] { return preview->GetFrameCount() > 3 && preview->GetCurrentNDIMetadata(); })) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return modal->GetSourceDefaultResolution() == 720; }));
    EXPECT_DOUBLE_EQ(modal->GetFrameRate(), 30) << "never chosen: the source's";
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    const auto* previewRecord = dynamic_cast<const NDIStreamSettings*>(outgoing->GetStreamSettings(preview->GetStreamID()));
    ASSERT_NE(previewRecord, nullptr);
    EXPECT_EQ(previewRecord->video.resolution, k480p);

    // Each restart of the preview keeps its one registration with the room.
    const int handle = modal->GetVideoViewID();
    ASSERT_GE(handle, 0);
    int restarts = 0;
    QObject::connect(preview, &SourcePreview::streamIdChanged, modal, [&] { restarts += !preview->GetStreamID().empty(); });

    // What is typed in the frame-rate field when editing ends.
    QQuickItem* rate = modal->findChild<QQuickItem*>("frameRateTextInput");
    ASSERT_NE(rate, nullptr);
    struct Typed {
        const char* text;
        double rate;
    };
    for (const Typed& typed : {Typed{"abc", 60}, Typed{"0", 30}, Typed{"120", 60}, Typed{"0.5", 1}, Typed{"25", 25}}) {
        SCOPED_TRACE(typed.text);
        rate->setProperty("text", QString::fromUtf8(typed.text));
        QMetaObject::invokeMethod(rate, "editingFinished");
        EXPECT_DOUBLE_EQ(modal->GetFrameRate(), typed.rate);
    }
    EXPECT_TRUE(WaitFor([&] { return rate->property("text").toString() == "25"; }));
    EXPECT_GE(restarts, 4) << "every rate change restarts the preview";
    EXPECT_EQ(modal->GetVideoViewID(), handle);
    EXPECT_EQ(preview->GetStreamID(), StreamUtils::GetStreamIDForVideoView(handle, StreamType::NDI));
    modal->SetResolution(720);
    modal->SetBitRateByUser(4321);
    QQuickItem* smpte = modal->findChild<QQuickItem*>("smpteNotice");
    modal->SetAudioChannelLayout(6);
    EXPECT_TRUE(WaitFor([&] { return smpte->isVisible(); }));
    modal->SetAudioChannelLayout(2);
    EXPECT_TRUE(WaitFor([&] { return !smpte->isVisible(); }));
    ASSERT_TRUE(WaitFor([&] { return preview->GetFrameCount() > 3 && !preview->GetStreamID().empty(); }));
    EXPECT_FALSE(Screenshot("NDIModal.png", modal->findChild<QObject*>("ndiStreamModal"), [&] {
        return preview->GetFrameCount() > 3 && modal->findChild<QQuickItem*>("loadSettings")->isVisible();
    }).isNull());

    // START: the record of what is shown, then the default file.
    QMetaObject::invokeMethod(modal->findChild<QObject*>("ndiStreamModal"), "confirm");
    std::string published;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& stream : outgoing->GetStreamsWithTypes({StreamType::NDI}))
            if (stream->streamId.find("VideoView") == std::string::npos)
                published = stream->streamId;
        return !published.empty();
    })) << log.Text();
    const auto* record = dynamic_cast<const NDIStreamSettings*>(outgoing->GetStreamSettings(published));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->sourceName, "Studio");
    EXPECT_EQ(record->video.resolution, k720p);
    EXPECT_DOUBLE_EQ(record->video.frameRate, 25);
    EXPECT_EQ(record->minBitRate, 1000000);
    EXPECT_EQ(record->maxBitRate, 4321 * 1000);
    const auto saved = Configuration::ReadFromDisk<Configuration::NDISettingsEntity>({});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->sourceName, "Studio");
    EXPECT_EQ(saved->bitRate, 4321);
    ASSERT_TRUE(WaitFor([&] { return modal.isNull(); }));
}

// Without the NDI runtime the form tells why no source is ever found, and shows no rate of 0.
TEST_F(NDIModalTest, WithoutTheRuntimeTheFormSaysWhyNoSourceComes)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    // The process has loaded the test driver already: it finds nothing, as no runtime would.
    driver.Sources({});
    NDIRuntime::SetDriverPath("/nonexistent/libndi.so");
    MakeRoomStreams(room->GetRoomDialogs())->ShowNDIModal();
    QPointer<NDIModalController> modal = Modal();
    ASSERT_TRUE(modal);
    EXPECT_FALSE(modal->property("runtimeAvailable").toBool());
    auto* notice = modal->findChild<QQuickItem*>(QStringLiteral("ndiRuntimeMissing"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(WaitFor([&] { return notice->isVisible(); }));
    auto* rate = modal->findChild<QQuickItem*>(QStringLiteral("frameRateTextInput"));
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->property("text").toString().toStdString(), "");
    auto* followsSource = modal->findChild<QQuickItem*>(QStringLiteral("frameRateFollowsSource"));
    ASSERT_NE(followsSource, nullptr);
    EXPECT_TRUE(followsSource->isVisible());
    Screenshot("NDIModalWithoutRuntime.png", modal->findChild<QObject*>("ndiStreamModal"), [&] { return notice->isVisible(); });
    NDIRuntime::SetDriverPath(HALVOREN_NDI_TEST_DRIVER);
}

} // namespace
} // namespace Halvoren::Test
