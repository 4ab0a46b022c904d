// The drawing canvas over the stage, in the stage's drawing document in a window on the software back
// end over streams of a test room: which stream it carries as the speaker and the primary stream
// change and streams leave; the pointer over the stage drawing one shape, broadcast once; another
// participant's drawing painted beside it and read back from the window; what draws nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Utils.h"
#include "gui/modules/Room/DrawingRoomTest.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/LiveRoom/StageDrawingsBinder.h"
#include "support/TestCapture.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using nlohmann::json;

namespace {

// Fixture for a stage laid out at 1280x720 in the inherited window, with one screen stream each
// for alice and bob. SetUp adds the streams, loads the stage from inline QML, finds its canvas and
// last ties the canvas to the room with a binder. The tests then change the room's speaker or
// primary stream and emit the matching signal, and the binder moves the canvas to the stream that
// should be staged. Results are read from the canvas, from the stream's stored shapes, from the
// sent broadcasts and from pixels grabbed off the window.
class StageDrawingsTest : public DrawingRoomTest {
protected:
    void SetUp() override
    {
        DrawingRoomTest::SetUp();
        for (const char* owner : {"alice", "bob"}) {
            AddScreen(owner, owner);
        }
        SetTool(true);

        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import gui
            Item {
                width: 1280; height: 720
                StageDrawings { objectName: "stageDrawings"; anchors.fill: parent }
            })",
                          QUrl());
        // create() returns null when the QML does not load, so the assertion below prints the
        // component's own error text. The created object belongs to the caller, hence the
        // unique_ptr.
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        stage = root->findChild<QQuickItem*>("stageDrawings");
        canvas = root->findChild<DrawingsCanvasController*>("activeSpeakerDrawingsCanvas");
        ASSERT_NE(canvas, nullptr);
        root->setParentItem(window.contentItem());
        window.show();
        // A failed assertion here leaves SetUp early. GoogleTest then skips the test body but
        // still runs TearDown, which copes with a binder that was never made.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        binder = std::make_unique<StageDrawingsBinder>(room, canvas);
    }

    void TearDown() override
    {
        // The binder goes first because it was given the canvas, which is deleted with the root.
        // Events still queued are then handled while the room and the window exist.
        binder.reset();
        root.reset();
        QCoreApplication::processEvents();
    }

    static std::string Screen(const char* owner) { return ScreenshareId("screen", owner); }

    void SetTool(bool enabled) { DrawingRoomTest::SetTool(DrawingsShapeType::DrawingsLine, enabled, 16); }

    // Stands in for the room's own speaker detection. The field is set before the signal, so a
    // slot that reads the room sees the new speaker. Null means nobody is heard and gives an empty
    // id; an owner without a stream, such as "carol", gives an id the room cannot resolve.
    void Speak(const char* owner)
    {
        const std::string previous = room->activeSpeaker;
        room->activeSpeaker = owner ? Screen(owner) : std::string();
        Q_EMIT room->ActiveSpeakerChanged(room->activeSpeaker, previous);
    }

    std::unique_ptr<QQuickItem> root;
    // Both pointers are borrowed from the tree under root and dangle once root is reset.
    QQuickItem* stage = nullptr;
    DrawingsCanvasController* canvas = nullptr;
    std::unique_ptr<StageDrawingsBinder> binder;
};

