// The live room model on a real media server: Janus in the test's network namespace (the service's
// own dialect through the Lua plug-in for a room of the service, the stock video room for a presenter
// room) and the local fake service for the account, room access and connection info. In a room of the
// service a second participant joins as a client of its own: its own stream managers and connection
// of the room core, sharing nothing with the live room but the process. Its stream comes and goes, its
// frames reach its item, the local state broadcast reaches it, its drawing arrives keyed by its
// stream, and a kick from the local user lands. Its tone makes it the room's active speaker. The same
// scenarios (and Recording mode's pins) run with participants in processes of their own, on their
// process's room object, and a presenter room is made by such a process.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>

#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/Drawings/DrawingsShape.h"
#include "gui/modules/LiveRoom/RoomClientProcess.h"

namespace Halvoren::Test {
namespace {

// A participant's green line over the given stream, as its drawing broadcast.
std::string LineBroadcastOver(const std::string& streamId, const std::string& lineId)
{
    DrawingsLine line;
    line.SetId(lineId);
    line.SetStartingPoint(10, 10);
    line.SetEndPoint(100, 50);
    line.SetStrokeWidth(4);
    line.SetColor(QColor(0, 255, 0));
    return nlohmann::json{{"type", "draw-canvas-broadcast"},
                          {"streamId", streamId},
                          {"streamType", "basic"},
                          {"message", {{"clearCanvas", false}, {"shapes", {line.ToJSON()}}}}}
        .dump();
}

class ServiceRoomTest : public ServiceRoomSuite<ServiceRoomTest> {};

TEST_F(ServiceRoomTest, ASecondParticipantComesIsSeenDrawsIsKickedAndGoes)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    EXPECT_FALSE(log.Contains("access-token-of-the-host"));

    // The second participant's stream comes, with its pictures.
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    auto other = JoinOther("bob", 0, token);
    const auto otherDelegate = otherClients.back();
    const std::string bob = ParticipantId("bob");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(bob); }, 20000)) << log.Text();
    const auto item = room->GetStream(bob);
    EXPECT_TRUE(item->IsParticipant());
    ASSERT_TRUE(WaitFor([&] { return item->IsSourceReceivingFrames() && item->GetSourceSize() == QSize(160, 120); },
                        20000))
        << log.Text();
    EXPECT_EQ(item->GetStreamDirection(), StreamDirection::Incoming);

    // Its tone is heard: the core's audio levels make it the room's active speaker.
    ASSERT_TRUE(WaitFor([&] { return room->GetActiveSpeakerID() == bob; }, 20000)) << log.Text();
    EXPECT_TRUE(item->IsActiveSpeaker());

    // The local state reaches it, sent under both types.
    ASSERT_TRUE(WaitFor(
        [&] {
            room->BroadcastLocalStreamState();
            const auto received = otherDelegate->DataChannelMessages();
            return std::any_of(received.begin(), received.end(), [](const DataChannelMessage& message) {
                                   return message.message.find("stream-state-broadcast") != std::string::npos;
                               });
        },
        20000))
        << log.Text();

    // Its drawing over the host's picture is filed under the stream whose channel carried it.
    const auto host = room->GetLocalParticipantStream();
    ASSERT_TRUE(host);
    const std::string drawing = LineBroadcastOver(host->GetKey(), "bob-line");
    Every resend(200);
    ASSERT_TRUE(WaitFor(
        [&] {
            if (resend())
                other->SendDataChannelMessage(drawing);
            return !host->GetParticipantDrawings(bob).empty();
        },
        20000))
        << log.Text();
    EXPECT_EQ(host->GetParticipantDrawings(bob)[0]->GetId(), "bob-line");

    // The host may remove participants: the kick reaches bob.
    CountingStatusListener bobListener;
    other->AddRoomStatusListener(&bobListener);
    item->removeFromRoom();
    ASSERT_TRUE(WaitFor([&] { return bobListener.kicked == 1; }, 20000)) << log.Text();
    other->RemoveRoomStatusListener(&bobListener);

    // Bob leaves: his stream and the drawings his channel carried go.
    End(others.back());
    ASSERT_TRUE(WaitFor([&] { return !room->HasStream(bob); }, 30000)) << log.Text();
    EXPECT_TRUE(host->GetParticipantDrawings(bob).empty());
}

