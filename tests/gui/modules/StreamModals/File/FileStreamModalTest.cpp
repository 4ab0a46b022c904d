// The media-file and URL modal in the real main window (lavapipe, Xvfb) over a room of the service on
// Janus in the test's network namespace: how a modal is made and when it is not, what each test clip
// makes of the form, saved settings from files, the URL's probe timing, the right asked for, and a file
// published from the modal that the second participant receives at the chosen size and rate.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "capture/file/FFmpegVideoFile.h"
#include "capture/file/VideoFileCapture.h"
#include "config/Configuration.h"
#include "core/capture/file/MediaClips.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/StreamModals/File/FileStreamModalController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "modules/ToolBar/ToolBarController.h"
#include "support/LogTail.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

// What the second participant receives of one stream: the size and the RTP times of its pictures.
struct ReceivedPictures : RTC::VideoSinkInterface<RTC::VideoFrame> {
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        std::lock_guard lock(mutex);
        size = QSize(frame.width(), frame.height());
        rtpTimes.push_back(frame.rtp_timestamp());
    }
    QSize Size()
    {
        std::lock_guard lock(mutex);
        return size;
    }
    // Pictures a second by the stream's own clock (90 kHz) over the pictures received. The sender
    // stamps a picture as it leaves, each no sooner than one period of the chosen rate after the last
    // (a busy machine only makes them later), so this stays at or under that rate whatever the load.
    double Rate()
    {
        std::lock_guard lock(mutex);
        uint64_t span = 0;
        for (size_t i = 1; i < rtpTimes.size(); ++i)
            span += uint32_t(rtpTimes[i] - rtpTimes[i - 1]);
        return span ? (rtpTimes.size() - 1) * 90000.0 / double(span) : 0;
    }
    int Count()
    {
        std::lock_guard lock(mutex);
        return int(rtpTimes.size());
    }
    std::mutex mutex;
    QSize size;
    std::vector<uint32_t> rtpTimes;
};

// Feeds a received stream's first video track to the sink while it lives.
class StreamWatch {
public:
    StreamWatch(RTC::scoped_refptr<RTC::MediaStreamInterface> stream, RTC::VideoSinkInterface<RTC::VideoFrame>* sink)
        : stream_(std::move(stream)), sink_(sink)
    {
        stream_->GetVideoTracks().front()->AddOrUpdateSink(sink_, RTC::VideoSinkWants());
    }
    ~StreamWatch() { stream_->GetVideoTracks().front()->RemoveSink(sink_); }

private:
    RTC::scoped_refptr<RTC::MediaStreamInterface> stream_;
    RTC::VideoSinkInterface<RTC::VideoFrame>* sink_;
};

QStringList Names(const QList<OptionItem*>& list)
{
    QStringList names;
    for (const OptionItem* item : list)
        names << item->GetName();
    return names;
}

