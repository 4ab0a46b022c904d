// The live-room screen as a grid of tiles, end to end: the live room joins a room of the service on
// Janus in the test's network namespace (the fake service answering for the service), a second
// participant joins and publishes its generated camera, and the main window, on lavapipe under Xvfb,
// shows the screen with one tile per stream. Read back from the X server, each tile's picture moves
// between two reads and carries the generated camera's neutral grey ramp; so does the stream staged
// large once the user locks it.
#include <gtest/gtest.h>

#include <QDir>

#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
namespace {

// A point of the generated camera's picture: neutral (the ramp has no tint) and lighter than the
// tile's dark background.
bool CarriesTheCameraColours(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return std::abs(r - g) <= 8 && std::abs(g - b) <= 8 && std::abs(r - b) <= 8 && std::max({r, g, b}) > 0x30;
}

class LiveRoomGridTest : public DrawnServiceRoomSuite<LiveRoomGridTest> {};

TEST_F(LiveRoomGridTest, EachStreamsMovingPictureInItsTile)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    JoinOther("bob", 0, token);
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(ParticipantId("bob")); }, 20000)) << log.Text();

    auto window = MainWindow::Create(0ULL);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto* screen = MainWindow::CreateInScene<QQuickItem>(window, u"components/LiveRoom/LiveRoomView.qml"_qs);
    ASSERT_NE(screen, nullptr);
    auto* thumbnails = screen->findChild<ThumbnailsController*>(u"thumbnailsController"_qs);
    ASSERT_NE(thumbnails, nullptr);
    thumbnails->Bind(room, window.get());
    // What the room's screen controller does: the stage follows the room, and the screen shows.
    auto* stage = screen->findChild<MainViewerLayoutController*>(u"mainViewerLayoutController"_qs);
    ASSERT_NE(stage, nullptr);
    stage->Init(room);
    screen->setVisible(true);
    ASSERT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 2; }, 20000)) << log.Text();

    // The centre of each tile's picture, in the window: the title bar and icons lie along its edges. Read
    // each time, as the screen gets its size from the window after it is made.
    auto probesOf = [&] {
        std::vector<QPoint> probes;
        for (StreamController* tile : thumbnails->GetTiles())
            probes.push_back(tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint());
        return probes;
    };
    const int width = window->width();
    const int height = window->height();
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    std::vector<QPoint> probes;
    QImage first;
    const bool shown = WaitFor(
        [&] {
            first = ReadWindowImage(window->winId(), QRect(0, 0, width, height));
            probes = probesOf();
            return !first.isNull() && std::all_of(probes.begin(), probes.end(), [&](const QPoint& probe) {
                return CarriesTheCameraColours(first.pixel(probe));
            });
        },
        30000);
    if (!shown)
        first.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomGrid-without-pictures.png"));
    ASSERT_TRUE(shown) << log.Text();
    QImage second;
    ASSERT_TRUE(WaitFor(
        [&] {
            second = ReadWindowImage(window->winId(), QRect(0, 0, width, height));
            return !second.isNull() && std::all_of(probes.begin(), probes.end(), [&](const QPoint& probe) {
                return CarriesTheCameraColours(second.pixel(probe)) && second.pixel(probe) != first.pixel(probe);
            });
        },
        30000))
        << log.Text();
    EXPECT_TRUE(second.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomGrid.png")));

    // The stage: Bob's stream locked by the user is drawn large under the host's tile, still moving.
    // The screen was made without its room here, so the stage is switched on by hand.
    const std::string bob = ParticipantId("bob");
    room->GetStageLayout()->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    thumbnails->SetShowsStage(true);
    room->LockStreamToActiveSpeaker(bob, true);
    ASSERT_EQ(thumbnails->GetStagedStream().toStdString(), bob);
    StreamController* staged = thumbnails->GetStreamController(bob);
    ASSERT_NE(staged, nullptr);
    for (StreamController* tile : thumbnails->GetTiles()) {
        if (tile != staged) {
            EXPECT_GT(staged->width(), 2 * tile->width());
        }
    }
    // Below the centre: the pointer of the test's display rests over the stage, whose hover chrome
    // covers its middle.
    const QPoint stageProbe =
        staged->mapToScene(QPointF(staged->width() / 2, staged->height() * 0.8)).toPoint();
    QImage stageFirst;
    const bool staging = WaitFor(
        [&] {
            stageFirst = ReadWindowImage(window->winId(), QRect(0, 0, width, height));
            return !stageFirst.isNull() && CarriesTheCameraColours(stageFirst.pixel(stageProbe));
        },
        30000);
    if (!staging)
        stageFirst.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomStage-without-picture.png"));
    ASSERT_TRUE(staging) << log.Text();
    QImage stageSecond;
    ASSERT_TRUE(WaitFor(
        [&] {
            stageSecond = ReadWindowImage(window->winId(), QRect(0, 0, width, height));
            return !stageSecond.isNull() && CarriesTheCameraColours(stageSecond.pixel(stageProbe))
                && stageSecond.pixel(stageProbe) != stageFirst.pixel(stageProbe);
        },
        30000))
        << log.Text();
    EXPECT_TRUE(stageSecond.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomStage.png")));

    delete screen;
    window->close();
    window.reset();
}

} // namespace
} // namespace Halvoren::Test
