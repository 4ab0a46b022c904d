// The drawing canvas inside a real stream tile over a real stream item of a test room, in a window at
// a device pixel ratio of 2: pointer events sent to the window reach the canvas through the tile, land
// in canvas units, make one shape that is broadcast and stored once; the layers follow the
// participants and are read back from the window's pixels.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "Utils.h"
#include "gui/modules/Room/DrawingRoomTest.h"
#include "modules/Drawings/DrawingsActionEngine.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/Drawings/DrawingsTextBox.h"
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/DrawingsCanvas/DrawingsCanvasParticipantController.h"
#include "modules/Room/DrawingsManager.h"
#include "modules/Stream/StreamController.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Feature = Backend::RoomAccessEntity::BackendFeature;
using Right = Backend::BackendPermission;
using nlohmann::json;

namespace {

std::shared_ptr<DrawingsLine> MakeLine(const std::string& id, QPointF from, QPointF to, QColor colour, double width)
{
    auto line = std::make_shared<DrawingsLine>();
    line->SetId(id);
    line->SetStartingPoint(from.x(), from.y());
    line->SetEndPoint(to.x(), to.y());
    line->SetStrokeWidth(width);
    line->SetColor(colour);
    return line;
}

std::shared_ptr<DrawingsErasedLinePath> MakeEraser(const std::string& id, QPointF from, QPointF to, double width)
{
    DrawingsLinePath path;
    path.SetStrokeWidth(width);
    path.AddPoint(from);
    path.AddPoint((from + to) / 2);
    path.AddPoint(to);
    auto eraser = std::make_shared<DrawingsErasedLinePath>(path);
    eraser->SetId(id);
    return eraser;
}

class DrawingsCanvasControllerTest : public DrawingRoomTest {
protected:
    void SetUp() override
    {
        DrawingRoomTest::SetUp();
        stream = AddScreen("bob", "Bob's screen");
        SetTool(DrawingsShapeType::DrawingsLine, true);

        tile.reset(StreamController::Create(&engine, stream, nullptr, window.contentItem(), false));
        ASSERT_NE(tile, nullptr);
        tile->setSize(QSizeF(1280, 720));
        tile->setProperty("enableDrawing", true);
        tile->SetScaleMode(kFrameScaleModeFill);
        canvas = tile->findChild<DrawingsCanvasController*>("drawingsCanvasController");
        ASSERT_NE(canvas, nullptr);
        window.show();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_EQ(window.devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        tile.reset();
        QCoreApplication::processEvents();
    }

    std::vector<std::shared_ptr<DrawingsShape>> MyShapes() { return stream->GetParticipantDrawings(UserId("me")); }

    std::shared_ptr<StreamItem> stream;
    std::unique_ptr<StreamController> tile;
    DrawingsCanvasController* canvas = nullptr;
};

TEST_F(DrawingsCanvasControllerTest, PointerLandsInCanvasUnits)
{
    struct Case {
        const char* name;
        QSize source;
        QSizeF tile;
        FrameScaleMode mode;
        QPoint press, release;
        bool drawn;
        QPointF start, end; // canvas units
    };
    const std::vector<Case> cases{
        {"1080p filling a 720p tile", {1920, 1080}, {1280, 720}, kFrameScaleModeFill, {640, 360}, {960, 540}, true,
         {640, 360}, {960, 540}},
        {"1080p fitted into a smaller tile", {1920, 1080}, {640, 360}, kFrameScaleModeFit, {320, 180}, {160, 90}, true,
         {640, 360}, {320, 180}},
        {"4:3 letterboxed in 16:9, pressed in the picture", {1440, 1080}, {1280, 720}, kFrameScaleModeFit,
         {640, 360}, {880, 540}, true, {640, 480}, {960, 720}},
        {"4:3 letterboxed in 16:9, pressed on the bar", {1440, 1080}, {1280, 720}, kFrameScaleModeFit, {100, 360},
         {640, 360}, false, {}, {}},
        {"4:3 stretched over a tall tile: the canvas fills it", {1440, 1080}, {640, 720}, kFrameScaleModeStretch,
         {320, 360}, {560, 540}, true, {640, 480}, {960, 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stream->ClearAllDrawings();
        stream->SetCurrentFrame(std::make_shared<TestFrame>(c.source.width(), c.source.height()));
        tile->setSize(c.tile);
        tile->SetScaleMode(c.mode);
        QCoreApplication::processEvents();

        Drag(c.press, c.release);
        const auto shapes = MyShapes();
        ASSERT_EQ(shapes.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            auto* line = dynamic_cast<DrawingsLine*>(shapes.front().get());
            ASSERT_NE(line, nullptr);
            EXPECT_NEAR(line->GetStart().x(), c.start.x(), 0.01);
            EXPECT_NEAR(line->GetStart().y(), c.start.y(), 0.01);
            EXPECT_NEAR(line->GetEnd().x(), c.end.x(), 0.01);
            EXPECT_NEAR(line->GetEnd().y(), c.end.y(), 0.01);
        }
    }
}

TEST_F(DrawingsCanvasControllerTest, OnlyTheLeftButtonWithDrawingOnMakesAShape)
{
    struct Case {
        const char* name;
        Qt::MouseButton button;
        bool toolOn;
        bool roomFeature;
        bool drawn;
    };
    const std::vector<Case> cases{
        {"left button, drawing on", Qt::LeftButton, true, true, true},
        {"right button", Qt::RightButton, true, true, false},
        {"middle button", Qt::MiddleButton, true, true, false},
        {"draw panel closed", Qt::LeftButton, false, true, false},
        {"room without drawings", Qt::LeftButton, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stream->ClearAllDrawings();
        room->SetRoomAccess(MakeAccess(c.roomFeature ? std::set{Feature::AllowRoomDrawTool} : std::set<Feature>{}, {}));
        SetTool(DrawingsShapeType::DrawingsLine, c.toolOn);
        canvas->forceActiveFocus();
        ASSERT_TRUE(canvas->hasActiveFocus());
        // The canvas's own entry points: the tile hands it every button its mouse area accepts.
        canvas->mousePressed(100, 100, c.button);
        canvas->mouseMove(200, 150, c.button);
        canvas->mouseMove(300, 200, c.button);
        canvas->mouseReleased(300, 200, c.button);
        EXPECT_EQ(MyShapes().size(), c.drawn ? 1u : 0u);
        EXPECT_EQ(canvas->GetCurrentShape(), nullptr);
        if (!c.drawn && c.button == Qt::LeftButton) {
            EXPECT_FALSE(canvas->hasActiveFocus()) << "a press that cannot draw drops the focus";
        }
    }

    // Moving with no button held changes nothing of a shape in progress.
    stream->ClearAllDrawings();
    room->SetRoomAccess(MakeAccess({Feature::AllowRoomDrawTool}, {}));
    SetTool(DrawingsShapeType::DrawingsLine, true);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, {100, 100});
    QTest::mouseMove(&window, {300, 300});
    const auto shape = std::dynamic_pointer_cast<DrawingsLine>(canvas->GetCurrentShape());
    ASSERT_NE(shape, nullptr);
    canvas->mouseMove(600, 100, Qt::NoButton);
    EXPECT_EQ(shape->GetEnd(), QPointF(300, 300));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, {300, 300});
}

// The pencil and the eraser take a point at most every 21 ms of the clock. A drag at a hand's pace over
// the tile is a path from the press along the moves, the eraser's as the pencil's. (QTest's delay
// argument only stamps the events: moves sent at once are all within 21 ms and leave a dot.)
TEST_F(DrawingsCanvasControllerTest, APencilOrEraserDragIsAPathAlongThePointer)
{
    const std::vector<std::pair<const char*, DrawingsShapeType>> tools{
        {"pencil", DrawingsShapeType::DrawingsLinePath},
        {"eraser", DrawingsShapeType::DrawingsErasedLinePath},
    };
    // 1080p filling the 720p tile: window points are canvas units.
    stream->SetCurrentFrame(std::make_shared<TestFrame>(1920, 1080));
    QCoreApplication::processEvents();
    for (const auto& [name, tool] : tools) {
        SCOPED_TRACE(name);
        stream->ClearAllDrawings();
        SetTool(tool, true);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, {100, 200});
        for (int x = 200; x <= 700; x += 100) {
            QTest::qWait(25); // the hand's pace the pencil samples at
            QTest::mouseMove(&window, {x, 200});
        }
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, {700, 200});
        const auto shapes = MyShapes();
        ASSERT_EQ(shapes.size(), 1u);
        ASSERT_EQ(shapes.front()->GetType(), static_cast<int>(tool));
        const auto* path = dynamic_cast<DrawingsLinePath*>(shapes.front().get());
        ASSERT_NE(path, nullptr);
        EXPECT_FALSE(path->IsDot());
        const QPainterPath& points = path->GetPath();
        ASSERT_GT(points.elementCount(), 2);
        EXPECT_EQ(QPointF(points.elementAt(0)), QPointF(100, 200)) << "starts where the button went down";
        // Smoothed: it ends half way between the last two points taken.
        EXPECT_EQ(QPointF(points.elementAt(points.elementCount() - 1)), QPointF(650, 200));
    }
}

TEST_F(DrawingsCanvasControllerTest, ACommitIsBroadcastAndStoredOnce)
{
    QSignalSpy changed(stream.get(), &DrawingsSource::DrawingsChanged);
    QSignalSpy canUndo(canvas, &DrawingsCanvasController::CanUndoChanged);
    Drag({200, 200}, {400, 300});

    const auto shapes = MyShapes();
    ASSERT_EQ(shapes.size(), 1u);
    const QString id = QString::fromStdString(shapes.front()->GetId());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch())
        << id.toStdString();
    EXPECT_GE(changed.count(), 1);

