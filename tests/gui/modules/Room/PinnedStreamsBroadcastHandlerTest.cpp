// Pinned streams between a recording participant and the recording client: what is sent while
// recording, and which received messages are obeyed (only the local user's, arriving on one of that
// user's own streams).
#include <gtest/gtest.h>

#include "backend/RecordingManagerInterface.h"
#include "gui/modules/Room/TestRoom.h"
#include "log/Logger.h"
#include "modules/Room/PinnedStreamsBroadcastHandler.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// A recording whose status the test sets.
class TestRecordingManager : public RecordingManagerInterface, public std::enable_shared_from_this<TestRecordingManager> {
public:
    // Passes the status to the base class, which tells whoever listens. The overrides below do
    // nothing, so this call is the one way a status changes in these tests and no request or timer
    // can interfere.
    void SetStatus(RecordingStatus status) { ReportStateChange(status); }
    void StartRequest(const RecordingSettingsEntity&) override {}
    void StopRequest() override {}
    void RecordingStateChanged(bool, int64_t) override {}
    void AgentPresenceChanged(bool) override {}
    void UpdateRecordingInfo(const std::string&) override {}

protected:
    // shared_from_this needs an owning shared_ptr, so the object has to be created with
    // make_shared as SetUp does; on the stack this call would throw.
    std::weak_ptr<RecordingManagerInterface> WeakSelf() override { return shared_from_this(); }
    void UpdateState() override {}
    void EnterRecordingState(RecordingStatus) override {}
    void ClearRecordingTimes() override {}
};

// Builds the text for both directions: what the handler is expected to send and what the tests
// feed to it. The JSON object keeps its keys sorted, so equal content gives equal text and sent
// messages can be compared as whole strings. No streams give an empty list, not a missing key.
std::string Message(const std::string& user, bool control, const std::vector<std::string>& streams)
{
    return nlohmann::json{{"type", "pinned-streams-broadcast"},
                          {"userId", user},
                          {"controlRecording", control},
                          {"pinnedStreams", streams}}
        .dump();
}

class PinnedStreamsBroadcastHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Several tests look for lines in the log, so the level is lowered before the handler
        // exists and can write any.
        Logger::SetFileLogLevel(Logger::Debug);
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        for (const char* user : {"a", "b", "c"}) {
            room->AddIncoming(ParticipantId(user), user);
        }
        recording = std::make_shared<TestRecordingManager>();
        handler = std::make_shared<PinnedStreamsBroadcastHandler>(room, room->GetStreamsOrderingHandler(), recording);
    }
    // Reads the pins back from the ordering handler, the same object the handler under test was
    // given. The IDs are sorted because the order of the streams is not what these tests check.
    std::vector<std::string> Pinned()
    {
        std::vector<std::string> pinned;
        for (const auto& entry : room->GetStreamsOrderingHandler()->GetOrderedStreams()) {
            if (entry.pinned) {
                pinned.push_back(entry.streamId);
            }
        }
        std::sort(pinned.begin(), pinned.end());
        return pinned;
    }
    // Takes a copy and sorts it like Pinned(), so that a table row can list its IDs in any order.
    std::vector<std::string> Sorted(std::vector<std::string> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::shared_ptr<TestRoom> room;
    std::shared_ptr<TestRecordingManager> recording;
    std::shared_ptr<PinnedStreamsBroadcastHandler> handler;
};

// Counts the messages along the way: one when recording starts, none for the move, then one each
// for unpinning and pinning, three in all.
TEST_F(PinnedStreamsBroadcastHandlerTest, SendsThePinnedSetWhileRecording)
{
    const auto a = room->GetStream(ParticipantId("a"));
    a->SetPinned(true);
    EXPECT_TRUE(room->sent.empty()) << "not recording yet";
    recording->SetStatus(RecordingStatus::Recording);
    // The pin was made before recording began, so the start itself has to send the current set,
    // not just later changes.
    EXPECT_EQ(room->sent, std::vector<std::string>{Message(UserId("me"), true, {ParticipantId("a")})});
    room->GetStreamsOrderingHandler()->ReorderItem(ParticipantId("c"), ParticipantId("b"));
    EXPECT_EQ(room->sent.size(), 1u) << "a move that pins nothing sends nothing";
    a->SetPinned(false);
    a->SetPinned(true);
    EXPECT_EQ(room->sent.size(), 3u);
    // The message for the unpinning carries an empty list: each message holds the whole pinned set
    // and not the difference from the last one.
    EXPECT_EQ(room->sent[1], Message(UserId("me"), true, {}));
    // Mode changes do not connect the status handler again: one change, one message.
    room->SetRoomMode(RoomMode::StreamOnly);
    room->SetRoomMode(RoomMode::Conference);
    room->sent.clear();
    // Stopping comes first so that the next call is a real change into Recording. Stopping sends
    // nothing itself, and a status handler connected twice would make the count below 2.
    recording->SetStatus(RecordingStatus::Stopping);
    recording->SetStatus(RecordingStatus::Recording);
    EXPECT_EQ(room->sent.size(), 1u);
}

