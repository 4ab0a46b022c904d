// The drawing broadcast: the exact texts sent, what received messages do to a stream's drawings
// (keyed by the stream that carried them), the re-broadcast schedule, clears with and without the
// right to clear everyone's, and messages that must be dropped without harm.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "gui/modules/Room/TestRoom.h"
#include "modules/Drawings/DrawingsActionEngine.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/Room/DrawingsManager.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using nlohmann::json;
using Feature = Backend::RoomAccessEntity::BackendFeature;
using Right = Backend::BackendPermission;

namespace {

const std::string kManagerRed = "rgba(255, 0, 0, 1.000000)";

// The values must stay in step with LineElement: start (10, 20), end (110, 20) and width 4 appear
// there as x1 10.0, y1 20.0, x2 110.0, y2 20.0 and strokeWidth 4.0.
std::shared_ptr<DrawingsShape> MakeLine(const std::string& id)
{
    auto line = std::make_shared<DrawingsLine>();
    line->SetId(id);
    line->SetStartingPoint(10, 20);
    line->SetEndPoint(110, 20);
    line->SetStrokeWidth(4);
    line->SetColor(QColor(255, 0, 0));
    return line;
}

// Written out by hand so that the tests pin key order and number format too. The keys are
// alphabetical at each level, and the ID appears twice, as controlId and as id.
std::string LineElement(const std::string& id)
{
    // The delimiter x is needed because the colour ends in a parenthesis followed by a quote,
    // which would close a plain raw string early.
    return R"({"className":"Line","controlId":")" + id
        + R"x(","data":{"capStyle":"round","color":"rgba(255, 0, 0, 1.000000)","dash":null,"endCapShapes":[null,null],)x"
          R"x("strokeWidth":4.0,"x1":10.0,"x2":110.0,"y1":20.0,"y2":20.0},"id":")x"
        + id + R"("})";
}

// Serves as the expected text of a send and as the input of a receive. The shapes are pasted
// between the brackets as they are: an empty string gives an empty array, and several elements
// need the caller's commas between them.
std::string Broadcast(const std::string& streamId, const std::string& shapes, bool clear, bool clearAll,
                      const std::string& streamType = "basic")
{
    return std::string(R"({"message":{"clearAllCanvas":)") + (clearAll ? "true" : "false") + R"(,"clearCanvas":)"
        + (clear ? "true" : "false") + R"(,"shapes":[)" + shapes + R"(]},"streamId":")" + streamId
        + R"(","streamType":")" + streamType + R"(","type":"draw-canvas-broadcast"})";
}

// Each test starts with alice's screen share and bob's camera. Alice has no camera stream unless a
// test adds one, yet messages under her participant ID are still accepted.
class DrawingsManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        // Taken from the room itself, so that calls made by a test and messages the room receives
        // act on the same manager.
        manager = room->GetDrawings()->GetDrawingsManager();
        screen = room->AddIncoming(ScreenshareId("screen", "alice"), "Alice's screen");
        camera = room->AddIncoming(ParticipantId("bob"), "Bob");
    }

    // Received shapes are kept under ParticipantId of the sender, the user's own under
    // UserId("me"); the wrong kind of key would not find them. The order of the list is kept and
    // compared as well.
    std::vector<std::string> Ids(const std::shared_ptr<StreamItem>& stream, const std::string& participant)
    {
        std::vector<std::string> ids;
        for (const auto& shape : stream->GetParticipantDrawings(participant)) {
            ids.push_back(shape->GetId());
        }
        return ids;
    }
    // A message as it arrives over the channel of the sender's camera stream.
    void Receive(const std::string& sender, const std::string& text)
    {
        // The sender comes from the channel's ID and the target from the streamId in the text, so
        // alice can draw on bob's camera.
        room->OnDataChannelMessage(DataChannelMessage(ParticipantId(sender), text));
    }
    // Sends the shape and also stores it under the user's own key. The send leaves a text in
    // room->sent, so tests that compare later texts clear that list first.
    void Draw(const std::shared_ptr<StreamItem>& stream, const std::string& id)
    {
        const auto shape = MakeLine(id);
        manager->BroadcastDrawnShape(shape, stream->GetID(), false);
        stream->AddDrawingsShape(UserId("me"), shape);
    }
    // Runs the timeout handler without waiting. As the timer is stopped beforehand, one that is
    // active afterwards was started again by its handler.
    void Fire(QTimer& timer)
    {
        timer.stop();
        QMetaObject::invokeMethod(&timer, "timeout");
    }

    std::shared_ptr<TestRoom> room;
    std::shared_ptr<DrawingsManager> manager;
    std::shared_ptr<StreamItem> screen;
    std::shared_ptr<StreamItem> camera;
};