    const auto broadcasts = SentBroadcasts();
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(broadcasts[0]["streamId"], stream->GetKey());
    ASSERT_EQ(broadcasts[0]["message"]["shapes"].size(), 1u);
    EXPECT_EQ(broadcasts[0]["message"]["shapes"][0]["id"], id.toStdString());
    EXPECT_EQ(broadcasts[0]["message"]["shapes"][0]["data"]["color"], "rgba(0, 0, 255, 1.000000)");

    EXPECT_GE(canUndo.count(), 1);
    EXPECT_TRUE(canvas->CanUndo());
    EXPECT_TRUE(canvas->CanClearDrawings());
    EXPECT_FALSE(canvas->CanRedo());

    // Undo and redo travel through the room's drawings manager.
    canvas->undo();
    EXPECT_TRUE(MyShapes().empty());
    EXPECT_TRUE(canvas->CanRedo());
    EXPECT_EQ(canvas->CanClearDrawings(), canvas->CanUndo());
    canvas->redo();
    EXPECT_EQ(MyShapes().size(), 1u);
    EXPECT_EQ(SentBroadcasts().size(), 3u);
}

// After a shape the canvas keeps the keyboard: the undo and redo keys take it back and bring it again.
TEST_F(DrawingsCanvasControllerTest, TheUndoAndRedoKeysWorkOnTheCanvasLastDrawnOn)
{
    Drag({200, 200}, {400, 300});
    ASSERT_EQ(MyShapes().size(), 1u);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(MyShapes().empty()) << "undone";
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(MyShapes().size(), 1u) << "redone";
}