TEST_F(ServiceRoomTest, AParticipantInAProcessOfItsOwnIsSeenGetsTheStateDrawsIsKickedAndGoes)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());

    // Bob joins from his own process, on its room object: his stream comes, with its pictures.
    const std::string bob = ParticipantId("bob");
    RoomClientProcess bobProcess(server->Url(), kRoom, UserId("bob"), "access-token-of-bob", bob);
    ASSERT_EQ(bobProcess.Send("joined"), "ok");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(bob); }, 20000)) << log.Text();
    const auto item = room->GetStream(bob);
    EXPECT_EQ(item->GetStreamDirection(), StreamDirection::Incoming);
    ASSERT_TRUE(WaitFor([&] { return item->IsSourceReceivingFrames(); }, 20000)) << log.Text();

    // The local state reaches his process.
    ASSERT_TRUE(WaitFor(
        [&] {
            room->BroadcastLocalStreamState();
            return std::atoi(bobProcess.Send("received stream-state-broadcast").c_str()) > 0;
        },
        20000))
        << log.Text();

    // His drawing over the host's picture is filed under his stream.
    const auto host = room->GetLocalParticipantStream();
    ASSERT_TRUE(host);
    const std::string drawing = LineBroadcastOver(host->GetKey(), "bob-process-line");
    ASSERT_TRUE(WaitFor(
        [&] {
            // Sent again until it lands: the data channel opens a moment after the join.
            bobProcess.Send("send " + drawing);
            return !host->GetParticipantDrawings(bob).empty();
        },
        20000))
        << log.Text();
    EXPECT_EQ(host->GetParticipantDrawings(bob)[0]->GetId(), "bob-process-line");

    // The host removes him: the kick lands in his process.
    item->removeFromRoom();
    ASSERT_TRUE(WaitFor([&] { return bobProcess.Send("kicked") == "1"; }, 20000)) << log.Text();

    // His process ends: his stream and his drawings go.
    bobProcess.Send("quit");
    ASSERT_TRUE(WaitFor([&] { return !room->HasStream(bob); }, 30000)) << log.Text();
    EXPECT_TRUE(host->GetParticipantDrawings(bob).empty());
}

TEST_F(ServiceRoomTest, RecordingClientFollowsTheUsersPinsAndRefusesForgedOnes)
{
    RoomOptions options;
    options.mode = RoomMode::Recording;
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None, options));
    EXPECT_EQ(room->GetRoomMode(), RoomMode::Recording);

    // The user's own client, recording from its conference session: a camera stream of the same user.
    const std::string own = StreamIdentifier(StreamType::Participant, UserId("own-camera"), UserId("host"), {}).ToString(true);
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-the-host"};
    auto ownClient = JoinOther("host", 0, token, own);
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(own); }, 20000)) << log.Text();
    const auto ownItem = room->GetStream(own);

    const auto pins = [&](const std::vector<std::string>& streams) {
        return nlohmann::json{{"type", "pinned-streams-broadcast"},
                              {"userId", UserId("host")},
                              {"controlRecording", true},
                              {"pinnedStreams", streams}}
            .dump();
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            ownClient->SendDataChannelMessage(pins({own}));
            return ownItem->IsPinned();
        },
        20000))
        << log.Text();

    // Another participant writes the user's ID into its own message: refused, the pin stays.
    TokenConnectionParameters bobToken;
    bobToken.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    auto bobClient = JoinOther("bob", 0, bobToken);
    ASSERT_TRUE(WaitFor(
        [&] {
            bobClient->SendDataChannelMessage(pins({}));
            return log.Contains("Rejecting message (incorrect user ID)");
        },
        20000))
        << log.Text();
    EXPECT_TRUE(ownItem->IsPinned());

    // The user's own empty list unpins it.
    ASSERT_TRUE(WaitFor(
        [&] {
            ownClient->SendDataChannelMessage(pins({}));
            return !ownItem->IsPinned();
        },
        20000))
        << log.Text();
}

