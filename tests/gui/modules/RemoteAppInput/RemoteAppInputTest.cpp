// The remote-control input surface over a real tile's frame, with a real remote application in the
// service's registry and the room model recording what goes out on the data channel: positions
// normalised to the letterboxed picture, the wire form of every event, moves thinned to one per
// 50 ms, keys let go with Control, control taken and lost through the application, a shared screen's
// control request, and the computer's own remote controllers withdrawn.
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Utils.h"
#include "backend/RemoteApp.h"
#include "backend/RemoteAppService.h"
#include "backend/Sidecar.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/RemoteAppInput/RemoteAppInputController.h"
#include "modules/Stream/StreamController.h"
#include "room/VideoRoom.h"
#include "room/input/RemoteInputHandler.h"
#include "log/Logger.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using namespace std::chrono_literals;
using json = nlohmann::json;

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

constexpr const char* kApp = "app-1";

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
        room->SetUserID("me");
        service->SetLocalUserIDSource([] { return std::string("me"); });
        // The application runs in a sidecar of another participant, who lets others drive it.
        app = service->AddRemoteApp(kApp, std::make_shared<Backend::Sidecar>(Backend::Sidecar::Params{kApp, "them", "", "", "", {}}), "");
        app->SetPermissions({true});
        StreamIdentifier::StreamTypeSpecificParameters parameters;
        parameters.remoteAppID = kApp;
        item = room->AddIncoming(StreamIdentifier(StreamType::RemoteApp, "a1", UserId("them"), parameters).ToString(true));
        tile.reset(StreamController::Create(view.engine(), item, nullptr, nullptr, false));
        ASSERT_TRUE(tile);
        // A 4:3 picture in the 16:9 tile: bars of 80 px left and right.
        item->SetCurrentFrame(std::make_shared<TestFrame>(480, 360));
        QCoreApplication::processEvents();
        input = view.rootObject()->findChild<RemoteAppInputController*>("input");
        ASSERT_TRUE(input);
        input->SetClockForTesting([this] { return now; });
        input->SetStreamController(tile.get());
        // The window's first pointer events only tell it where the pointer is.
        QTest::mouseMove(&view, QPoint(1, 1));
        QTest::mouseMove(&view, QPoint(320, 180));
        QTest::mouseMove(&view, QPoint(639, 359));
    }
    void TearDown() override
    {
        service->RegisterRemoteAppDisconnected(kApp);
        service->SetLocalUserIDSource({});
        RemoteInputHandler::Instance()->SetSender(
            [](const std::string& text) { return VideoRoom::Instance()->SendDataChannelMessage(text); });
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
    // The input events sent since the last call, parsed.
    std::vector<json> TakeSent()
    {
        std::vector<json> messages;
        for (const auto& text : room->sent) {
            messages.push_back(json::parse(text));
        }
        room->sent.clear();
        return messages;
    }
    std::vector<std::string> Events(const std::vector<json>& messages)
    {
        std::vector<std::string> events;
        for (const auto& message : messages) {
            events.push_back(message.value("e", message.value("type", "")));
        }
        return events;
    }

    QQuickView view;
    std::shared_ptr<Backend::RemoteAppService> service = Backend::RemoteAppService::Instance();
    std::shared_ptr<Backend::RemoteApp> app;
    std::shared_ptr<TestRoom> room;
    std::shared_ptr<StreamItem> item;
    std::unique_ptr<StreamController> tile;
    RemoteAppInputController* input = nullptr;
    std::chrono::nanoseconds now = 1000s;
};

} // namespace