TEST_F(DrawingsCanvasControllerTest, DashLengthFollowsTheShapeWidth)
{
    struct Case {
        double width;
        unsigned int dash;
    };
    for (const auto& c : std::vector<Case>{{10, 20}, {2.7, 5}, {1, 2}}) {
        SCOPED_TRACE(c.width);
        stream->ClearAllDrawings();
        SetTool(DrawingsShapeType::Dash, true, c.width);
        Drag({100, 100}, {500, 100});
        const auto shapes = MyShapes();
        ASSERT_EQ(shapes.size(), 1u);
        auto* line = dynamic_cast<DrawingsLine*>(shapes.front().get());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetDashLength(), c.dash);
        EXPECT_EQ(line->GetType(), static_cast<int>(DrawingsShapeType::Dash));
    }
}

// The text tool: a click places a box in the tool's font and stroke colour, typed keys fill it while
// the canvas has the focus, and a click outside it finishes it; it is then sent and kept like any shape.
TEST_F(DrawingsCanvasControllerTest, TheTextToolPlacesATypedBox)
{
    DrawingsToolState state = room->GetDrawings()->GetDrawingsToolState();
    state.selectedShape = DrawingsShapeType::Text;
    state.fontFamilyName = "DejaVu Sans";
    state.fontSize = 48.7;
    state.bold = true;
    state.italic = false;
    state.primaryColor = QColor(255, 165, 0);
    room->GetDrawings()->SetDrawingsToolState(state, false);

    // The text shows in the stroke colour below and to the right of the click, at twice the size.
    const auto orangeBelowRightOfTheClick = [](const QImage& image) {
        int orange = 0;
        for (int y = 300; y < 300 + 2 * 130; ++y) {
            for (int x = 400; x < 400 + 2 * 150; ++x) {
                const QColor colour = image.pixelColor(x, y);
                orange += colour.red() > 200 && colour.green() > 120 && colour.green() < 210 && colour.blue() < 60;
            }
        }
        return orange;
    };
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, {200, 150});
    const auto box = std::dynamic_pointer_cast<DrawingsTextBox>(canvas->GetCurrentShape());
    ASSERT_NE(box, nullptr) << "a click with the text tool starts a text box";
    ASSERT_TRUE(canvas->hasActiveFocus());
    EXPECT_EQ(orangeBelowRightOfTheClick(Grab()), 0) << "nothing typed yet";
    // Key by key: the test library types whole texts into widgets only.
    const auto type = [&](const char* text) {
        for (const char* key = text; *key; ++key)
            QTest::keyClick(&window, *key);
    };
    type("H");
    EXPECT_GT(orangeBelowRightOfTheClick(Grab()), 500) << "the first key shows at once";
    type("i");
    QTest::keyClick(&window, Qt::Key_Return);
    type("thera");
    QTest::keyClick(&window, Qt::Key_Backspace);
    QTest::keyClick(&window, 'e');
    EXPECT_EQ(box->GetText(), "Hi\nthere");
    EXPECT_TRUE(MyShapes().empty()) << "still being typed";
    const QImage typing = Grab();

    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, {1000, 600});
    ASSERT_EQ(MyShapes().size(), 1u);
    EXPECT_EQ(MyShapes().front(), box);
    EXPECT_EQ(canvas->GetCurrentShape(), nullptr);
    EXPECT_EQ(box->GetFontSize(), 48);
    EXPECT_EQ(box->FontText(), "bold 48px DejaVu Sans");
    const auto broadcasts = SentBroadcasts();
    ASSERT_EQ(broadcasts.size(), 1u);
    const json sent = broadcasts[0]["message"]["shapes"][0];
    EXPECT_EQ(sent["className"], "Text");
    EXPECT_EQ(sent["data"]["text"], "Hi\nthere");
    EXPECT_EQ(sent["data"]["color"], "rgba(255, 165, 0, 1.000000)");
    // A 1920 x 1080 picture filling the 1280 x 720 tile: one canvas unit is one logical pixel.
    EXPECT_EQ(sent["data"]["x"], 200.0);
    EXPECT_EQ(sent["data"]["y"], 150.0);

    EXPECT_GT(orangeBelowRightOfTheClick(typing), 500);
    EXPECT_EQ(typing.pixelColor(380, 290), kBackground) << "nothing above and left of the click";
}