TEST_F(DrawingsManagerTest, SendsExactTexts)
{
    Draw(screen, "s1");
    // An assertion that ends the test, since the next line indexes the first element.
    ASSERT_EQ(room->sent.size(), 1u);
    EXPECT_EQ(room->sent[0], Broadcast(screen->GetKey(), LineElement("s1"), false, false));
    // An asset is named in the text by its core ID with the type DAM, while the screen share goes
    // by its whole key with the type basic.
    const auto asset = room->AddIncoming(AssetId("asset-core", "alice"), "Asset");
    manager->BroadcastDrawnShapes({}, asset->GetID(), true, false);
    EXPECT_EQ(room->sent.back(), Broadcast("asset-core", "", true, false, "DAM"));
    Fire(manager->KeepAliveTimerForTesting());
    EXPECT_EQ(room->sent.back(), R"({"type":"keep-alive"})");
}

TEST_F(DrawingsManagerTest, ReceivedShapesAreKeyedByTheCarryingStream)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> alice; // alice's shapes on the screen afterwards
        std::vector<std::string> mine;
    };
    const std::string id = screen->GetKey();
    // The rows run in order on one room, each starting from what the last one left. Alice's list
    // grows to a1, a2, a3, and the repeated, mistyped and broken messages must leave it so. Then
    // clearCanvas replaces it with a4, and an empty array removes that even without the flag. Only
    // clearAllCanvas takes the user's m1 too, and the a5 sent along with it is not added.
    const std::vector<Case> cases{
        {"adds", Broadcast(id, LineElement("a1") + "," + LineElement("a2"), false, false), {"a1", "a2"}, {"m1"}},
        {"clearCanvas absent adds", R"({"type":"draw-canvas-broadcast","streamId":")" + id
                                         + R"(","message":{"shapes":[)" + LineElement("a3") + "]}}",
         {"a1", "a2", "a3"}, {"m1"}},
        {"a repeated ID changes nothing", Broadcast(id, LineElement("a1"), false, false), {"a1", "a2", "a3"}, {"m1"}},
        {"keep-alive", R"({"type":"keep-alive"})", {"a1", "a2", "a3"}, {"m1"}},
        {"DAM lookup of a full ID", Broadcast(id, LineElement("x"), false, false, "DAM"), {"a1", "a2", "a3"}, {"m1"}},
        {"streamId not a string", R"({"type":"draw-canvas-broadcast","streamId":5,"message":{"shapes":[]}})",
         {"a1", "a2", "a3"}, {"m1"}},
        {"shapes not an array", R"({"type":"draw-canvas-broadcast","streamId":")" + id + R"(","message":{"shapes":"x"}})",
         {"a1", "a2", "a3"}, {"m1"}},
        {"clearCanvas not a boolean", R"({"type":"draw-canvas-broadcast","streamId":")" + id
                                          + R"(","message":{"shapes":[],"clearCanvas":"yes"}})",
         {"a1", "a2", "a3"}, {"m1"}},
        {"not JSON", "{\"type\":", {"a1", "a2", "a3"}, {"m1"}},
        {"replace with clearCanvas", Broadcast(id, LineElement("a4"), true, false), {"a4"}, {"m1"}},
        {"empty array clears the sender only", Broadcast(id, "", false, false), {}, {"m1"}},
        {"clear all", Broadcast(id, LineElement("a5"), false, true), {}, {}},
    };
    // Gives the user a shape before the first message, so that each row also shows whether alice's
    // message touched someone else's drawings.
    Draw(screen, "m1");
    Halvoren::Test::LogTail log;
    for (const auto& c : cases) {
        Receive("alice", c.text);
        EXPECT_EQ(Ids(screen, ParticipantId("alice")), c.alice) << c.name;
        EXPECT_EQ(Ids(screen, UserId("me")), c.mine) << c.name;
    }
    EXPECT_TRUE(log.Contains("Dropping drawing message"));
    // No message names the camera, so a shape found here would have landed on the wrong stream.
    EXPECT_TRUE(Ids(camera, ParticipantId("alice")).empty());
}

// The core ID finds the asset under either type: d1 arrives as basic and d2 as DAM. The reverse
// does not hold, as the table above shows with a full ID sent as DAM.
TEST_F(DrawingsManagerTest, AssetStreamsAreFoundByCoreId)
{
    const auto asset = room->AddIncoming(AssetId("asset-core", "alice"), "Asset");
    Receive("alice", Broadcast("asset-core", LineElement("d1"), false, false));
    Receive("alice", Broadcast("asset-core", LineElement("d2"), false, false, "DAM"));
    EXPECT_EQ(Ids(asset, ParticipantId("alice")), (std::vector<std::string>{"d1", "d2"}));
}

TEST_F(DrawingsManagerTest, RoomWithoutTheDrawingFeatureIgnoresBroadcasts)
{
    QSignalSpy enabled(manager.get(), &DrawingsManager::DrawingsEnabledChanged);
    room->SetRoomAccess(MakeAccess({}, {Right::Kick}));
    EXPECT_EQ(enabled.count(), 1);
    Receive("alice", Broadcast(screen->GetKey(), LineElement("a1"), false, false));
    EXPECT_TRUE(Ids(screen, ParticipantId("alice")).empty());
    room->SetRoomAccess(MakeAccess({Feature::AllowRoomDrawTool}, {}));
    // The same text is accepted once the feature is back, so the first one was refused for the
    // room's access and not for its content.
    Receive("alice", Broadcast(screen->GetKey(), LineElement("a1"), false, false));
    EXPECT_EQ(Ids(screen, ParticipantId("alice")), (std::vector<std::string>{"a1"}));
}

