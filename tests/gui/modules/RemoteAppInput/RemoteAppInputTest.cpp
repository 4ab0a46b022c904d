// The remote application's input surface over a real tile's frame: positions normalised to the
// letterboxed picture, events for the application only while the user holds control, and presses,
// wheel turns and moves passed to the tile below otherwise.
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "Utils.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/RemoteAppInput/RemoteAppInputController.h"
#include "modules/Stream/StreamController.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Input = RemoteAppInputController::Input;

namespace {

// A 16:9 tile with a mouse area below the surface, as the tile's own click, drag and draw.
const char* kScene = R"(
import QtQuick
import gui
Item {
    id: scene
    width: 640
    height: 360
    property int tilePresses: 0
    property int tileWheels: 0
    property int passedMoves: 0
    property bool withPassthrough: true
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: scene.tilePresses++
        onWheel: scene.tileWheels++
    }
    RemoteAppInput {
        objectName: "input"
        anchors.fill: parent
        mousePositionChangePassthrough: scene.withPassthrough ? function(mouse) { scene.passedMoves++ } : undefined
    }
}
)";

enum class Event { Move, Press, Wheel };

class RemoteAppInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        GUI::PrepareQmlEngine(*view.engine());
        // Documents load from files; the scene is written next to the test's other temporary files.
        QFile scene(QDir::temp().filePath("RemoteAppInputScene.qml"));
        ASSERT_TRUE(scene.open(QIODevice::WriteOnly | QIODevice::Truncate));
        scene.write(kScene);
        scene.close();
        view.setSource(QUrl::fromLocalFile(scene.fileName()));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        room = TestRoom::Create();
        StreamIdentifier::StreamTypeSpecificParameters parameters;
        parameters.remoteAppID = "app-1";
        item = room->AddIncoming(StreamIdentifier(StreamType::RemoteApp, "a1", UserId("them"), parameters).ToString(true));
        tile.reset(StreamController::Create(view.engine(), item, nullptr, nullptr, false));
        ASSERT_TRUE(tile);
        // A 4:3 picture in the 16:9 tile: bars of 80 px left and right.
        item->SetCurrentFrame(std::make_shared<TestFrame>(480, 360));
        QCoreApplication::processEvents();
        input = view.rootObject()->findChild<RemoteAppInputController*>("input");
        ASSERT_TRUE(input);
        input->SetStreamController(tile.get());
        // The window's first pointer events only tell it where the pointer is.
        QTest::mouseMove(&view, QPoint(1, 1));
        QTest::mouseMove(&view, QPoint(320, 180));
        QTest::mouseMove(&view, QPoint(639, 359));
    }

    void Send(Event event, QPoint at)
    {
        switch (event) {
        case Event::Move:
            // Entering the surface and moving on it: the move lands where asked.
            QTest::mouseMove(&view, at + QPoint(1, 1));
            QTest::mouseMove(&view, at);
            break;
        case Event::Press:
            QTest::mousePress(&view, Qt::LeftButton, {}, at);
            QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
            break;
        case Event::Wheel: {
            QWheelEvent wheel(at, view.mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&view, &wheel);
            break;
        }
        }
    }
    int SceneCount(const char* name) { return view.rootObject()->property(name).toInt(); }

    QQuickView view;
    std::shared_ptr<TestRoom> room;
    std::shared_ptr<StreamItem> item;
    std::unique_ptr<StreamController> tile;
    RemoteAppInputController* input = nullptr;
};

} // namespace

TEST_F(RemoteAppInputTest, MappingAndPassThrough)
{
    EXPECT_EQ(input->GetFrameSize(), QSizeF(480, 360));
    EXPECT_TRUE(input->CanControl());
    const struct {
        const char* name;
        bool control;
        bool passthrough;
        Event event;
        QPoint at;
        std::optional<Input> forwarded;
        QPointF position;
        int tilePresses, tileWheels, passedMoves, movesReceived;
    } cases[] = {
        {"with control, a move at the centre", true, true, Event::Move, {320, 180}, Input::Move, {0.5, 0.5}, 0, 0, 0, 1},
        {"with control, the frame's top-left corner", true, true, Event::Move, {80, 0}, Input::Move, {0, 0}, 0, 0, 0, 1},
        {"with control, a press is the application's", true, true, Event::Press, {200, 90}, Input::Press,
         {0.25, 0.25}, 0, 0, 0, 0},
        {"with control, a press on the bars reaches the tile", true, true, Event::Press, {20, 180}, std::nullopt, {},
         1, 0, 0, 0},
        {"with control, a wheel turn is the application's", true, true, Event::Wheel, {320, 180}, Input::Scroll,
         {0.5, 0.5}, 0, 0, 0, 0},
        {"without control, a press falls through", false, true, Event::Press, {320, 180}, std::nullopt, {}, 1, 0, 0, 0},
        {"without control, a wheel turn falls through", false, true, Event::Wheel, {320, 180}, std::nullopt, {}, 0, 1,
         0, 0},
        {"without control, moves go to the owner", false, true, Event::Move, {320, 180}, std::nullopt, {}, 0, 0, 1, 0},
        {"without control or owner, moves reach the controller, which drops them", false, false, Event::Move,
         {320, 180}, std::nullopt, {}, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        input->SetHasControlForTesting(c.control);
        view.rootObject()->setProperty("withPassthrough", c.passthrough);
        // Start each case from outside the window so that a move is a move.
        QTest::mouseMove(&view, QPoint(639, 359));
        view.rootObject()->setProperty("tilePresses", 0);
        view.rootObject()->setProperty("tileWheels", 0);
        view.rootObject()->setProperty("passedMoves", 0);
        const int movesBefore = input->MovesReceived();
        QSignalSpy forwarded(input, &RemoteAppInputController::InputForwarded);
        Send(c.event, c.at);
        QList<QVariantList> kinds;
        for (const auto& f : forwarded) {
            if (f.at(0).value<Input>() != Input::Release && !(c.event != Event::Move && f.at(0).value<Input>() == Input::Move))
                kinds.push_back(f);
        }
        if (c.forwarded) {
            ASSERT_FALSE(kinds.isEmpty());
            if (c.event != Event::Move) {
                EXPECT_EQ(kinds.size(), 1);
            }
            EXPECT_EQ(kinds.last().at(0).value<Input>(), *c.forwarded);
            const QPointF position = kinds.last().at(1).toPointF();
            EXPECT_NEAR(position.x(), c.position.x(), 0.005);
            EXPECT_NEAR(position.y(), c.position.y(), 0.005);
        } else {
            EXPECT_TRUE(kinds.isEmpty());
        }
        EXPECT_EQ(SceneCount("tilePresses"), c.tilePresses);
        EXPECT_EQ(SceneCount("tileWheels"), c.tileWheels);
        // Moves: one or two reach their target (the first may only announce the pointer's entry).
        EXPECT_EQ(SceneCount("passedMoves") > 0, c.passedMoves > 0);
        if (c.event == Event::Move) {
            EXPECT_EQ(input->MovesReceived() - movesBefore > 0, c.movesReceived > 0);
        }
    }
}