// Every way of turning from a text being written sends it at once, and the turn does nothing else: the
// click starts no second box, Escape goes no further up to close what lies behind.
TEST_F(DrawingsCanvasControllerTest, TurningFromATextBoxSendsItAtOnce)
{
    struct Case {
        const char* name;
        std::function<void()> turn;
    };
    QQuickItem otherControl(window.contentItem());
    otherControl.setFlag(QQuickItem::ItemIsFocusScope);
    otherControl.setActiveFocusOnTab(true);
    const std::vector<Case> cases{
        {"a click on the picture beside it",
         [&] { QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, {1000, 600}); }},
        {"a click beside the tile, where nothing takes the keys",
         [&] {
             tile->setSize(QSizeF(1280, 600));
             QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, {640, 650});
         }},
        {"Escape", [&] { QTest::keyClick(&window, Qt::Key_Escape); }},
        {"another tool", [&] { SetTool(DrawingsShapeType::Square, true); }},
        {"another control taking the keys", [&] { otherControl.forceActiveFocus(Qt::MouseFocusReason); }},
    };
    int keysBehind = 0;
    struct KeyCounter : QObject {
        int* count;
        explicit KeyCounter(int* counter) : count(counter) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            *count += event->type() == QEvent::KeyPress;
            return false;
        }
    } counter(&keysBehind);
    window.contentItem()->installEventFilter(&counter);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stream->ClearAllDrawings();
        room->sent.clear();
        tile->setSize(QSizeF(1280, 720));
        SetTool(DrawingsShapeType::Text, true);
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, {200, 150});
        ASSERT_NE(std::dynamic_pointer_cast<DrawingsTextBox>(canvas->GetCurrentShape()), nullptr);
        QTest::keyClick(&window, 'o');
        QTest::keyClick(&window, 'k');
        ASSERT_TRUE(SentBroadcasts().empty());
        keysBehind = 0;

        c.turn();
        const auto sent = SentBroadcasts();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["message"]["shapes"][0]["data"]["text"], "ok");
        EXPECT_EQ(MyShapes().size(), 1u);
        EXPECT_EQ(canvas->GetCurrentShape(), nullptr) << "the turn starts nothing new";
        EXPECT_EQ(keysBehind, 0) << "the keys stayed with the box";
    }
    window.contentItem()->removeEventFilter(&counter);
}