TEST_F(DrawingsManagerTest, LeavingStreamTakesItsSendersDrawingsEverywhere)
{
    room->AddIncoming(ParticipantId("alice"), "Alice");
    // Neither shape lies on the stream that is removed below: a1 is on bob's camera and a2 on
    // alice's screen share. They can go only by their sender.
    Receive("alice", Broadcast(camera->GetKey(), LineElement("a1"), false, false));
    Receive("alice", Broadcast(screen->GetKey(), LineElement("a2"), false, false));
    room->RemoveStream(ParticipantId("alice"));
    EXPECT_TRUE(Ids(camera, ParticipantId("alice")).empty());
    EXPECT_TRUE(Ids(screen, ParticipantId("alice")).empty());
}

TEST_F(DrawingsManagerTest, RebroadcastsAtTwoSixFourteenAndThirtySeconds)
{
    Draw(screen, "m1");
    room->sent.clear();
    manager->BroadcastLocalDrawingsDelayed();
    // Lets anything the delayed call has queued run before the timer is read.
    QCoreApplication::processEvents();
    QTimer& timer = manager->RebroadcastTimerForTesting();
    // The waits in milliseconds add up to the times in the test's name: 2, 2+4=6, 6+8=14 and
    // 14+16=30 seconds.
    std::vector<int> intervals{timer.interval()};
    for (int fire = 0; fire < 4; ++fire) {
        Fire(timer);
        // A stopped QTimer still reports its last interval, so 0 is recorded in its place to mark
        // the end of the schedule.
        intervals.push_back(timer.isActive() ? timer.interval() : 0);
    }
    EXPECT_EQ(intervals, (std::vector<int>{2000, 4000, 8000, 16000, 0}));
    // Only the stream with the user's shapes is sent, once a time.
    EXPECT_EQ(room->sent, std::vector<std::string>(4, Broadcast(screen->GetKey(), LineElement("m1"), false, false)));
}

TEST_F(DrawingsManagerTest, ClearingEveryonesDrawingsNeedsTheRight)
{
    room->SetRoomAccess(MakeAccess({Feature::AllowRoomDrawTool}, {}));
    Draw(screen, "m1");
    Receive("alice", Broadcast(screen->GetKey(), LineElement("a1"), false, false));
    room->sent.clear();
    // Without the right only the stream the user drew on gets a text, with clearCanvas alone, and
    // alice's a1 survives.
    manager->ClearCanvas();
    EXPECT_EQ(room->sent, std::vector<std::string>{Broadcast(screen->GetKey(), "", true, false)});
    EXPECT_EQ(Ids(screen, ParticipantId("alice")), (std::vector<std::string>{"a1"}));

    room->SetRoomAccess(MakeAccess({Feature::AllowRoomDrawTool}, {Right::DrawingClearAll}));
    // Now the user's new shape is on the camera and alice's on the screen share, so the clear has
    // to reach beyond the user's own drawings.
    Draw(camera, "m2");
    room->sent.clear();
    manager->ClearCanvas();
    // Every stream gets a clear of everything, drawn on or not.
    EXPECT_EQ(room->sent.size(), 3u);
    for (const auto& stream : {screen, camera}) {
        EXPECT_NE(std::find(room->sent.begin(), room->sent.end(), Broadcast(stream->GetKey(), "", true, true)),
                  room->sent.end());
        // This clear also empties the undo history, unlike one received from another participant,
        // after which undo still works.
        EXPECT_FALSE(stream->GetDrawingsActionEngine()->CanUndo());
    }
    EXPECT_TRUE(Ids(screen, ParticipantId("alice")).empty());
}

TEST_F(DrawingsManagerTest, UndoAfterARemoteClearAllBringsTheUsersShapesBack)
{
    Draw(screen, "m1");
    Draw(screen, "m2");
    Receive("alice", Broadcast(screen->GetKey(), "", false, true));
    ASSERT_TRUE(Ids(screen, UserId("me")).empty());
    room->sent.clear();
    // The user's history outlives the remote clear. Undo steps back over m2, the latest shape, and
    // so restores m1 alone rather than both.
    manager->UndoCanvas(screen->GetKey());
    EXPECT_EQ(Ids(screen, UserId("me")), (std::vector<std::string>{"m1"}));
    // An undo goes out as a replacement: clearCanvas together with what remains, so that receivers
    // lose m2.
    EXPECT_EQ(room->sent, std::vector<std::string>{Broadcast(screen->GetKey(), LineElement("m1"), true, false)});
    manager->RedoCanvas(screen->GetKey());
    EXPECT_EQ(Ids(screen, UserId("me")), (std::vector<std::string>{"m1", "m2"}));
    // A redo only adds, so m2 is sent alone and without a clear.
    EXPECT_EQ(room->sent.back(), Broadcast(screen->GetKey(), LineElement("m2"), false, false));
}

} // namespace
