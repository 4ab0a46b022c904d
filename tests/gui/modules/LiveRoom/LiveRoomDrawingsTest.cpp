// Drawing between two participants of a room of the service on Janus in the test's network namespace,
// the host's live-room screen in the main window on lavapipe under Xvfb: the screen's draw panel gets
// the room, and opening it with the tool bar's Draw button lets the pointer draw over the tiles. Bob's
// stroke, sent over his data channel, shows on his layer over his tile (read back from the X server);
// the host's stroke drawn with the pointer over Bob's tile reaches Bob, and so do its undo, redo, the
// host's eraser (which clears the host's layer only) and the panel's clear.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include <QDir>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

#include "Utils.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/DrawSidePanel/DrawSidePanelController.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
namespace {

// The drawings' canvas of a 4:3 picture.
constexpr QSizeF kCanvas(1280, 960);

bool Near(QRgb pixel, QColor colour)
{
    return std::abs(qRed(pixel) - colour.red()) <= 40 && std::abs(qGreen(pixel) - colour.green()) <= 40 &&
           std::abs(qBlue(pixel) - colour.blue()) <= 40;
}

std::string Broadcast(const std::string& streamId, const nlohmann::json& shapes)
{
    return nlohmann::json{{"type", "draw-canvas-broadcast"},
                          {"streamId", streamId},
                          {"streamType", "basic"},
                          {"message", {{"clearCanvas", false}, {"clearAllCanvas", false}, {"shapes", shapes}}}}
        .dump();
}

class LiveRoomDrawingsTest : public DrawnServiceRoomSuite<LiveRoomDrawingsTest> {};

TEST_F(LiveRoomDrawingsTest, StrokesTravelBetweenTheTileAndTheOtherParticipant)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    auto other = JoinOther("bob", 0, token);
    const auto bobClient = otherClients.back();
    const std::string bob = ParticipantId("bob");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(bob); }, 20000)) << log.Text();
    const auto item = room->GetStream(bob);
    ASSERT_TRUE(WaitFor([&] { return item->IsSourceReceivingFrames() && item->GetSourceSize() == QSize(160, 120); },
                        20000))
        << log.Text();

    auto window = MainWindow::Create(0ULL);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto* screen = LiveRoomViewController::Create(window, room);
    ASSERT_NE(screen, nullptr);
    // The tiles as a grid, each large enough to draw on (the stage draws its stream's picture only).
    room->GetStageLayout()->ForceMainViewerLayout(MainViewerLayout::Grid);
    auto* panel = screen->GetDrawSidePanel();
    ASSERT_NE(panel, nullptr) << "the screen places the draw panel and hands it the room";
    EXPECT_EQ(panel->GetRoomAccess(), room->GetRoomAccess().get());
    EXPECT_FALSE(panel->GetIsOpened()) << "closed until opened";
    auto* thumbnails = screen->findChild<ThumbnailsController*>(u"thumbnailsController"_qs);
    ASSERT_NE(thumbnails, nullptr);
    ASSERT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 2; }, 20000)) << log.Text();

    // The tool bar's Draw button opens the panel, which switches drawing on; the line tool in blue.
    auto* drawButton = screen->findChild<QQuickItem*>(u"drawButton"_qs);
    ASSERT_NE(drawButton, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !drawButton->property("disabled").toBool(); }, 20000))
        << "the room's rights allow drawing";
    // The screen takes no clicks while it fades in.
    auto* overlay = screen->findChild<QQuickItem*>(u"animationOverlay"_qs);
    auto* cover = screen->findChild<QQuickItem*>(u"enterTransition"_qs);
    ASSERT_TRUE(overlay && cover);
    ASSERT_TRUE(WaitFor([&] { return cover->opacity() == 0.0 && !overlay->isVisible() && screen->height() > 0; }));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                      drawButton->mapToScene(QPointF(drawButton->width() / 2, drawButton->height() / 2)).toPoint());
    ASSERT_TRUE(panel->GetIsOpened());
    // The panel slides in and the stage, tiles and all, narrows beside it: points of a tile are taken
    // once the panel is where it opens to, or a stroke lands where the tile has moved on from.
    const QQmlProperty margin(panel, u"anchors.leftMargin"_qs);
    ASSERT_TRUE(margin.isValid());
    const qreal openedAt = margin.read().toReal();
    ASSERT_TRUE(WaitFor([&] { return panel->x() == openedAt; })) << "the draw panel stays at " << panel->x();
    panel->clickShape(static_cast<int>(DrawingsShapeType::DrawingsLine));
    panel->setShapeWidth(16);
    panel->SetPrimaryColor(QColor(0, 0, 255));
    ASSERT_TRUE(room->DrawingsEnabled());
    StreamController* tile = nullptr;
    for (StreamController* candidate : thumbnails->GetTiles())
        if (candidate->GetStream() == item)
            tile = candidate;
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->IsDrawingEnabled());
    auto* canvas = tile->findChild<DrawingsCanvasController*>(u"drawingsCanvasController"_qs);
    ASSERT_NE(canvas, nullptr);

    // Bob's green stroke across the middle of his own picture.
    DrawingsLine line;
    line.SetId("bob-line");
    line.SetStartingPoint(0, kCanvas.height() / 2);
    line.SetEndPoint(kCanvas.width(), kCanvas.height() / 2);
    line.SetStrokeWidth(60);
    line.SetColor(QColor(0, 255, 0));
    Every resend(200);
    ASSERT_TRUE(WaitFor(
        [&] {
            if (resend())
                other->SendDataChannelMessage(Broadcast(bob, nlohmann::json::array({line.ToJSON()})));
            return !item->GetParticipantDrawings(bob).empty();
        },
        20000))
        << log.Text();
    const int width = window->width(), height = window->height();
    // Points of Bob's picture in the window (a tile's picture fills it, its overflow below), read each
    // time: the screen takes its size from the window after it is made. The tile's middle carries its
    // drag handle.
    const auto at = [&](double x, double y) {
        const QRectF picture = Utils::ScaleFrameIntoRect(QSizeF(item->GetSourceSize()),
                                                         QRectF(0, 0, tile->width(), tile->height()), tile->GetScaleMode());
        return tile->mapToScene(picture.topLeft() + QPointF(picture.width() * x, picture.height() * y)).toPoint();
    };
    QPoint centre;
    QImage image;
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    const bool shown = WaitFor(
        [&] {
            image = ReadWindowImage(window->winId(), QRect(0, 0, width, height));
            centre = at(0.35, 0.5);
            return !image.isNull() && Near(image.pixel(centre), QColor(0, 255, 0));
        },
        30000);
    if (!shown)
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomDrawings-without-stroke.png"));
    ASSERT_TRUE(shown) << "Bob's stroke on his layer over his tile, at " << centre.x() << "," << centre.y();

    // The host's stroke with the pointer, across the upper part of Bob's tile.
    const auto toBob = [&] {
        std::vector<nlohmann::json> found;
        for (const auto& message : bobClient->DataChannelMessages()) {
            const auto value = nlohmann::json::parse(message.message, nullptr, false);
            if (value.is_object() && value.value("type", "") == "draw-canvas-broadcast" &&
                value.value("streamId", "") == bob)
                found.push_back(value);
        }
        return found;
    };
    const QPoint from = at(0.35, 0.3);
    const QPoint to = at(0.65, 0.3);
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(window.get(), (from + to) / 2);
    QTest::mouseMove(window.get(), to);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, to);
    const auto mine = item->GetParticipantDrawings(UserId("host"));
    ASSERT_EQ(mine.size(), 1u) << log.Text();
    // The line runs from the press to the last move, on the canvas as on the tile.
    const auto* drawn = dynamic_cast<const DrawingsLine*>(mine[0].get());
    ASSERT_NE(drawn, nullptr);
    const std::pair<QPointF, QPointF> ends[] = {{drawn->GetStart(), {0.35, 0.3}}, {drawn->GetEnd(), {0.65, 0.3}}};
    for (const auto& [end, expected] : ends) {
        const QPointF fraction(end.x() / kCanvas.width(), end.y() / kCanvas.height());
        EXPECT_LT((fraction - expected).manhattanLength(), 0.01)
            << "a line's end at " << fraction.x() << "," << fraction.y() << " of the picture, not " << expected.x() << ","
            << expected.y();
    }
    ASSERT_TRUE(WaitFor([&] { return !toBob().empty(); }, 20000)) << log.Text();
    auto received = toBob().back();
    ASSERT_EQ(received["message"]["shapes"].size(), 1u);
    EXPECT_EQ(received["message"]["shapes"][0]["id"], mine[0]->GetId());
    EXPECT_EQ(received["message"]["shapes"][0]["className"], "Line");
    // Near its start and near its end: the tile stays put under the pointer while it draws, so the
    // stroke reaches the point where the button was released. The points are read from the tile as
    // it is at each look.
    QPoint middle, nearEnd;
    // Blue above all, however the tile's overlay shades it while the pointer is over the tile.
    const auto blue = [](QRgb pixel) { return qBlue(pixel) > qRed(pixel) + 60 && qBlue(pixel) > qGreen(pixel) + 60; };
    const bool stroke = WaitFor(
        [&] {
            image = ReadWindowImage(window->winId(), QRect(0, 0, width, height));
            middle = at(0.42, 0.3);
            nearEnd = at(0.6, 0.3);
            return !image.isNull() && blue(image.pixel(middle)) && blue(image.pixel(nearEnd));
        },
        30000);
    ASSERT_TRUE(stroke) << "the host's stroke on the host's layer, from " << std::hex << image.pixel(middle) << " to "
                        << image.pixel(nearEnd);
    EXPECT_TRUE(image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomDrawPanel.png")));

    // Undo and redo reach Bob.
    // A few seconds after Bob joined, the host's drawings are sent to him again as they stand (no
    // clear); each step waits for the first message after it that is the step's own.
    const auto firstAfter = [&](size_t count, const auto& isIt) {
        std::optional<nlohmann::json> found;
        WaitFor(
            [&] {
                const auto all = toBob();
                for (size_t i = count; i < all.size() && !found; ++i)
                    if (isIt(all[i]["message"]))
                        found = all[i];
                return found.has_value();
            },
            20000);
        return found;
    };
    const auto clearing = [](const nlohmann::json& message) { return message["clearCanvas"].get<bool>(); };
    size_t count = toBob().size();
    canvas->undo();
    auto step = firstAfter(count, clearing);
    ASSERT_TRUE(step);
    EXPECT_TRUE((*step)["message"]["shapes"].empty());
    count = toBob().size();
    canvas->redo();
    step = firstAfter(count, [](const nlohmann::json& message) { return !message["shapes"].empty(); });
    ASSERT_TRUE(step) << "the line is sent again";
    EXPECT_EQ((*step)["message"]["shapes"][0]["id"], mine[0]->GetId());

    // The host's eraser down across both strokes clears the host's layer only: the blue goes where it
    // passed and Bob's green shows on, as the window on lavapipe composes the layers. The eraser, like
    // the pencil, takes a point at most every 21 ms of the clock, so the drag goes at a hand's pace:
    // QTest's delay only stamps the events, and moves sent at once would leave a dot at the release.
    panel->clickShape(static_cast<int>(DrawingsShapeType::DrawingsErasedLinePath));
    panel->setEraserWidth(120);
    count = toBob().size();
    const QPoint eraseFrom = at(0.45, 0.22);
    const QPoint eraseTo = at(0.45, 0.6);
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, eraseFrom);
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        QTest::qWait(25);
        QTest::mouseMove(window.get(), eraseFrom + (eraseTo - eraseFrom) * step / kSteps);
    }
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, eraseTo);
    const auto withEraser = item->GetParticipantDrawings(UserId("host"));
    ASSERT_EQ(withEraser.size(), 2u) << "the line and the eraser";
    const auto* eraser = dynamic_cast<DrawingsErasedLinePath*>(withEraser.back().get());
    ASSERT_NE(eraser, nullptr);
    EXPECT_FALSE(eraser->IsDot()) << "the press and the moves reached the eraser";
    step = firstAfter(count, [](const nlohmann::json& message) {
        return !message["shapes"].empty() && message["shapes"].back()["className"] == "ErasedLinePath";
    });
    ASSERT_TRUE(step) << "the eraser reaches Bob";
    const auto sentEraser = (*step)["message"]["shapes"].back();
    EXPECT_EQ(sentEraser["className"], "ErasedLinePath");
    EXPECT_EQ(sentEraser["id"], eraser->GetId());
    EXPECT_GT(sentEraser["data"]["pointCoordinatePairs"].size(), 2u);
    const QPoint erased = at(0.45, 0.3), kept = at(0.6, 0.3), under = at(0.45, 0.5);
    const auto green = [](QRgb pixel) {
        return qGreen(pixel) > qRed(pixel) + 60 && qGreen(pixel) > qBlue(pixel) + 60;
    };
    const bool composed = WaitFor(
        [&] {
            image = ReadWindowImage(window->winId(), QRect(0, 0, width, height));
            return !image.isNull() && !blue(image.pixel(erased)) && blue(image.pixel(kept)) &&
                   green(image.pixel(under));
        },
        30000);
    EXPECT_TRUE(image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomDrawings-eraser.png")));
    EXPECT_TRUE(composed) << "erased " << std::hex << image.pixel(erased) << ", the rest of the blue "
                          << image.pixel(kept) << ", Bob's green under the eraser " << image.pixel(under);

    // The panel's clear: the host's own drawings, or everyone's with the right to delete them all.
    const bool mayClearAll = room->GetRoomAccess() && room->GetRoomAccess()->UserCanDeleteAllDrawings();
    count = toBob().size();
    panel->clearAll();
    step = firstAfter(count, clearing);
    ASSERT_TRUE(step);
    EXPECT_EQ((*step)["message"]["clearAllCanvas"].get<bool>(), mayClearAll);
    EXPECT_TRUE(item->GetParticipantDrawings(UserId("host")).empty());
    EXPECT_EQ(item->GetParticipantDrawings(bob).empty(), mayClearAll);

    // Closing the panel ends drawing on the tiles.
    panel->SetIsOpened(false);
    EXPECT_FALSE(room->DrawingsEnabled());
    EXPECT_FALSE(tile->IsDrawingEnabled());

    delete screen;
    window->close();
    window.reset();
}

} // namespace
} // namespace Halvoren::Test