// A box with nothing typed in it is no text to send: a click beside it places it there instead.
TEST_F(DrawingsCanvasControllerTest, AnEmptyTextBoxGoesWhereTheNextClickIs)
{
    SetTool(DrawingsShapeType::Text, true);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, {200, 150});
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, {700, 500});
    const auto box = std::dynamic_pointer_cast<DrawingsTextBox>(canvas->GetCurrentShape());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetBox().topLeft(), QPointF(700, 500));
    EXPECT_TRUE(SentBroadcasts().empty());
    QTest::keyClick(&window, 'x');
    QTest::keyClick(&window, Qt::Key_Escape);
    const auto sent = SentBroadcasts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["message"]["shapes"][0]["data"]["x"], 700.0);
}

TEST_F(DrawingsCanvasControllerTest, OneLayerPerParticipantWithTheLocalOneOnTop)
{
    const auto alice = MakeLine("alice-1", {0, 100}, {1280, 100}, Qt::red, 8);
    room->OnDataChannelMessage(DataChannelMessage(
        ParticipantId("alice"),
        DrawingsJson::Dump(json{{"type", "draw-canvas-broadcast"},
                                {"streamId", stream->GetKey()},
                                {"streamType", "basic"},
                                {"message", {{"clearCanvas", false}, {"clearAllCanvas", false}, {"shapes", {alice->ToJSON()}}}}})));
    Drag({100, 300}, {500, 300});
    QCoreApplication::processEvents();

    auto layers = canvas->GetParticipantLayersForTesting();
    ASSERT_EQ(layers.size(), 2);
    ASSERT_TRUE(layers.contains(UserId("me")));
    ASSERT_TRUE(layers.contains(ParticipantId("alice")));
    EXPECT_EQ(layers[UserId("me")]->z(), 1.0);
    EXPECT_EQ(layers[ParticipantId("alice")]->z(), 0.0);
    EXPECT_EQ(layers[UserId("me")]->GetParticipantId(), UserId("me"));

    // Alice clears: her layer goes with the next change of the drawings.
    room->OnDataChannelMessage(DataChannelMessage(
        ParticipantId("alice"),
        DrawingsJson::Dump(json{{"type", "draw-canvas-broadcast"},
                                {"streamId", stream->GetKey()},
                                {"streamType", "basic"},
                                {"message", {{"clearCanvas", true}, {"clearAllCanvas", false}, {"shapes", json::array()}}}})));
    QCoreApplication::processEvents();
    layers = canvas->GetParticipantLayersForTesting();
    EXPECT_EQ(layers.size(), 1);
    EXPECT_TRUE(layers.contains(UserId("me")));
}

