// The asset library in the host's live-room screen, in the main window on lavapipe under Xvfb, in a
// room of the service on Janus in the test's network namespace: the screen binds the panel to the
// room's Box and Frame.io services and hands their thumbnail providers to its engine; the tool bar's
// way in (open, then the integration) lists the signed-in Box account's folder with thumbnails from
// the fake service; a deep folder's path shortens behind "..." with its overflow menu; Frame.io
// without an account shows the connect row. Each is saved for review. A file streamed from the panel
// plays from the room's playback sidecar (its channel and player page on the fake service).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QDir>
#include <QJsonArray>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include "backend/DAMAuthenticationProvider.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/DAMSidePanel/DAMSidePanelController.h"
#include "modules/DAMStreamMetadata/DAMStreamMetadataController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Stream/StreamController.h"
#include "modules/ToolBar/ToolBarController.h"
#include "capture/file/FFmpegVideoFile.h"
#include "capture/file/VideoFileCapture.h"
#include "core/capture/file/MediaClips.h"
#include "support/FakeModeration.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
namespace {

const QString kBoxApi = QStringLiteral("/admin-api/api/integrations/box/");

QByteArray Thumbnail(QColor colour)
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(20, 20, 60, 50), Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class LiveRoomAssetLibraryTest : public DrawnServiceRoomSuite<LiveRoomAssetLibraryTest> {
protected:
    void SetUp() override
    {
        const QJsonObject access{
            {"room", QJsonObject{{"id", kRoom}, {"hash", "hash-j"}, {"displayName", "Janus room"},
                                 {"roomFeatures", QJsonObject{{"ALLOW_INTEGRATION_BOX", QJsonObject{{"value", "true"}}}}}}},
            {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", QJsonObject{}}}}};
        fake.On("GET", "/admin-api/api/rooms/byHash/hash-j/access",
                [access](const ReceivedRequest&) { return FakeResponse::Data(access); });
        // No chat yet.
        fake.On("GET", QString("/admin-api/api/rooms/") + kRoom + "/chats", [](const ReceivedRequest&) {
            return FakeResponse::Json(200, {{"data", QJsonArray()},
                                            {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", 0}, {"page", 1}, {"pageSize", 10}}}}}});
        });
        fake.On("GET", kBoxApi + "projects", [](const ReceivedRequest&) {
            return FakeResponse::Json(200, {{"data", QJsonArray{QJsonObject{{"id", "p1"}, {"name", "Grade"}, {"rootFolder", "root"}}}}});
        });
        // The folders above; the listed folder ends the path by itself.
        const QJsonArray path{QJsonObject{{"id", "root"}, {"name", "All files"}}, QJsonObject{{"id", "f-2"}, {"name", "Feature film"}},
                              QJsonObject{{"id", "f-3"}, {"name", "Reel 2"}}, QJsonObject{{"id", "f-4"}, {"name", "Dailies"}}};
        QJsonArray items{QJsonObject{{"type", "folder"}, {"id", "f-9"}, {"name", "Selects"}, {"modifiedAt", "2024-03-01T09:00:00Z"}}};
        const char* names[] = {"A012_C004.mov", "A012_C005.mov", "B003_C001.mov", "Notes.pdf", "A012_C007.mov"};
        for (int n = 0; n < 5; ++n)
            items.append(QJsonObject{{"type", "file"}, {"id", QString("clip-%1").arg(n)}, {"name", names[n]},
                                     {"hasThumbnail", n != 3}, {"modifiedAt", QString("2024-03-0%1T10:20:30Z").arg(n + 1)}});
        const QJsonObject folder{{"id", "root"}, {"name", "Day 12"}, {"assets", items}, {"path", path}};
        DrawnServiceRoomSuite<LiveRoomAssetLibraryTest>::SetUp();
        // After the suite's own fallback, which it replaces.
        fake.SetFallback([this, folder](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            const QString at = request.url.path();
            if (at.startsWith(kBoxApi + "folders/"))
                return FakeResponse::Json(200, {{"data", folder}, {"meta", QJsonObject{{"pageInfo", QJsonObject{{"total", 14}, {"page", 1}, {"pageSize", 8}}}}}});
            if (at.startsWith(kBoxApi + "files/") && at.endsWith("/thumbnail")) {
                ++thumbnails;
                const int n = at.section('/', -2, -2).section('-', 1).toInt();
                const QColor colours[] = {QColor(40, 90, 160), QColor(150, 60, 40), QColor(40, 130, 80), Qt::gray, QColor(120, 40, 140)};
                return FakeResponse{200, Thumbnail(colours[n % 5]), {}};
            }
            return reply;
        });
        // A Box account linked in an earlier room; none at Frame.io.
        Backend::DAMAuthenticationProvider::SetIntegrationConnected(DAMIntegrationType::Box, "noor@studio.example");
        Backend::DAMAuthenticationProvider::SetIntegrationConnected(DAMIntegrationType::FrameIO, "");
    }

    // The window's picture once it stopped changing, with something drawn where `drawn` is (the
    // screen's first frames are still empty while the items are already in place).
    QImage Settled(MainWindow& window, const QQuickItem* drawn = nullptr)
    {
        const QRect area = drawn ? drawn->mapRectToScene(QRectF(0, 0, drawn->width(), drawn->height())).toAlignedRect() : QRect();
        const auto painted = [&](const QImage& image) {
            if (area.isEmpty())
                return true;
            const QImage part = image.copy(area);
            for (int y = 0; y < part.height(); y += 4)
                for (int x = 0; x < part.width(); x += 4)
                    if (part.pixel(x, y) != part.pixel(0, 0))
                        return true;
            return false;
        };
        QImage image;
        WaitFor(
            [&] {
                const QImage first = ReadWindowImage(window.winId(), QRect(0, 0, window.width(), window.height()));
                QTest::qWait(250);
                image = ReadWindowImage(window.winId(), QRect(0, 0, window.width(), window.height()));
                return !image.isNull() && image == first && image != shown && painted(image);
            },
            20000);
        shown = image;
        return image;
    }

    // The main window on screen with the room's screen in it, and that screen's library panel.
    void ShowTheRoomScreen(std::shared_ptr<MainWindow>& window, LiveRoomViewController*& screen, DAMSidePanelController*& panel)
    {
        window = MainWindow::Create(0ULL);
        QCursor::setPos(window->screen(), QPoint(1, 1));
        window->resize(1280, 720);
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
        screen = LiveRoomViewController::Create(window, room);
        ASSERT_NE(screen, nullptr);
        panel = screen->findChild<DAMSidePanelController*>("damSidePanelController");
        ASSERT_NE(panel, nullptr);
    }

    QImage shown;
    int thumbnails = 0;
    // The room's playback sidecar's channel; unused where the sidecar is not looked up.
    FakeModeration sidecar{fake, "/dam/ws"};
};

} // namespace

TEST_F(LiveRoomAssetLibraryTest, TheLibraryPanelInTheRoomWindow)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    ASSERT_TRUE(room->GetBoxService() && room->GetFrameIOService()) << "the room allows the library";

    std::shared_ptr<MainWindow> window;
    LiveRoomViewController* screen = nullptr;
    DAMSidePanelController* panel = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowTheRoomScreen(window, screen, panel));
    EXPECT_EQ(room->GetBoxService()->GetImageProvider(), nullptr) << "the engine took the provider";

    // The tool bar's order: open, then the integration.
    panel->SetIsOpened(true);
    panel->setCurrentIntegrationService("Box");
    ASSERT_EQ(panel->GetAccountState(), Backend::IntegrationsAccountState::LoggedIn);
    DAMItemsListModel* model = panel->GetItemsListModel();
    const auto asked = [&] {
        std::string text;
        for (const auto& request : fake.Requests())
            text += request.method.toStdString() + " " + request.target.toStdString() + "\n";
        return text;
    };
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 6 && !model->IsLoadingList(); }, 20000))
        << model->rowCount() << " rows; asked:\n" << asked();
    ASSERT_TRUE(WaitFor([&] { return thumbnails == 4; }, 20000));
    EXPECT_EQ(panel->GetEmail(), "noor@studio.example");
    // At the left edge, which it shares with the draw panel.
    ASSERT_TRUE(WaitFor([&] { return std::abs(panel->x() - 15) < 1; })) << panel->x();
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    EXPECT_TRUE(Settled(*window, panel).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomAssetLibraryGrid.png")));

    auto* overflow = panel->findChild<QObject*>("pathOverflow");
    ASSERT_NE(overflow, nullptr);
    // Held open for the picture: it closes by itself once nothing points at it.
    overflow->setProperty("persistPopup", true);
    QMetaObject::invokeMethod(overflow, "open");
    ASSERT_TRUE(WaitFor([&] { return overflow->property("opened").toBool(); }));
    EXPECT_TRUE(Settled(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomAssetLibraryPathMenu.png")));
    QMetaObject::invokeMethod(overflow, "close");

    panel->setCurrentIntegrationService("FrameIO");
    EXPECT_EQ(panel->GetAccountState(), Backend::IntegrationsAccountState::Unavailable);
    auto* connect = panel->findChild<QQuickItem*>("appLoginRow");
    ASSERT_NE(connect, nullptr);
    ASSERT_TRUE(WaitFor([&] { return connect->isVisible(); }));
    EXPECT_TRUE(Settled(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomAssetLibraryConnect.png")));
    panel->SetIsOpened(false);

    // Bob's stream of a library file: its tile's name chip pins the file's details, which the room's
    // sidecar manager feeds once the tile hands it the popup (here the test plays the manager's part).
    const std::string asset = AssetId("s-1", "bob");
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    JoinOther("bob", 0, token, asset);
    StreamController* tile = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (auto* candidate : screen->findChildren<StreamController*>()) {
            auto* chip = candidate->findChild<QQuickItem*>("nameChip");
            if (candidate->GetStreamType() == StreamType::DAM && chip && chip->isVisible() && candidate->window())
                tile = candidate;
        }
        return tile != nullptr;
    }, 20000)) << log.Text();
    auto* holder = tile->findChild<QQuickItem*>("damStreamMetadataHolder");
    ASSERT_NE(holder, nullptr) << "the asset tile's title bar holds the details popup";
    auto* chip = tile->findChild<QQuickItem*>("nameChip");
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(chip, "clicked"));
    QObject* popup = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (popup = holder->property("popup").value<QObject*>()) != nullptr; }))
        << "made as the chip pins it";
    auto* details = qobject_cast<DAMStreamMetadataController*>(popup->property("metadataController").value<QObject*>());
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(WaitFor([&] { return room->GetSidecarPlaybackManager()->GetDAMStreamMetadataController() == details; }));
    Backend::DAMItemEntity file;
    file.name = "A012_C004.mov";
    file.owner = "Noor Haddad";
    file.createdAt = "2024-03-05T12:20:30Z";
    file.modifiedAt = "2024-03-09T12:00:00Z";
    file.size = 1536;
    auto* titleBar = tile->findChild<QObject*>("streamTitleBar");
    ASSERT_TRUE(WaitFor([&] { return popup->property("opened").toBool(); }))
        << "pinned open; title bar panel visible " << (titleBar ? titleBar->property("panelVisible").toBool() : false)
        << ", popup visible " << popup->property("visible").toBool() << ", pinned "
        << chip->property("panelPinned").toBool();
    details->AddFileInfo(asset, file);
    EXPECT_EQ(details->property("size").toString(), "1536");
    QObject* content = popup->property("popupContent").value<QObject*>();
    ASSERT_NE(content, nullptr);
    auto* sizeValue = content->findChild<QObject*>("sizeValue");
    ASSERT_NE(sizeValue, nullptr);
    ASSERT_TRUE(WaitFor([&] { return sizeValue->property("footerText").toString() == "1.5 KB"; }));
    EXPECT_TRUE(Settled(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomAssetDetails.png")));

}

namespace {

// The sidecar's video-player page of the clip: behind the session's token (a cookie or a bearer
// header, as the session holds it), in byte ranges, as a web server answers a player that seeks.
FakeResponse PlayerPage(const QByteArray& clip, const ReceivedRequest& request, const QByteArray& token)
{
    if (!request.Header("cookie").contains(token) && request.Header("authorization") != "Bearer " + token)
        return FakeResponse{401, {}, {}};
    FakeResponse response;
    response.headers = {{"Content-Type", "video/mp4"}, {"Accept-Ranges", "bytes"}};
    const QByteArray range = request.Header("range");
    if (!range.startsWith("bytes=")) {
        response.body = clip;
        return response;
    }
    const QList<QByteArray> bounds = range.mid(6).split('-');
    const qsizetype from = bounds.value(0).toLongLong();
    const qsizetype last = clip.size() - 1;
    const qsizetype to = bounds.value(1).isEmpty() ? last : std::min<qsizetype>(bounds.value(1).toLongLong(), last);
    if (from > last)
        return FakeResponse{416, {}, {{"Content-Range", "bytes */" + QByteArray::number(clip.size())}}};
    response.status = 206;
    response.body = clip.mid(from, to - from + 1);
    response.headers.emplace_back("Content-Range", "bytes " + QByteArray::number(from) + "-" + QByteArray::number(to) + "/"
                                                       + QByteArray::number(clip.size()));
    return response;
}

// One stream as the sidecar reports it.
struct SidecarStream {
    QString id;
    std::string owner;
    bool paused = false;
    qint64 progress = 0;
    double volume = 1.0;
};

QByteArray StatusFrame(const std::vector<SidecarStream>& streams)
{
    QJsonArray list;
    for (const auto& s : streams)
        list.append(QJsonObject{{"id", s.id}, {"ownerId", QString::fromStdString(s.owner)}, {"isPaused", s.paused},
                                {"isBuffering", false}, {"volume", s.volume}, {"progressMilliseconds", s.progress},
                                {"permissions", QJsonObject{{"canRemoveStream", true}, {"canControlPlayback", true}}},
                                {"durationMilliseconds", 10000}, {"contentType", "video/mp4"}, {"type", "box"}});
    return QJsonDocument(QJsonObject{{"type", "shared-file-playback-status"}, {"streams", list}}).toJson(QJsonDocument::Compact);
}

struct PictureCount : RTC::VideoSinkInterface<RTC::VideoFrame> {
    void OnFrame(const RTC::VideoFrame&) override { ++count; }
    std::atomic<int> count{0};
};

} // namespace

// A library file streamed from the panel plays from the room's sidecar: this client captures the
// sidecar's player page (the test's authority handed to the media reader) for its own tile, as every
// client does, so no copy of it is published to Bob; its play bar asks the sidecar; the sidecar's
// statuses for Bob's pause, seek and volume bring the capture into line; the next file replaces the
// first; a link from the tool bar goes to the sidecar; Bob's own shared file is never taken down,
// neither by the next file nor by leaving, which takes down this client's.
TEST_F(LiveRoomAssetLibraryTest, ALibraryFilePlaysFromTheSidecarForEveryone)
{
    FFmpegVideoFile::SetCertificateAuthorityFile(GetTestCertificates().caPath.toStdString());
    const auto trustReset = qScopeGuard([] { FFmpegVideoFile::SetCertificateAuthorityFile(""); });
    // Library files play for real; anything else the host would publish is generated.
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
        [generated = GeneratedCapture::Factory(160, 120)](const std::string& id, const StreamSettings& settings) {
            if (const auto* asset = dynamic_cast<const DAMStreamSettings*>(&settings)) {
                auto capture = std::make_shared<Stream::VideoFileCapture>();
                FileStreamSettings file;
                file.parameters = asset->parameters;
                if (!capture->Init(file, StreamType::DAM, nullptr, false))
                    return std::shared_ptr<StreamCapture>();
                return std::static_pointer_cast<StreamCapture>(capture);
            }
            return generated(id, settings);
        });

    QFile clipFile(QString::fromStdString(MediaClipPath("h264_aac.mp4")));
    ASSERT_TRUE(clipFile.open(QIODevice::ReadOnly));
    const QByteArray clip = clipFile.readAll();
    const QByteArray token = "access-token-of-the-host";
    fake.On("POST", QString("/admin-api/api/rooms/") + kRoom + "/sidecar/dam", [this](const ReceivedRequest&) {
        return FakeResponse::Data(QJsonObject{{"HttpUrl", QString::fromStdString(fake.BaseUrl() + "/dam")},
                                              {"WssUrl", QString::fromStdString("wss://127.0.0.1:" + fake.PortText() + "/dam/ws")}});
    });
    fake.On("POST", "/dam/streams/start", [](const ReceivedRequest& request) {
        const QString file = QJsonDocument::fromJson(request.body).object()["fileId"].toString();
        return FakeResponse::Data(QJsonObject{{"streamId", "s-" + file}});
    });
    for (const QString id : {"s-clip-0", "s-clip-1", "s-bob"}) {
        fake.On("GET", "/dam/streams/" + id + "/videoplayer",
                [clip, token](const ReceivedRequest& request) { return PlayerPage(clip, request, token); });
        fake.On("GET", "/dam/streams/" + id, [id](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"type", "file"}, {"id", id}, {"name", id + ".mov"}, {"size", 1536}});
        });
        fake.On("DELETE", "/dam/streams/" + id, [](const ReceivedRequest&) { return FakeResponse::Data(QJsonObject{}); });
    }
    // The asset sidecar's removals (leaving also withdraws the room's claim of our media participant).
    const auto deletes = [&] {
        std::vector<std::string> paths;
        for (const auto& request : fake.Requests())
            if (request.method == "DELETE" && request.url.path().startsWith(QStringLiteral("/dam/")))
                paths.push_back(request.url.path().toStdString());
        return paths;
    };

    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    ASSERT_TRUE(sidecar.WaitForConnections(1, 20000)) << log.Text();
    const auto manager = room->GetSidecarPlaybackManager();
    ASSERT_NE(manager, nullptr);
    TokenConnectionParameters bobToken;
    bobToken.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    JoinOther("bob", 0, bobToken, {}, false);
    const auto bob = otherClients.back();

    std::shared_ptr<MainWindow> window;
    LiveRoomViewController* screen = nullptr;
    DAMSidePanelController* panel = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowTheRoomScreen(window, screen, panel));
    panel->SetIsOpened(true);
    panel->setCurrentIntegrationService("Box");
    DAMItemsListModel* model = panel->GetItemsListModel();
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 6 && !model->IsLoadingList(); }, 20000));

    // The host streams the first file; the sidecar lists it beside the file Bob shares.
    const std::string host = room->GetUserID();
    const std::string bobUser = UserId("bob");
    std::vector<SidecarStream> listed{{"s-bob", bobUser}};
    panel->streamFile("clip-0");
    ASSERT_TRUE(WaitFor([&] { return manager->HasStartDAMCaptureWatcher("s-clip-0"); })) << "the start was answered";
    listed.push_back({"s-clip-0", host});
    sidecar.PushToAll(QJsonDocument::fromJson(StatusFrame(listed)).object());
    const std::string first = AssetId("s-clip-0", "host");
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    const auto capture = [&](const std::string& id) {
        return std::dynamic_pointer_cast<Stream::VideoFileCaptureInterface>(
            outgoing->GetStream(id) ? outgoing->GetStream(id)->capture : nullptr);
    };
    ASSERT_TRUE(WaitFor([&] { return manager->DAMStreamExists("s-clip-0") && manager->DAMStreamExists("s-bob"); }, 30000))
        << log.Text();
    ASSERT_NE(capture(first), nullptr);
    ASSERT_TRUE(WaitFor([&] { return manager->GetDAMPlaybackInfo("s-clip-0")->fileId == "clip-0"; }));
    EXPECT_TRUE(manager->GetDAMPlaybackInfo("s-bob")->fileId.empty()) << "Bob's file is not one of ours";

    ASSERT_TRUE(WaitFor([&] { return room->GetStream(first) != nullptr; })) << "the file's tile";
    PictureCount pictures;
    const auto firstCapture = capture(first);
    ASSERT_NE(firstCapture, nullptr);
    firstCapture->AddRenderSink(&pictures);
    const bool played = WaitFor([&] { return pictures.count > 25; }, 30000);
    firstCapture->RemoveSink(&pictures);
    ASSERT_TRUE(played) << "the file plays";

    // The tile's play bar asks the sidecar; the capture waits for the sidecar's word.
    PlayBarController* bar = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (auto* each : screen->findChildren<PlayBarController*>())
            if (each->GetActiveStream() && each->GetActiveStream()->GetKey() == first && each->GetDurationMillis() > 0)
                bar = each;
        return bar != nullptr;
    }, 20000));
    const size_t sent = sidecar.TextFrames().size();
    bar->activeStreamPause();
    ASSERT_TRUE(WaitFor([&] {
        for (size_t n = sent; n < sidecar.TextFrames().size(); ++n) {
            const QJsonObject frame = QJsonDocument::fromJson(sidecar.TextFrames()[n].toUtf8()).object();
            if (frame["action"] == "pause" && frame["streamId"] == "s-clip-0")
                return true;
        }
        return false;
    }));
    EXPECT_FALSE(capture(first)->IsPaused()) << "only the sidecar's status pauses it";

    // Bob pauses at 1.5 s, seeks to 4 s, sets the volume: each status the sidecar sends brings the
    // capture into line.
    struct Step {
        const char* name;
        bool paused;
        qint64 progress;
        double volume;
    };
    const Step steps[] = {{"paused at 1.5 s", true, 1500, 1.0}, {"seeked to 4 s", true, 4000, 1.0},
                          {"volume 0.3", true, 4000, 0.3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        listed.back().paused = step.paused;
        listed.back().progress = step.progress;
        listed.back().volume = step.volume;
        sidecar.PushToAll(QJsonDocument::fromJson(StatusFrame(listed)).object());
        const auto file = capture(first);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(WaitFor([&] {
            int64_t duration = 0, position = 0;
            file->GetDurationAndPosition(duration, position);
            return file->IsPaused() == step.paused && position == step.progress
                && std::abs(file->GetCaptureVolume() - step.volume) < 0.001;
        })) << "paused " << file->IsPaused() << ", volume " << file->GetCaptureVolume();
    }
    EXPECT_EQ(bob->streams.incoming->GetIncomingMediaStream(first), nullptr) << "every client plays it itself";
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    EXPECT_TRUE(Settled(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomAssetStream.png")));

    // The next file: the first is taken down, Bob's stays.
    fake.ClearRequests();
    panel->streamFile("clip-1");
    ASSERT_TRUE(WaitFor([&] { return manager->HasStartDAMCaptureWatcher("s-clip-1"); }));
    EXPECT_EQ(deletes(), std::vector<std::string>{"/dam/streams/s-clip-0"});
    listed.back() = {"s-clip-1", host};
    sidecar.PushToAll(QJsonDocument::fromJson(StatusFrame(listed)).object());
    const std::string second = AssetId("s-clip-1", "host");
    ASSERT_TRUE(WaitFor([&] { return room->GetStream(second) != nullptr && capture(second) != nullptr; }, 30000))
        << log.Text();
    ASSERT_TRUE(WaitFor([&] { return !manager->DAMStreamExists("s-clip-0") && outgoing->GetStream(first) == nullptr; }));
    EXPECT_TRUE(manager->DAMStreamExists("s-bob"));
    for (const auto& path : deletes())
        EXPECT_NE(path, "/dam/streams/s-bob");

    // A link from the tool bar goes to the sidecar as it is and stops nothing.
    fake.ClearRequests();
    auto* toolBar = screen->findChild<ToolBarController*>("toolBarController");
    ASSERT_NE(toolBar, nullptr);
    const QString link = QString::fromStdString(fake.BaseUrl() + "/shared/A012_C009.mov");
    toolBar->startDAMStream(link);
    ASSERT_TRUE(WaitFor([&] { return !fake.RequestsTo("/dam/streams/start").empty(); }));
    const QJsonObject asked = QJsonDocument::fromJson(fake.RequestsTo("/dam/streams/start").front().body).object();
    EXPECT_EQ(asked["filePath"].toString(), link);
    EXPECT_EQ(asked["controlPermissions"].toString(), "AllParticipants");
    EXPECT_TRUE(deletes().empty());

    // Leaving takes down this client's file only.
    fake.ClearRequests();
    room->Terminate();
    ASSERT_TRUE(WaitFor([&] { return !deletes().empty(); })) << log.Text();
    QCoreApplication::processEvents();
    EXPECT_EQ(deletes(), std::vector<std::string>{"/dam/streams/s-clip-1"});
}

} // namespace Halvoren::Test