// The rows share one handler and one room, so their order matters. The first pins A and B, the
// refused ones after it must leave exactly that, the next swaps A for C while B stays, and the
// last clears everything.
TEST_F(PinnedStreamsBroadcastHandlerTest, RecordingClientObeysOnlyTheUsersOwnStreams)
{
    room->SetRoomMode(RoomMode::Recording);
    // A screen share of the local user, so the sender is recognised by the user behind the stream
    // and not by one fixed stream ID.
    const std::string mine = ScreenshareId("screen", "me");
    const std::string other = ParticipantId("a");
    struct Case {
        const char* name;
        std::string arrivedOn;
        std::string text;
        std::vector<std::string> pinned;
        // The text the log must contain, or null where only the unchanged pins are checked.
        const char* log;
    };
    // In the row without a list the user ID is not the local one either, yet the log has to name
    // the message as malformed. The two rows after it have every key but a wrong type inside, and
    // must change no pin.
    const std::vector<Case> cases{
        {"own stream", mine, Message(UserId("me"), true, {ParticipantId("a"), ParticipantId("b")}),
         {ParticipantId("a"), ParticipantId("b")}, "Accepting message"},
        {"another user's ID", mine, Message(UserId("a"), true, {}), {ParticipantId("a"), ParticipantId("b")},
         "Rejecting message (incorrect user ID)"},
        {"the user's ID forged on another's stream", other, Message(UserId("me"), true, {ParticipantId("c")}),
         {ParticipantId("a"), ParticipantId("b")}, "Rejecting message (incorrect user ID)"},
        {"not in control", mine, Message(UserId("me"), false, {}), {ParticipantId("a"), ParticipantId("b")},
         "Rejecting message (does not control recording)"},
        {"without its list", mine, R"({"type":"pinned-streams-broadcast","userId":"x","controlRecording":true})",
         {ParticipantId("a"), ParticipantId("b")}, "Malformed message"},
        {"list of numbers", mine,
         R"({"type":"pinned-streams-broadcast","userId":")" + UserId("me") + R"(","controlRecording":true,"pinnedStreams":[1]})",
         {ParticipantId("a"), ParticipantId("b")}, nullptr},
        {"control as text", mine,
         R"({"type":"pinned-streams-broadcast","userId":")" + UserId("me") + R"(","controlRecording":"yes","pinnedStreams":[]})",
         {ParticipantId("a"), ParticipantId("b")}, nullptr},
        {"B and C after A and B", mine, Message(UserId("me"), true, {ParticipantId("b"), ParticipantId("c")}),
         {ParticipantId("b"), ParticipantId("c")}, "Unpinning stream"},
        {"empty list", mine, Message(UserId("me"), true, {}), {}, "Unpinning stream"},
    };
    for (const auto& c : cases) {
        // Made anew for each row and before the message is handled, because two rows in succession
        // expect the same rejection text.
        LogTail log;
        handler->ProcessDataChannelMessage(DataChannelMessage(c.arrivedOn, c.text));
        EXPECT_EQ(Pinned(), Sorted(c.pinned)) << c.name;
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log)) << c.name;
        }
    }
}

// The message names another user, which the recording client rejects with a log line. Here the
// room is in its initial mode, so the missing line shows that the mode is looked at before the
// sender.
TEST_F(PinnedStreamsBroadcastHandlerTest, OtherModesIgnoreMessagesSilently)
{
    LogTail log;
    handler->ProcessDataChannelMessage(DataChannelMessage(ScreenshareId("s", "me"), Message(UserId("a"), true, {})));
    EXPECT_FALSE(log.Contains("Rejecting"));
    EXPECT_TRUE(Pinned().empty());
}

} // namespace