class FileStreamModalTest : public DrawnServiceRoomSuite<FileStreamModalTest> {
protected:
    void SetUp() override
    {
        DrawnServiceRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        // The host's files play for real; its camera is generated.
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [generated = GeneratedCapture::Factory(160, 120)](const std::string& id, const StreamSettings& settings) {
                if (const auto* file = dynamic_cast<const FileStreamSettings*>(&settings)) {
                    auto capture = std::make_shared<Stream::VideoFileCapture>();
                    const StreamType type = file->parameters.locationKind == 1 ? StreamType::URL : StreamType::File;
                    if (!capture->Init(*file, type, nullptr, type == StreamType::File))
                        return std::shared_ptr<StreamCapture>();
                    return std::static_pointer_cast<StreamCapture>(capture);
                }
                return generated(id, settings);
            });
        FFmpegVideoFile::SetCertificateAuthorityFile(GetTestCertificates().caPath.toStdString());
        // A fresh data folder: no settings saved by an earlier test.
        QDir(QString::fromStdString(Configuration::GetFileLocation())).remove("file-config.json");
        QDir(QString::fromStdString(Configuration::GetFileLocation())).remove("url-config.json");
        window = MainWindow::Create(0ULL);
        window->resize(1260, 710);
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
        window->AdoptLiveRoom(room);
        room->CreateLiveRoomView(window);
    }
    void TearDown() override
    {
        FileStreamModalController::SetPathDialog({});
        if (room)
            room->GetRoomDialogs()->CloseFileStreamModal();
        QCoreApplication::processEvents();
        if (window) {
            window->AdoptLiveRoom(nullptr);
            window->close();
        }
        window.reset();
        FFmpegVideoFile::SetCertificateAuthorityFile("");
        DrawnServiceRoomSuite::TearDown();
    }

    FileStreamModalController* Open(StreamType type)
    {
        room->GetRoomDialogs()->ShowFileStreamModal(type, false, {}, {});
        return room->GetRoomDialogs()->GetFileStreamModal();
    }
    static bool Probed(FileStreamModalController* modal, int timeoutMs = 20000)
    {
        return WaitFor([&] { return modal->GetProbesInFlight() == 0; }, timeoutMs);
    }
    QImage Screenshot(const QString& name)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        // The dialog fades in with the window's frames, which come slowly on a software device.
        WaitFor([] { return false; }, 3000);
        QImage image;
        WaitFor([&] {
            image = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            return !image.isNull();
        });
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name);
        return image;
    }

    // Whether an Error toast with that text was shown since the count of toasts was `since`.
    bool ErrorToastShown(size_t since, const QString& text)
    {
        return WaitFor([&] {
            const auto& shown = window->GetToastHandler()->GetShown();
            for (size_t i = since; i < shown.size(); ++i)
                if (shown[i].type == Toast::Type::Error && shown[i].message.contains(text))
                    return true;
            return false;
        });
    }
    size_t ToastCount() const { return window->GetToastHandler()->GetShown().size(); }

    std::shared_ptr<MainWindow> window;
};

TEST_F(FileStreamModalTest, AModalIsMadeOnlyWithAllItNeedsAndLeavesNothingWhenNot)
{
    QTemporaryDir folder;
    const auto write = [&](const char* name, const char* text) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return QUrl::fromLocalFile(file.fileName());
    };
    const QUrl broken = write("Broken.qml", "import QtQuick\nFileStreamModalController { width: }\n");
    const QUrl wrongRoot = write("Item.qml", "import QtQuick\nItem {}\n");
    const QUrl good = StreamModals::DocumentUrl("File/FileStreamModal.qml");
    QQuickItem* parent = window->GetRoot();
    std::shared_ptr<MainWindow> unready = MainWindow::Create(0ULL); // not shown: no engine yet
    struct Case {
        const char* name;
        std::shared_ptr<MainWindow> window;
        QQuickItem* parent;
        QUrl document;
        bool withRoom;
        const char* logLine;
    };
    const Case cases[] = {
        {"no window", nullptr, parent, good, true, nullptr},
        {"no parent", window, nullptr, good, true, nullptr},
        {"no engine", unready, parent, good, true, nullptr},
        {"syntax error", window, parent, broken, true, "Error loading QML: "},
        {"wrong root type", window, parent, wrongRoot, true, nullptr},
        {"no live room", window, parent, good, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.withRoom)
            window->AdoptLiveRoom(nullptr);
        LogTail log;
        auto* made = StreamModals::Create<FileStreamModalController>(
            c.window, c.withRoom ? room->GetRoomDialogs() : nullptr, c.document, c.parent);
        EXPECT_EQ(made, nullptr);
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine)) << log.Text();
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(parent->findChildren<FileStreamModalController*>().isEmpty()) << "nothing left under the parent";
        window->AdoptLiveRoom(room);
    }
    unready.reset();

    // With all of it: opened under the parent, bound to the room; a second opening replaces the first.
    QPointer<FileStreamModalController> first = Open(StreamType::File);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentItem(), room->GetLiveRoomView());
    EXPECT_FALSE(first->IsURL());
    QPointer<FileStreamModalController> second = Open(StreamType::URL);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->IsURL());
    EXPECT_TRUE(WaitFor([&] { return first.isNull(); }));
    // CANCEL closes through the controller, which is gone on the next turn of the loop.
    QMetaObject::invokeMethod(second->findChild<QObject*>("fileStreamModal"), "cancel");
    EXPECT_EQ(room->GetRoomDialogs()->GetFileStreamModal(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return second.isNull(); }));
}