TEST_F(DrawingsCanvasControllerTest, TheEraserClearsOnlyItsAuthorsLayer)
{
    // Alice's red line and my blue line cross at canvas (640, 360), window (640, 360) logical; each of us
    // then erases across that point.
    stream->AddDrawingsShape(ParticipantId("alice"), false, MakeLine("a1", {340, 360}, {940, 360}, Qt::red, 20));
    stream->AddDrawingsShape(UserId("me"), false, MakeLine("m1", {640, 60}, {640, 660}, Qt::blue, 20));
    QCoreApplication::processEvents();
    QImage image = Grab();
    ASSERT_EQ(image.size(), QSize(2560, 1440));
    EXPECT_EQ(image.pixelColor(1280, 720), QColor(Qt::blue)) << "my layer lies on top";
    EXPECT_EQ(image.pixelColor(900, 720), QColor(Qt::red));

    stream->AddDrawingsShape(UserId("me"), false, MakeEraser("m2", {540, 360}, {740, 360}, 60));
    image = Grab();
    EXPECT_EQ(image.pixelColor(1280, 720), QColor(Qt::red)) << "my eraser uncovers Alice's line beneath";
    EXPECT_EQ(image.pixelColor(1280, 400), QColor(Qt::blue)) << "mine outside the eraser stays";

    stream->AddDrawingsShape(ParticipantId("alice"), false, MakeEraser("a2", {640, 200}, {640, 520}, 60));
    image = Grab();
    EXPECT_EQ(image.pixelColor(1280, 720), kBackground);
    EXPECT_EQ(image.pixelColor(1280, 400), QColor(Qt::blue)) << "Alice's eraser leaves my line alone";
    EXPECT_EQ(image.pixelColor(900, 720), QColor(Qt::red));

    QDir().mkpath(HALVOREN_SCREENSHOT_DIR);
    image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/drawings-eraser-layers.png"));
}

TEST_F(DrawingsCanvasControllerTest, TheShapeInProgressShowsOnTheLocalLayerOnly)
{
    stream->AddDrawingsShape(ParticipantId("alice"), false, MakeLine("a1", {0, 600}, {100, 600}, Qt::red, 4));
    QCoreApplication::processEvents();
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, {100, 200});
    QTest::mouseMove(&window, {400, 200});
    QTest::mouseMove(&window, {700, 200});
    const QImage image = Grab();
    EXPECT_TRUE(MyShapes().empty());
    EXPECT_EQ(image.pixelColor(800, 400), QColor(Qt::blue)) << "drawn before anything of mine is stored";
    EXPECT_TRUE(canvas->GetParticipantLayersForTesting().contains(UserId("me")));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, {700, 200});
    EXPECT_EQ(MyShapes().size(), 1u);
}