TEST_F(ServiceRoomTest, RecordingFollowsPinsFromTheUsersOwnProcessAndRefusesAnotherProcesssForgery)
{
    RoomOptions options;
    options.mode = RoomMode::Recording;
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None, options));

    // The user's conference client, a process of its own, publishes a camera of the same user.
    const std::string own = StreamIdentifier(StreamType::Participant, UserId("own-camera"), UserId("host"), {}).ToString(true);
    RoomClientProcess ownClient(server->Url(), kRoom, UserId("host"), "access-token-of-the-host", own);
    ASSERT_EQ(ownClient.Send("joined"), "ok");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(own); }, 20000)) << log.Text();
    const auto ownItem = room->GetStream(own);
    const auto pins = [&](const std::vector<std::string>& streams) {
        return "send " + nlohmann::json{{"type", "pinned-streams-broadcast"},
                                        {"userId", UserId("host")},
                                        {"controlRecording", true},
                                        {"pinnedStreams", streams}}
                             .dump();
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            ownClient.Send(pins({own}));
            return ownItem->IsPinned();
        },
        20000))
        << log.Text();

    // Bob's process writes the user's ID into its own message: refused, the pin stays.
    RoomClientProcess bobClient(server->Url(), kRoom, UserId("bob"), "access-token-of-bob", ParticipantId("bob"));
    ASSERT_EQ(bobClient.Send("joined"), "ok");
    ASSERT_TRUE(WaitFor(
        [&] {
            bobClient.Send(pins({}));
            return log.Contains("Rejecting message (incorrect user ID)");
        },
        20000))
        << log.Text();
    EXPECT_TRUE(ownItem->IsPinned());

    // The user's own empty list unpins it.
    ASSERT_TRUE(WaitFor(
        [&] {
            ownClient.Send(pins({}));
            return !ownItem->IsPinned();
        },
        20000))
        << log.Text();
}

class PresenterRoomTest : public LiveRoomSuite<PresenterRoomTest> {};

TEST_F(PresenterRoomTest, APresenterRoomIsJoined)
{
    QSignalSpy connected(room.get(), &LiveRoom::RoomConnected);
    // Another client makes the room on the stock video room; the presenting session joins it.
    GenericJanusVideoRoomParameters presenter;
    presenter.roomId = "1234";
    JoinOther("other", 3, presenter);
    const GenericJanusVideoRoomParameters parameters{server->Url(), "", "1234", ""};
    ASSERT_TRUE(room->StartPresenter(parameters).isFinished());
    room->ConnectToRoom();
    ASSERT_TRUE(WaitFor([&] { return connected.count() == 1; }, 20000)) << log.Text();
    EXPECT_EQ(room->GetRoomID(), "1234");
    // The session presents: it neither subscribes nor publishes its camera on joining.
    EXPECT_TRUE(log.Contains("Room join sequence complete (not subscribing or publishing)"));
    EXPECT_FALSE(room->HasStream(ParticipantId("other")));
}

TEST_F(PresenterRoomTest, APresenterRoomMadeByAnotherProcessIsJoined)
{
    // The presenter application's side: its own process makes the room on the stock video room and
    // publishes into it.
    RoomClientProcess other(server->Url(), "4513", "other");
    ASSERT_EQ(other.Send("joined"), "ok");

    QSignalSpy connected(room.get(), &LiveRoom::RoomConnected);
    // The presenter application's token and room PIN come with its record.
    const GenericJanusVideoRoomParameters parameters{server->Url(), "presenter-token-4513", "4513", "pin-4513"};
    ASSERT_TRUE(room->StartPresenter(parameters).isFinished());
    EXPECT_EQ(room->GetRoomOptions().type, 2);
    room->ConnectToRoom();
    ASSERT_TRUE(WaitFor([&] { return connected.count() == 1; }, 20000)) << log.Text();
    EXPECT_EQ(room->GetRoomID(), "4513");
    // Joined because the other process made the room (a presenter session never makes one), without
    // subscribing to its camera or publishing one of its own.
    EXPECT_TRUE(log.Contains("Room exists"));
    EXPECT_FALSE(log.Contains("Room does not exist"));
    EXPECT_TRUE(log.Contains("Room join sequence complete (not subscribing or publishing)"));
    for (const auto& item : room->GetStreams())
        EXPECT_NE(item->GetStreamDirection(), StreamDirection::Incoming) << item->GetKey();

    // The other process stays in its room.
    EXPECT_EQ(other.Send("joined"), "ok");
    // The token went with every signalling message, shown in the log only as stars.
    EXPECT_TRUE(log.Contains(R"("token":"***")"));
    EXPECT_FALSE(log.Contains("presenter-token-4513"));
    EXPECT_FALSE(log.Contains("pin-4513"));
}

} // namespace
} // namespace Halvoren::Test