TEST_F(RemoteAppInputTest, MappingAndPassThrough)
{
    EXPECT_EQ(input->GetFrameSize(), QSizeF(480, 360));
    EXPECT_TRUE(input->CanControl());
    EXPECT_TRUE(input->MayControl());
    EXPECT_FALSE(input->CanRequestControl());
    const struct {
        const char* name;
        bool control;
        bool passthrough;
        Event event;
        QPoint at;
        const char* sent; // the event the application gets, or none
        QPointF position;
        int tilePresses, tileWheels, passedMoves, movesReceived;
    } cases[] = {
        {"with control, a move at the centre", true, true, Event::Move, {320, 180}, "mouse-move", {0.5, 0.5}, 0, 0, 0, 1},
        {"with control, the frame's top-left corner", true, true, Event::Move, {80, 0}, "mouse-move", {0, 0}, 0, 0, 0, 1},
        {"with control, a press is the application's", true, true, Event::Press, {200, 90}, "mouse-down",
         {0.25, 0.25}, 0, 0, 0, 0},
        {"with control, a press on the bars reaches the tile", true, true, Event::Press, {20, 180}, nullptr, {}, 1, 0,
         0, 0},
        {"with control, a wheel turn is the application's", true, true, Event::Wheel, {320, 180}, "scroll",
         {0.5, 0.5}, 0, 0, 0, 0},
        {"without control, a press falls through", false, true, Event::Press, {320, 180}, nullptr, {}, 1, 0, 0, 0},
        {"without control, a wheel turn falls through", false, true, Event::Wheel, {320, 180}, nullptr, {}, 0, 1, 0,
         0},
        {"without control, moves go to the owner", false, true, Event::Move, {320, 180}, nullptr, {}, 0, 0, 1, 0},
        {"without control or owner, moves reach the controller, which sends nothing", false, false, Event::Move,
         {320, 180}, nullptr, {}, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->SetHasControl(c.control);
        EXPECT_EQ(input->HasControl(), c.control);
        view.rootObject()->setProperty("withPassthrough", c.passthrough);
        // Start each case from outside the window so that a move is a move, well after the last one sent.
        QTest::mouseMove(&view, QPoint(639, 359));
        now += 1s;
        view.rootObject()->setProperty("tilePresses", 0);
        view.rootObject()->setProperty("tileWheels", 0);
        view.rootObject()->setProperty("passedMoves", 0);
        const int movesBefore = input->MovesReceived();
        TakeSent();
        Send(c.event, c.at);
        std::vector<json> kinds;
        for (const auto& message : TakeSent()) {
            const std::string event = message.at("e");
            if (event != "mouse-up" && (c.event == Event::Move || event != "mouse-move"))
                kinds.push_back(message);
        }
        if (c.sent) {
            // Moves on: the clock stood still, so the second move of the pair was thinned out.
            ASSERT_EQ(kinds.size(), 1u);
            EXPECT_EQ(kinds[0].at("e"), c.sent);
            EXPECT_EQ(kinds[0].at("a"), kApp);
            EXPECT_EQ(kinds[0].at("u"), "me");
            EXPECT_NEAR(kinds[0].at("p").at("x").get<double>(), c.position.x(), 0.005);
            EXPECT_NEAR(kinds[0].at("p").at("y").get<double>(), c.position.y(), 0.005);
        } else {
            EXPECT_TRUE(kinds.empty());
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

TEST_F(RemoteAppInputTest, WireFormOfEachEvent)
{
    app->SetHasControl(true);
    now = 1234567891ns;
    const int left = Qt::LeftButton, right = Qt::RightButton, middle = Qt::MiddleButton;
    const struct {
        const char* name;
        std::function<void()> call;
        const char* text; // nullptr: nothing is sent
    } cases[] = {
        {"a left press, whole message",
         [&] { input->mousePressed(left, 0.25, 0.5, 0, left, 0); },
         R"({"a":"app-1","e":"mouse-down","p":{"b":1,"f":0,"m":0,"s":1,"x":0.25,"y":0.5},"t":1234,"type":"app-ctrl","u":"me"})"},
        {"a right press numbers the button 3, its held bit 2",
         [&] { input->mousePressed(right, 0.5, 0.5, 0, right, Qt::ShiftModifier); },
         R"({"a":"app-1","e":"mouse-down","p":{"b":3,"f":0,"m":33554432,"s":2,"x":0.5,"y":0.5},"t":1234,"type":"app-ctrl","u":"me"})"},
        {"a middle release that was held, dragged off the picture",
         [&] { input->mouseReleased(middle, 1.25, -0.5, 0, 0, 0, true); },
         R"({"a":"app-1","e":"mouse-up","p":{"b":2,"f":0,"h":true,"m":0,"s":0,"x":1.25,"y":-0.5},"t":1234,"type":"app-ctrl","u":"me"})"},
        {"a back-button press is not the application's", [&] { input->mousePressed(Qt::BackButton, 0.5, 0.5, 0, 0, 0); },
         nullptr},
        {"a wheel without pixels turns in degrees",
         [&] { input->scroll({0, 120}, {0, 0}, false, 0.5, 0.5, 0, 0); },
         R"({"a":"app-1","e":"scroll","p":{"d":{"u":"deg","x":0,"y":15},"m":0,"s":0,"x":0.5,"y":0.5},"t":1234,"type":"app-ctrl","u":"me"})"},
        {"an inverted wheel turns the other way",
         [&] { input->scroll({0, 120}, {0, 0}, true, 0.5, 0.5, 0, 0); },
         R"({"a":"app-1","e":"scroll","p":{"d":{"u":"deg","x":0,"y":-15},"m":0,"s":0,"x":0.5,"y":0.5},"t":1234,"type":"app-ctrl","u":"me"})"},
        {"pixels, rounded half away from zero",
         [&] { input->scroll({0, 120}, {2.5, -2.5}, false, 0.5, 0.5, 0, 0); },
         R"({"a":"app-1","e":"scroll","p":{"d":{"u":"px","x":3,"y":-3},"m":0,"s":0,"x":0.5,"y":0.5},"t":1234,"type":"app-ctrl","u":"me"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        room->sent.clear();
        c.call();
        if (c.text) {
            ASSERT_EQ(room->sent.size(), 1u);
            EXPECT_EQ(room->sent[0], c.text);
        } else {
            EXPECT_TRUE(room->sent.empty());
        }
    }
}

TEST_F(RemoteAppInputTest, MovesAreThinnedToOneEach50Milliseconds)
{
    app->SetHasControl(true);
    const struct {
        std::chrono::nanoseconds after; // since the previous move
        bool sent;
    } moves[] = {{0ms, true}, {30ms, false}, {19ms, false}, {1ms, true}, {49ms, false}, {60ms, true}};
    for (const auto& move : moves) {
        now += move.after;
        room->sent.clear();
        input->mouseMoved(0.5, 0.5, 0, 0, 0);
        EXPECT_EQ(room->sent.size(), move.sent ? 1u : 0u) << (now.count() / 1000000);
    }
}

TEST_F(RemoteAppInputTest, KeysGoToTheApplicationOnceAClickGaveItFocus)
{
    app->SetHasControl(true);
    view.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_FALSE(input->hasActiveFocus());
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(320, 180));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(320, 180));
    EXPECT_TRUE(input->hasActiveFocus());
    TakeSent();

    // Control, C, let go of C, let go of Control (QTest presses and releases the modifier key around
    // the key): C is let go a second time with Control.
    QTest::keyPress(&view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyRelease(&view, Qt::Key_C, Qt::ControlModifier);
    std::vector<std::pair<std::string, int>> keys;
    std::vector<int> modifiers;
    for (const auto& message : TakeSent()) {
        keys.emplace_back(message.at("e"), message.at("p").at("k"));
        modifiers.push_back(message.at("p").at("m"));
    }
    const std::vector<std::pair<std::string, int>> expected{{"key-down", Qt::Key_Control},
                                                            {"key-down", Qt::Key_C},
                                                            {"key-up", Qt::Key_C},
                                                            {"key-up", Qt::Key_C},
                                                            {"key-up", Qt::Key_Control}};
    EXPECT_EQ(keys, expected);
    ASSERT_EQ(modifiers.size(), 5u);
    EXPECT_EQ(modifiers[1], Qt::ControlModifier);
    EXPECT_EQ(modifiers[3] & Qt::ControlModifier, Qt::ControlModifier);

    // Without control the keys stay here.
    app->SetHasControl(false);
    QTest::keyClick(&view, Qt::Key_A);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(RemoteAppInputTest, ControlIsTheApplicationsToGiveAndTake)
{
    QSignalSpy hasControl(input, &RemoteAppInputController::HasControlChanged);
    QSignalSpy mayControl(input, &RemoteAppInputController::MayControlChanged);
    // Taking control is asked of the application, which reports it back.
    input->SetHasControl(true);
    EXPECT_TRUE(app->HasControl());
    EXPECT_TRUE(input->HasControl());
    EXPECT_GE(hasControl.count(), 1);
    EXPECT_FALSE(input->CanSetPermissions());
    input->mouseMoved(0.1, 0.2, 0, 0, 0);
    EXPECT_EQ(Events(TakeSent()), std::vector<std::string>{"mouse-move"});

    // The owner withdraws non-owner control: control ends and nothing more is sent.
    app->SetPermissions({false});
    EXPECT_GE(mayControl.count(), 1);
    EXPECT_FALSE(input->MayControl());
    EXPECT_FALSE(input->HasControl());
    now += 1s;
    input->mouseMoved(0.1, 0.2, 0, 0, 0);
    input->mousePressed(Qt::LeftButton, 0.1, 0.2, 0, 1, 0);
    EXPECT_TRUE(TakeSent().empty());
    // Nor can it be taken back while not allowed.
    input->SetHasControl(true);
    EXPECT_FALSE(app->HasControl());

    // The application goes away: everything reads false and writes do nothing.
    service->RegisterRemoteAppDisconnected(kApp);
    app.reset();
    EXPECT_FALSE(input->AllowNonOwnerControl());
    input->SetAllowNonOwnerControl(true);
    input->SetHasControl(true);
    EXPECT_FALSE(input->HasControl());
    EXPECT_TRUE(input->CanControl());

    // Setting the same view twice says nothing the second time.
    QSignalSpy streamChanged(input, &RemoteAppInputController::StreamControllerChanged);
    input->SetStreamController(tile.get());
    EXPECT_EQ(streamChanged.count(), 0);
}

TEST_F(RemoteAppInputTest, ASharedScreenIsAskedForControl)
{
    const std::string share = StreamIdentifier(StreamType::Screenshare, "s1", UserId("sharer"), {}).ToString(true);
    const std::string ownShare = StreamIdentifier(StreamType::Screenshare, "s2", UserId("me"), {}).ToString(true);
    auto incoming = room->AddIncoming(share);
    std::unique_ptr<StreamController> shareTile(StreamController::Create(view.engine(), incoming, nullptr, nullptr, false));
    ASSERT_TRUE(shareTile);
    input->SetStreamController(shareTile.get());
    EXPECT_FALSE(input->CanControl());
    EXPECT_FALSE(input->MayControl());
    EXPECT_FALSE(input->HasControl());
    EXPECT_TRUE(input->CanRequestControl());
    // Pointer and keys send nothing to a shared screen.
    input->mousePressed(Qt::LeftButton, 0.5, 0.5, 0, 1, 0);
    input->mouseMoved(0.5, 0.5, 0, 0, 0);
    EXPECT_TRUE(room->sent.empty());

    input->requestControl();
    ASSERT_EQ(room->sent.size(), 1u);
    EXPECT_EQ(room->sent[0], R"({"a":")" + share + R"(","type":"app-ctrl-permission-request","u":"me"})");

    // The local user's own share is not asked for.
    auto own = StreamItem::CreateOutgoing(room, ownShare, "Mine", nullptr);
    std::unique_ptr<StreamController> ownTile(StreamController::Create(view.engine(), own, nullptr, nullptr, false));
    ASSERT_TRUE(ownTile);
    input->SetStreamController(ownTile.get());
    EXPECT_FALSE(input->CanRequestControl());

    // Without a stream the request names no input.
    EXPECT_EQ(RemoteAppInputMessages::PermissionRequestText("me", ""),
              R"({"type":"app-ctrl-permission-request","u":"me"})");
}

TEST_F(RemoteAppInputTest, ThisComputersControllersAreWithdrawnFromEverybody)
{
    std::vector<std::string> sent;
    const auto handler = RemoteInputHandler::Instance();
    handler->SetSender([&](const std::string& text) {
        sent.push_back(text);
        return true;
    });
    QSignalSpy controllers(input, &RemoteAppInputController::HasRemoteControllersChanged);
    EXPECT_FALSE(input->HasRemoteControllers());
    handler->GrantControlPermission("alice");
    handler->GrantControlPermission("bob");
    EXPECT_TRUE(input->HasRemoteControllers());
    EXPECT_EQ(controllers.count(), 2);

    sent.clear();
    input->revokeControl();
    EXPECT_FALSE(input->HasRemoteControllers());
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& text : sent) {
        EXPECT_EQ(json::parse(text).at("type"), "app-ctrl-permission-revoke");
    }
}

// What a user types into a remote application (a password, say) never lands in the log, even at the
// most talkative level: neither key codes nor text nor the messages that carried them.
TEST_F(RemoteAppInputTest, ATypingSessionLeavesNoTraceInTheLog)
{
    Logger::SetFileLogLevel(Logger::Verbose);
    LogTail log;
    app->SetHasControl(true);
    view.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(320, 180));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(320, 180));
    for (const char key : std::string("Zq7#")) {
        QTest::keyClick(&view, key);
    }
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    Send(Event::Wheel, QPoint(320, 180));
    const auto sent = TakeSent();
    Logger::SetFileLogLevel(Logger::Info);
    const auto events = Events(sent);
    ASSERT_GE(std::count(events.begin(), events.end(), "key-down"), 5) << "the keys went out";

    ASSERT_TRUE(WaitForLogLines("Key released", 5));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Key pressed"), std::string::npos);
    for (const std::string secret : {"Zq7#", "Zq7", "0x5a", "0x51", "0x37", "0x23", "0x56", "key-down", "key-up",
                                     "\"k\":", "\"e\":", "app-ctrl"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    for (const char key : std::string("Zq7#")) {
        EXPECT_EQ(text.find(std::string("\"") + key + "\""), std::string::npos) << key;
    }
}