// Each clip, chosen in the form (detected values taken): the "Default for source" entries, the
// selections, the bit rate and the preview's texts; a file cut short says so and keeps START off.
TEST_F(FileStreamModalTest, EachClipFillsTheFormAfterItsProbe)
{
    struct Case {
        const char* clip;
        QStringList firstEntries; // resolution, frame rate, pixel format, sample rate, channel layout
        int resolution;
        QString frameRateText;
        int pixelFormat, sampleRate, layout, bitRate;
        QString previewResolution;
    };
    const Case cases[] = {
        {"uhd_422_10bit_51.mov",
         {"1080p", "23.976", "10-bit 4:2:0", "48 kHz", "5.1"}, 1080, "23.98", 4, 48000, 6, 12000, u"1920 \u00d7 1080"_qs},
        {"wide_silent.mp4", {"720p", "25", "8-bit 4:2:0", "Unknown", "Other"}, 720, "25", 1, 0, -1, 3000,
         u"1280 \u00d7 536"_qs},
        {"fast120.mp4", {"480p", "120", "8-bit 4:2:0", "Unknown", "Other"}, 480, "60", 1, 0, -1, 1000,
         u"320 \u00d7 240"_qs},
        {"h264_aac.mp4", {"480p", "25", "8-bit 4:2:0", "44.1 kHz", "Stereo"}, 480, "25", 1, 44100, 2, 1000,
         u"320 \u00d7 240"_qs},
    };
    FileStreamModalController* modal = Open(StreamType::File);
    ASSERT_NE(modal, nullptr);
    // A fresh modal: the defaults, START off.
    EXPECT_EQ(modal->GetResolution(), 1080);
    EXPECT_EQ(modal->GetFrameRate(), 24.0);
    EXPECT_EQ(modal->GetPixelFormatInt(), 1);
    EXPECT_TRUE(modal->IsTessalineScalingEnabled());
    EXPECT_EQ(modal->GetBitRate(), 5000);
    EXPECT_EQ(modal->GetAudioSampleRateInt(), 48000);
    EXPECT_EQ(modal->GetAudioChannelLayoutSelectedInt(), 2);
    EXPECT_EQ(modal->GetPlaybackPrivilegesInt(), 0);
    EXPECT_FALSE(modal->IsStartStreamEnabled());
    auto* preview = modal->findChild<SourcePreview*>("sourcePreview");
    ASSERT_NE(preview, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        modal->SetFileLocation(QString::fromStdString(MediaClipPath(c.clip)));
        modal->readVideoFileMetadata(true);
        ASSERT_TRUE(Probed(modal));
        EXPECT_TRUE(modal->IsStartStreamEnabled());
        const QStringList firsts{modal->GetResolutionList()[0]->GetName(), modal->GetFrameRateList()[0]->GetName(),
                                 modal->GetPixelFormatList()[0]->GetName(), modal->GetAudioSampleRateList()[0]->GetName(),
                                 modal->GetAudioChannelLayoutList()[0]->GetName()};
        QStringList expected;
        for (const QString& value : c.firstEntries)
            expected << "Default for source (" + value + ")";
        EXPECT_EQ(firsts, expected);
        EXPECT_EQ(modal->GetResolution(), c.resolution);
        EXPECT_EQ(modal->GetFrameRateString(), c.frameRateText);
        EXPECT_EQ(modal->GetPixelFormatInt(), c.pixelFormat);
        EXPECT_EQ(modal->GetAudioSampleRateInt(), c.sampleRate);
        EXPECT_EQ(modal->GetAudioChannelLayoutSelectedInt(), c.layout);
        EXPECT_EQ(modal->GetBitRate(), c.bitRate);
        EXPECT_EQ(preview->GetResolutionName(), c.previewResolution);
        EXPECT_EQ(modal->GetResolutionList().size(), 5) << "the lists keep their lengths";
    }
    EXPECT_EQ(Names(modal->GetPlaybackPrivilegesList()), (QStringList{"All participants", "You only"}));

    // Clear leaves START as it was; START without a file then says so in the form and keeps the modal.
    auto* clear = modal->findChild<QObject*>("clearFileButton");
    ASSERT_NE(clear, nullptr);
    QMetaObject::invokeMethod(clear, "clicked");
    EXPECT_TRUE(modal->GetFileLocation().isEmpty());
    EXPECT_TRUE(modal->IsStartStreamEnabled());
    QMetaObject::invokeMethod(modal->findChild<QObject*>("fileStreamModal"), "confirm");
    ASSERT_EQ(room->GetRoomDialogs()->GetFileStreamModal(), modal);
    EXPECT_EQ(modal->GetLocationProblem(), u"Choose a video file to stream."_qs);
    auto* problem = modal->findChild<QQuickItem*>("urlProblem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(WaitFor([&] { return problem->isVisible(); }));
    EXPECT_TRUE(VideoRoom::Instance()->GetOutgoingStreamManager()->GetStreamsWithTypes({StreamType::File}).empty());
    Screenshot("FileStreamModalStartWithoutFile.png");

    // The truncated file: an Error toast, START off, the preview cleared; the entries keep their labels.
    const size_t toasts = ToastCount();
    modal->SetFileLocation(QString::fromStdString(TruncatedClipPath("h264_aac.mp4")));
    modal->readVideoFileMetadata(true);
    ASSERT_TRUE(Probed(modal));
    EXPECT_FALSE(modal->IsStartStreamEnabled());
    EXPECT_TRUE(modal->GetLocationProblem().isEmpty()) << "a file chosen again takes the notice away";
    EXPECT_TRUE(ErrorToastShown(toasts, "something wrong with the selected media"));
    EXPECT_EQ(preview->GetResolutionName(), u"\u2013"_qs);
    EXPECT_EQ(modal->GetResolutionList()[0]->GetName(), "Default for source (480p)");

    // Writers refuse what no list offers, but for the sample rate, which takes any value.
    modal->SetAudioSampleRateSelected(96000);
    modal->SetAudioChannelLayoutSelected(3);
    modal->SetPlaybackPrivilegesSelected(2);
    EXPECT_EQ(modal->GetAudioSampleRateInt(), 96000);
    EXPECT_EQ(modal->GetAudioChannelLayoutSelectedInt(), 2);
    EXPECT_EQ(modal->GetPlaybackPrivilegesInt(), 0);
    for (const auto& [typed, held] : {std::pair{75.0, 60.0}, {-1.0, 0.0}, {29.97, 29.97}}) {
        modal->SetFrameRate(typed);
        EXPECT_EQ(modal->GetFrameRate(), held) << typed;
    }
    for (const auto& [written, held] : {std::pair{50000, 36000}, {100, 1000}, {1234, 1234}}) {
        modal->SetBitRateByUser(written);
        EXPECT_EQ(modal->GetBitRate(), held) << written;
    }
}

// Saved settings: exported and imported through the dialog's seam (a cancelled dialog changes
// nothing), and a file's values that no list offers are not taken.
TEST_F(FileStreamModalTest, SettingsGoToFilesAndComeBackWithTheirFaultsLeftOut)
{
    QTemporaryDir folder;
    const QString exported = folder.filePath("mine.hvc-file");
    QString answer;
    QString filterAsked;
    FileStreamModalController::SetPathDialog([&](bool, const QString&, const QString&, const QString& filter) {
        filterAsked = filter;
        return answer;
    });
    FileStreamModalController* modal = Open(StreamType::File);
    ASSERT_NE(modal, nullptr);
    modal->exportSettings();
    EXPECT_FALSE(QFile::exists(exported)) << "no location chosen: nothing written";
    const QString clip = QString::fromStdString(MediaClipPath("h264_aac.mp4"));
    modal->SetFileLocation(clip);
    modal->readVideoFileMetadata(true);
    ASSERT_TRUE(Probed(modal));
    modal->SetResolution(720);
    modal->SetBitRateByUser(7000);
    answer = "";
    modal->exportSettings();
    EXPECT_TRUE(folder.isValid() && QDir(folder.path()).isEmpty()) << "cancelled";
    answer = exported;
    modal->exportSettings();
    EXPECT_EQ(filterAsked, "*.hvc-file");
    ASSERT_TRUE(QFile::exists(exported));

    // A changed form, then the import: the saved choices come back.
    modal->SetResolution(1080);
    modal->SetBitRateByUser(2000);
    modal->importSettings();
    ASSERT_TRUE(Probed(modal));
    EXPECT_EQ(modal->GetResolution(), 720);
    EXPECT_EQ(modal->GetBitRate(), 7000);
    EXPECT_EQ(modal->GetFileLocation(), clip);
    answer = "";
    modal->SetResolution(1080);
    modal->importSettings();
    EXPECT_EQ(modal->GetResolution(), 1080) << "cancelled";

    // Values outside the lists: the bit rate falls back to 3000, the sample rate is taken as saved,
    // the rest stays as it was.
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject body = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    for (const auto& [key, value] : {std::pair{"Bitrate", 50000}, {"Quality", 1440}, {"AudioSampleRate", 96000},
                                     {"ChannelLayout", 3}, {"PixelFormat", 9}}) {
        for (auto it = body.begin(); it != body.end(); ++it)
            if (it.key().endsWith(QString(".") + key))
                it.value() = value;
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(body).toJson());
    file.close();
    answer = exported;
    modal->importSettings();
    ASSERT_TRUE(Probed(modal));
    EXPECT_EQ(modal->GetBitRate(), 3000);
    EXPECT_EQ(modal->GetResolution(), 1080);
    EXPECT_EQ(modal->GetAudioSampleRateInt(), 96000);
    EXPECT_EQ(modal->GetAudioChannelLayoutSelectedInt(), 2);
    EXPECT_EQ(modal->GetPixelFormatInt(), 1);
}

// URLs: typing probes once, a second after the first keystroke; a slow probe of an earlier address
// that ends after the probe of the current one changes nothing.
TEST_F(FileStreamModalTest, TheProbeOfTheLatestAddressIsTheOneShown)
{
    QFile clipFile(QString::fromStdString(MediaClipPath("h264_aac.mp4")));
    ASSERT_TRUE(clipFile.open(QIODevice::ReadOnly));
    const QByteArray clip = clipFile.readAll();
    const auto serve = [&clip] {
        FakeResponse response;
        response.body = clip;
        response.headers.emplace_back("Content-Type", "video/mp4");
        return response;
    };
    fake.On("", "/fast.mp4", [&](const ReceivedRequest&) { return serve(); });
    fake.On("", "/slow.mp4", [](const ReceivedRequest&) { return std::optional<FakeResponse>(); });
    FileStreamModalController* modal = Open(StreamType::URL);
    ASSERT_NE(modal, nullptr);
    auto* input = modal->findChild<QObject*>("urlFileInput");
    ASSERT_NE(input, nullptr);

    LogTail log;
    const std::string fast = fake.BaseUrl() + "/fast.mp4";
    for (const std::string& typed : {fake.BaseUrl() + "/fa", fake.BaseUrl() + "/fast.m", fast})
        input->setProperty("text", QString::fromStdString(typed));
    EXPECT_EQ(modal->GetFileLocation().toStdString(), fast) << "the location follows every keystroke";
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Reading metadata"); }, 3000));
    ASSERT_TRUE(Probed(modal));
    WaitFor([] { return false; }, 1200);
    const std::string text = log.Text();
    size_t probes = 0;
    for (size_t at = text.find("Reading metadata for file at"); at != std::string::npos;
         at = text.find("Reading metadata for file at", at + 1))
        ++probes;
    EXPECT_EQ(probes, 1u) << text;
    EXPECT_TRUE(modal->IsStartStreamEnabled());

    // The slow address first, then the fast one; the slow answer comes last.
    modal->SetFileLocation(QString::fromStdString(fake.BaseUrl() + "/slow.mp4"));
    modal->readVideoFileMetadata(true);
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() >= 1; }, 10000));
    modal->SetFileLocation(QString::fromStdString(fast));
    modal->SetResolution(1080);
    modal->readVideoFileMetadata(false);
    ASSERT_TRUE(WaitFor([&] { return modal->GetProbesInFlight() == 1; }, 20000));
    EXPECT_TRUE(modal->IsStartStreamEnabled());
    fake.AnswerStalled(FakeResponse{404, {}, {}});
    ASSERT_TRUE(Probed(modal));
    EXPECT_TRUE(modal->IsStartStreamEnabled()) << "the failed probe of the old address is dropped";
    EXPECT_EQ(modal->GetResolution(), 1080);
    EXPECT_TRUE(log.Contains("no longer chosen")) << log.Text();
}