TEST_F(StageDrawingsTest, TheCanvasCarriesTheStagedStream)
{
    EXPECT_EQ(canvas->GetStream(), nullptr) << "nobody heard yet: nothing staged";
    EXPECT_EQ(canvas->GetScaleMode(), kFrameScaleModeFit) << "the stage fits its picture";
    struct Step {
        const char* name;
        std::function<void()> act;
        // The stream id expected after the step; empty when the canvas should carry nothing.
        std::string staged;
    };
    // The steps share one room and each starts from what the last one left, so their order
    // matters. Bob speaks again while Alice's stream is primary and the stage stays with Alice;
    // clearing the primary stream then has to bring back Bob.
    const std::vector<Step> steps{
        {"Alice speaks", [&] { Speak("alice"); }, Screen("alice")},
        {"nobody is heard: the last speaker stays", [&] { Speak(nullptr); }, Screen("alice")},
        {"Bob speaks", [&] { Speak("bob"); }, Screen("bob")},
        {"a primary stream goes before the speaker",
         [&] {
             room->primaryStream = Screen("alice");
             Q_EMIT room->PrimaryStreamChanged(room->primaryStream, {});
         },
         Screen("alice")},
        {"the speaker heard again under a primary stream", [&] { Speak("bob"); }, Screen("alice")},
        {"no primary stream: back to the speaker",
         [&] {
             room->primaryStream.clear();
             Q_EMIT room->PrimaryStreamChanged({}, Screen("alice"));
         },
         Screen("bob")},
        {"the staged stream leaves the room", [&] { room->RemoveStream(Screen("bob")); }, ""},
        {"a speaker who is not in the room", [&] { Speak("carol"); }, ""},
        {"Alice speaks again", [&] { Speak("alice"); }, Screen("alice")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(binder->GetStreamID(), step.staged);
        const auto carried = canvas->GetStream();
        // A canvas without a stream counts as an empty id, so one comparison covers both the
        // staged and the unstaged steps.
        EXPECT_EQ(carried ? carried->GetKey() : std::string(), step.staged);
    }
}

TEST_F(StageDrawingsTest, APointerStrokeOverTheStageIsOneShapeBroadcastOnce)
{
    Speak("bob");
    const auto bob = room->GetStream(Screen("bob"));
    ASSERT_TRUE(canvas->isVisible()) << "the staged stream's video shows";
    Drag({340, 360}, {940, 360});
    const auto mine = bob->GetParticipantDrawings(UserId("me"));
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]->GetId().size(), 36u);
    const auto sent = SentBroadcasts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["streamId"], bob->GetKey());
    EXPECT_EQ(sent[0]["message"]["shapes"][0]["id"], mine[0]->GetId());

    // Alice's red stroke on Bob's stream, across mine: her layer beneath mine.
    auto line = std::make_shared<DrawingsLine>();
    line->SetId("alice-1");
    line->SetStartingPoint(640, 100);
    line->SetEndPoint(640, 980);
    line->SetStrokeWidth(40);
    line->SetColor(QColor(255, 0, 0));
    // Arrives the way a remote participant's message would. Both clear flags are false, so the
    // shape is added and nothing already drawn is wiped.
    room->OnDataChannelMessage(DataChannelMessage(
        ParticipantId("alice"),
        json{{"type", "draw-canvas-broadcast"},
             {"streamId", bob->GetKey()},
             {"streamType", "basic"},
             {"message", {{"clearCanvas", false}, {"clearAllCanvas", false}, {"shapes", {line->ToJSON()}}}}}
            .dump()));
    QImage image = Grab();
    // My stroke runs along y 360 from x 340 to 940 and Alice's runs down x 640. So (500, 360) lies
    // on mine alone, (640, 200) on hers alone, (640, 360) on both and (200, 600) on neither.
    EXPECT_EQ(image.pixelColor(500, 360), QColor(0, 0, 255)) << "my stroke";
    EXPECT_EQ(image.pixelColor(640, 200), QColor(255, 0, 0)) << "Alice's stroke";
    EXPECT_EQ(image.pixelColor(640, 360), QColor(0, 0, 255)) << "my layer on top where they cross";
    EXPECT_EQ(image.pixelColor(200, 600), kBackground);
    // QImage::save does not create missing folders.
    QDir().mkpath(HALVOREN_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/stage-drawings.png")));

    // Alice takes the stage: Bob's stream's drawings go with it.
    Speak("alice");
    image = Grab();
    EXPECT_EQ(image.pixelColor(500, 360), kBackground);
    EXPECT_EQ(image.pixelColor(640, 200), kBackground);
}

TEST_F(StageDrawingsTest, WhatDrawsNothing)
{
    Speak("bob");
    const auto bob = room->GetStream(Screen("bob"));
    struct Case {
        const char* name;
        bool drawing;
        Qt::MouseButton button;
        QSize source;
        QPoint from, to;
    };
    // A 1440x1080 picture fitted into 1280x720 is scaled by 2/3 to 960x720, which leaves a bar of
    // 160 on either side. The press at x 100 falls on the left bar, although the drag ends inside
    // the picture.
    const std::vector<Case> cases{
        {"drawing off", false, Qt::LeftButton, {1920, 1080}, {340, 360}, {940, 360}},
        {"the right button", true, Qt::RightButton, {1920, 1080}, {340, 360}, {940, 360}},
        {"4:3 fitted: pressed on the bar beside the picture", true, Qt::LeftButton, {1440, 1080}, {100, 360},
         {640, 360}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetTool(c.drawing);
        bob->SetCurrentFrame(std::make_shared<TestFrame>(c.source.width(), c.source.height()));
        // Lets the canvas take in the new frame size before the pointer is pressed.
        QCoreApplication::processEvents();
        Drag(c.from, c.to, c.button);
        EXPECT_TRUE(bob->GetParticipantDrawings(UserId("me")).empty());
        EXPECT_TRUE(SentBroadcasts().empty());
        EXPECT_FALSE(canvas->hasFocus());
    }

    // A room that switched drawings off shows none over the stage, even the user's own.
    SetTool(true);
    // Back to a 16:9 picture, which fills the stage. The same drag as in the first two cases now
    // draws, so their empty results came from the tool and the button, not from the path.
    bob->SetCurrentFrame(std::make_shared<TestFrame>(1920, 1080));
    Drag({340, 360}, {940, 360});
    ASSERT_EQ(bob->GetParticipantDrawings(UserId("me")).size(), 1u);
    ASSERT_EQ(Grab().pixelColor(640, 360), QColor(0, 0, 255));
    // The stage receives only a raw pointer, so this owner must live until the property is set
    // back to the room's access below. The stroke reappears then without being drawn again:
    // switching drawings off hides shapes and does not delete them.
    const auto off = MakeAccess({}, {});
    stage->setProperty("roomAccess", QVariant::fromValue(off.get()));
    EXPECT_EQ(Grab().pixelColor(640, 360), kBackground);
    stage->setProperty("roomAccess", QVariant::fromValue(room->GetRoomAccess().get()));
    EXPECT_EQ(Grab().pixelColor(640, 360), QColor(0, 0, 255));
}

} // namespace