// Over the own camera's mirrored preview a stroke or a line shows where and the way round it was drawn,
// and reaches the others over the same part of the picture, still the way round it was drawn: an L
// arrives as an L. Window points are canvas units here (1080p filling the 720p tile), the canvas 1280
// wide.
TEST_F(DrawingsCanvasControllerTest, OverTheMirroredOwnCameraAShapeKeepsItsWayRound)
{
    struct Case {
        const char* name;
        DrawingsShapeType tool;
        std::vector<QPoint> pointer; // pressed at the first, released at the last
    };
    const std::vector<Case> cases{
        {"arrow to the right", DrawingsShapeType::Arrow, {{300, 200}, {400, 200}, {500, 200}}},
        {"an L with the pencil", DrawingsShapeType::DrawingsLinePath,
         {{300, 100}, {300, 200}, {300, 300}, {300, 400}, {400, 400}, {500, 400}, {520, 400}}},
    };
    capture->SetLocalMirroringEnabled(true);
    stream->SetCurrentFrame(std::make_shared<TestFrame>(1920, 1080));
    QCoreApplication::processEvents();
    ASSERT_TRUE(stream->IsPictureMirrored());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stream->ClearAllDrawings();
        SetTool(c.tool, true, 8);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, c.pointer.front());
        for (const QPoint& point : c.pointer) {
            QTest::qWait(25); // the hand's pace the pencil samples at
            QTest::mouseMove(&window, point);
        }
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, c.pointer.back());
        const auto shapes = MyShapes();
        ASSERT_EQ(shapes.size(), 1u);

        // What is sent: over the mirrored part of the picture, begun at its left as drawn.
        const json sent = SentBroadcasts().back()["message"]["shapes"][0]["data"];
        QPointF first, last;
        if (const auto* line = dynamic_cast<DrawingsLine*>(shapes.front().get())) {
            first = line->GetStart();
            last = line->GetEnd();
        } else if (const auto* path = dynamic_cast<DrawingsLinePath*>(shapes.front().get())) {
            first = path->GetPath().elementAt(0);
            last = path->GetPath().elementAt(path->GetPath().elementCount() - 1);
        }
        EXPECT_LT(first.x(), last.x()) << "turned round: begun at the right";
        int right = 0;
        for (const QPoint& point : c.pointer)
            right = std::max(right, point.x());
        EXPECT_NEAR(first.x(), 1280 - right, 25) << sent.dump();
        EXPECT_NEAR(first.y(), c.pointer.front().y(), 1);

        // Shown to the drawer where it was drawn: the L's upright at its left, the arrow's head at its
        // right (device pixels, twice the points).
        const QImage image = Grab();
        if (c.tool == DrawingsShapeType::DrawingsLinePath) {
            EXPECT_EQ(image.pixelColor(600, 500), QColor(Qt::blue)) << "the upright is not where it was drawn";
            EXPECT_NE(image.pixelColor(1020, 500), QColor(Qt::blue)) << "the upright shows at the other side";
        } else {
            const auto inkAt = [&](int x) {
                int ink = 0;
                for (int y = 370; y <= 430; ++y)
                    ink += image.pixelColor(x, y) == QColor(Qt::blue);
                return ink;
            };
            EXPECT_GT(inkAt(980), inkAt(620)) << "the arrow's head is not at the end it was drawn to";
        }
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/drawings-mirrored-") + QString::number(int(c.tool)) +
                   QStringLiteral(".png"));
    }
}

// Received drawings are bounded on arrival (points, coordinates, widths); what the layers paint of a
// path at those bounds stays within the canvas item, and the paint finishes (stroked whole, such a path
// held the window's painting for minutes; the work given to the painter is counted in
// DrawingsPathCullingTest).
TEST_F(DrawingsCanvasControllerTest, AShapeAtTheReceivedBoundsPaintsWithinTheItem)
{
    tile->setSize(QSizeF(640, 360));
    tile->setPosition(QPointF(320, 180));
    const double limit = DrawingsJson::kMaxCoordinate;
    json pairs = json::array({json::array({-limit, -limit}), json::array({640.0, 360.0}),
                              json::array({limit, limit}), json::array({limit, -limit})});
    for (size_t i = pairs.size(); i < DrawingsJson::kMaxPathPoints; ++i) {
        pairs.push_back(json::array({(i % 2 ? 1 : -1) * limit, (i % 4 < 2 ? 1 : -1) * limit}));
    }
    const json path{{"className", "LinePath"},
                    {"controlId", "huge"},
                    {"id", "huge"},
                    {"data",
                     {{"pointCoordinatePairs", pairs},
                      {"pointSize", DrawingsJson::kMaxStrokeWidth},
                      {"pointColor", "rgba(0, 255, 0, 1.000000)"},
                      {"smooth", false},
                      {"order", 3},
                      {"tailSize", 3}}}};
    room->OnDataChannelMessage(DataChannelMessage(
        ParticipantId("alice"),
        DrawingsJson::Dump(json{{"type", "draw-canvas-broadcast"},
                                {"streamId", stream->GetKey()},
                                {"streamType", "basic"},
                                {"message", {{"clearCanvas", false}, {"clearAllCanvas", false}, {"shapes", {path}}}}})));
    ASSERT_EQ(stream->GetParticipantDrawings(ParticipantId("alice")).size(), 1u);
    const QImage image = Grab();
    EXPECT_EQ(image.pixelColor(1280, 720), QColor(0, 255, 0)) << "painted inside";
    for (const QPoint outside : {QPoint(10, 10), QPoint(600, 720), QPoint(2000, 720), QPoint(1280, 1400)}) {
        EXPECT_EQ(image.pixelColor(outside), kBackground) << outside.x() << "," << outside.y();
    }
}