// From the tool bar to the second participant: the modal's choices (an uncommitted bit rate typed
// last included) reach Bob's picture; with the file stream running and no right to parallel streams,
// the URL modal still starts, for it asks for URLs.
TEST_F(FileStreamModalTest, AFileStartedFromTheModalReachesTheOtherParticipant)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    JoinOther("bob", 0, token);
    const auto bob = otherClients.back();
    ASSERT_FALSE(room->GetRoomAccess()->IsParallelStreamsEnabled());

    auto* toolBar = room->GetLiveRoomView()->findChild<ToolBarController*>("toolBarController");
    ASSERT_NE(toolBar, nullptr);
    toolBar->showFileStreamModal();
    QPointer<FileStreamModalController> modal = room->GetRoomDialogs()->GetFileStreamModal();
    ASSERT_TRUE(modal);
    modal->SetFileLocation(QString::fromStdString(MediaClipPath("h264_aac.mp4")));
    modal->readVideoFileMetadata(true);
    ASSERT_TRUE(Probed(modal));
    modal->SetResolution(480);
    modal->SetFrameRate(15);
    ASSERT_TRUE(WaitFor([&] { return modal->findChild<SourcePreview*>("sourcePreview")->isVisible(); }));
    const QImage shown = Screenshot("FileStreamModal.png");
    EXPECT_FALSE(shown.isNull());

    // A bit rate typed and not yet committed, then START.
    auto* field = modal->findChild<QQuickItem*>("bitRateTextInput");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    field->setProperty("text", "4321");
    QMetaObject::invokeMethod(modal->findChild<QObject*>("fileStreamModal"), "confirm");
    EXPECT_EQ(room->GetRoomDialogs()->GetFileStreamModal(), nullptr);
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    std::string fileStream;
    ASSERT_TRUE(WaitFor([&] {
        const auto streams = outgoing->GetStreamsWithTypes({StreamType::File});
        if (!streams.empty())
            fileStream = streams.front()->streamId;
        return !fileStream.empty();
    }));
    const auto* settings = dynamic_cast<const FileStreamSettings*>(outgoing->GetStreamSettings(fileStream));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->parameters.maxBitRate, 4321 * 1000) << "the typed value was committed before the start";
    EXPECT_EQ(settings->parameters.video.resolution, 480);
    EXPECT_DOUBLE_EQ(settings->parameters.video.frameRate, 15);

    ReceivedPictures pictures;
    std::unique_ptr<StreamWatch> watch;
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto stream = bob->streams.incoming->GetIncomingMediaStream(fileStream);
            if (!stream || stream->GetVideoTracks().empty())
                return false;
            watch = std::make_unique<StreamWatch>(stream, &pictures);
            return true;
        },
        30000))
        << log.Text();
    ASSERT_TRUE(WaitFor([&] { return pictures.Count() > 60; }, 30000)) << log.Text();
    EXPECT_EQ(pictures.Size().height(), 480);
    // The clip's own 25 fps resampled to the chosen rate; the first picture's own delay aside.
    EXPECT_LE(pictures.Rate(), 15.0 * 1.1);
    watch.reset();

    // The settings are the next opening's; a URL stream counts as a file stream, so the room, which
    // runs one at a time, refuses it beside the file stream.
    FileStreamModalController* url = Open(StreamType::URL);
    ASSERT_NE(url, nullptr);
    EXPECT_FALSE(room->GetRoomDialogs()->IsStreamStartAllowed(StreamType::File));
    {
        LogTail refusedUrl;
        url->execute();
        EXPECT_TRUE(refusedUrl.Contains("Attempt to start stream disallowed"));
        EXPECT_TRUE(outgoing->GetStreamsWithTypes({StreamType::URL}).empty());
    }
    Screenshot("URLStreamModal.png");
    // Each fact of the preview takes half its box, so a short value ("–") leaves the title whole.
    QQuickItem* facts = url->findChild<QQuickItem*>("metadataGrid");
    ASSERT_NE(facts, nullptr);
    for (QQuickItem* cell : facts->childItems()) {
        QQuickItem* title = cell->isVisible() ? cell->findChild<QQuickItem*>("titleText") : nullptr;
        if (title) {
            EXPECT_FALSE(title->property("truncated").toBool()) << cell->objectName().toStdString();
        }
    }
    // What is pasted and cannot be streamed is told in the form: words at once, a dead link once tried.
    struct Pasted {
        const char* text;
        const char* problem;
        const char* screenshot;
    };
    for (const Pasted& pasted : {Pasted{"grading notes", "This is not a URL.", nullptr},
                                 Pasted{"https://127.0.0.1:9/clip.mp4", "Nothing can be played from this URL",
                                        "URLStreamModalUnreachable.png"}}) {
        SCOPED_TRACE(pasted.text);
        auto* input = url->findChild<QQuickItem*>("urlFileInput");
        ASSERT_NE(input, nullptr);
        input->setProperty("text", QString::fromUtf8(pasted.text));
        EXPECT_TRUE(WaitFor([&] { return url->GetLocationProblem().startsWith(QString::fromUtf8(pasted.problem)); }, 20000))
            << url->GetLocationProblem().toStdString();
        auto* shown = url->findChild<QQuickItem*>("urlProblem");
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(WaitFor([&] { return shown->isVisible(); }));
        EXPECT_FALSE(url->IsStartStreamEnabled());
        if (pasted.screenshot)
            Screenshot(pasted.screenshot);
    }
    room->GetRoomDialogs()->CloseFileStreamModal();
    FileStreamModalController* again = Open(StreamType::File);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetBitRate(), 4321);
    EXPECT_EQ(again->GetResolution(), 480);
    // A second file is refused, with the toast.
    LogTail refused;
    ASSERT_TRUE(Probed(again));
    const size_t toasts = ToastCount();
    again->closeModal();
    again->execute();
    EXPECT_TRUE(refused.Contains("Attempt to start stream disallowed"));
    EXPECT_TRUE(ErrorToastShown(toasts, "does not allow another stream")) << "said, not only logged";
    EXPECT_EQ(outgoing->GetStreamsWithTypes({StreamType::File}).size(), 1u);
}

} // namespace
} // namespace Halvoren::Test
