// The asset library in the host's live-room screen, in the main window on lavapipe under Xvfb, in a
// room of the service on Janus in the test's network namespace: the screen binds the panel to the
// room's Box and Frame.io services and hands their thumbnail providers to its engine; the tool bar's
// way in (open, then the integration) lists the signed-in Box account's folder with thumbnails from
// the fake service; a deep folder's path shortens behind "..." with its overflow menu; Frame.io
// without an account shows the connect row. Each is saved for review.
#include <gtest/gtest.h>

#include <QBuffer>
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
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Stream/StreamController.h"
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

    QImage Settled(MainWindow& window)
    {
        QImage image;
        WaitFor(
            [&] {
                const QImage first = ReadWindowImage(window.winId(), QRect(0, 0, window.width(), window.height()));
                QTest::qWait(250);
                image = ReadWindowImage(window.winId(), QRect(0, 0, window.width(), window.height()));
                return !image.isNull() && image == first && image != shown;
            },
            20000);
        shown = image;
        return image;
    }

    QImage shown;
    int thumbnails = 0;
};

} // namespace

TEST_F(LiveRoomAssetLibraryTest, TheLibraryPanelInTheRoomWindow)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    ASSERT_TRUE(room->GetBoxService() && room->GetFrameIOService()) << "the room allows the library";

    auto window = MainWindow::Create(0ULL);
    QCursor::setPos(window->screen(), QPoint(1, 1));
    window->resize(1280, 720);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto* screen = LiveRoomViewController::Create(window, room);
    ASSERT_NE(screen, nullptr);
    auto* panel = screen->findChild<DAMSidePanelController*>("damSidePanelController");
    ASSERT_NE(panel, nullptr);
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
    ASSERT_TRUE(WaitFor([&] { return std::abs(panel->x() + panel->width() + 15 - screen->width()) < 1; }));
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    EXPECT_TRUE(Settled(*window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomAssetLibraryGrid.png")));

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

} // namespace Halvoren::Test