// Two participants' drawings over one tile: Alice's arrive over the data channel, mine are drawn with
// the pointer (a rectangle filled with the fill colour, then an arrow).
TEST_F(DrawingsCanvasControllerTest, TwoParticipantsDrawingsOverATile)
{
    auto ellipse = std::make_shared<DrawingsEllipse>();
    ellipse->SetStartingPoint(700, 150);
    ellipse->SetEndPoint(1100, 450);
    ellipse->SetStrokeWidth(10);
    ellipse->SetStrokeColor(QColor(255, 165, 0));
    ellipse->SetFillColor(QColor(0, 0, 0, 0));
    ellipse->SetId("alice-ellipse");
    const auto line = MakeLine("alice-line", {80, 600}, {1180, 620}, QColor(218, 112, 214), 12);
    json shapes = json::array({ellipse->ToJSON(), line->ToJSON()});
    room->OnDataChannelMessage(DataChannelMessage(
        ParticipantId("alice"),
        DrawingsJson::Dump(json{{"type", "draw-canvas-broadcast"},
                                {"streamId", stream->GetKey()},
                                {"streamType", "basic"},
                                {"message", {{"clearCanvas", false}, {"clearAllCanvas", false}, {"shapes", shapes}}}})));

    DrawingsToolState state = room->GetDrawings()->GetDrawingsToolState();
    state.selectedShape = DrawingsShapeType::Square;
    state.secondaryColor = QColor(152, 251, 152);
    state.primaryColor = QColor(0, 0, 255);
    state.shapeStrokeWidth = 8;
    room->GetDrawings()->SetDrawingsToolState(state, false);
    Drag({150, 120}, {500, 420});
    SetTool(DrawingsShapeType::Arrow, true, 10);
    Drag({560, 560}, {820, 320});
    ASSERT_EQ(MyShapes().size(), 2u);

    const QImage image = Grab();
    EXPECT_EQ(image.pixelColor(650, 540), QColor(152, 251, 152)) << "my rectangle's fill";
    EXPECT_EQ(image.pixelColor(2 * 700, 2 * 300), QColor(255, 165, 0)) << "Alice's ellipse";
    QDir().mkpath(HALVOREN_SCREENSHOT_DIR);
    image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/drawings-two-participants.png"));
}

TEST_F(DrawingsCanvasControllerTest, BindingFollowsTheStream)
{
    QSignalSpy streamChanged(canvas, &DrawingsCanvasController::StreamChanged);
    canvas->SetStream(stream);
    EXPECT_EQ(streamChanged.count(), 0) << "the same stream again";
    EXPECT_TRUE(canvas->isVisible());

    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, {100, 100});
    ASSERT_NE(canvas->GetCurrentShape(), nullptr);
    canvas->SetStream(nullptr);
    EXPECT_EQ(streamChanged.count(), 1);
    EXPECT_FALSE(canvas->isVisible());
    EXPECT_EQ(canvas->GetCurrentShape(), nullptr) << "a shape in progress is dropped";
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, {200, 100});
    EXPECT_TRUE(MyShapes().empty());
    EXPECT_TRUE(SentBroadcasts().empty());
}

} // namespace
