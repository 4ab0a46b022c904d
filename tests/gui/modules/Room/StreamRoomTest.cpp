// The room model's session: start and access against the fake service (the answer is applied on the
// GUI thread, a failed access fails the start), the arguments of the connection per room type and
// mode, the local state broadcast's exact texts, routing of received messages, and what is never
// written to the log (tokens, PINs).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QThread>

#include "backend/AccountService.h"
#include "config/Configuration.h"
#include "core/backend/FakeServiceFixture.h"
#include "gui/modules/Room/TestRoom.h"
#include "log/Logger.h"
#include "display/VideoFrameMetadataHandler.h"
#include "modules/AssetLibrary/DAMIntegrationService.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Playback/OVLPlaybackManager.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/Room/DrawingsManager.h"
#include "modules/Room/ForensicWatermark.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Entity = Backend::RoomAccessEntity;
using Feature = Entity::BackendFeature;
using Right = Backend::BackendPermission;

namespace {

// Runs a TestRoom through its session against a fake service: start, access answers, connection,
// messages and end. A test first prepares the service's reply, then calls the room, and reads the
// result from its getters, its signals, the connections and messages that TestRoom records, or the
// log. The account is shared by the whole process and the room needs it to start, so the fixture
// sets it before the room is made and clears it afterwards. Tests that connect with the account's
// token have to sign in first. The token is one fixed text, so that the log can be searched for
// it.
const std::string kToken = "token-that-must-not-be-logged";

class StreamRoomTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        // The base goes first, since the fake service and the api object that the tests use belong
        // to it.
        FakeServiceFixture::SetUp();
        Logger::SetFileLogLevel(Logger::Debug);
        Backend::AccountInfoEntity account;
        account.id = UserId("me");
        account.displayName = "Me";
        account.email = "me@example.test";
        // GetUserAuthType turns this flag into the "SSO" that the first test expects.
        account.didUserLogInWithSSO = true;
        Backend::AccountService::Instance()->UpdateAccountInfo(account);
        // The room is put together by hand here, and StartInit is what readies it for the start
        // calls made in the tests.
        room = std::make_shared<TestRoom>();
        room->StartInit();
    }
    // The account service is a single instance that outlives the test; an account left in it would
    // be seen by whatever runs next.
    void TearDown() override { Backend::AccountService::Instance()->UpdateAccountInfo(std::nullopt); }

    // Gives the api a token that is good for another hour. The connection tests call this before
    // ConnectToRoom; presenter rooms do without it.
    void SignIn()
    {
        Backend::Auth0CredentialsEntity credentials;
        credentials.accessToken = kToken;
        credentials.expiresIn = QDateTime::currentDateTimeUtc().addSecs(3600);
        api->GetAuthProvider()->SetAuthTokens(credentials, false);
    }

    // A full access answer: the room and a user with these rights.
    static QJsonObject FullAccess(const QStringList& rights, bool canPublish = true)
    {
        // A right becomes a key whose value covers all rooms: FullAccess({"room:kick"}) yields
        // {"room:kick": {"rooms": "*"}}.
        QJsonObject permissions;
        for (const QString& right : rights) {
            permissions[right] = QJsonObject{{"rooms", "*"}};
        }
        return QJsonObject{
            {"room", QJsonObject{{"id", "room-1"}, {"hash", "hash-1"}, {"displayName", "Grade"},
                                 {"creator", QJsonObject{{"id", "c"}, {"displayName", "Owner"}}},
                                 {"organizationId", "org"}, {"participants", QJsonArray{QJsonObject{{"id", "p"}}}}}},
            {"user", QJsonObject{{"canJoinRoom", true}, {"hasAccess", true}, {"canPublish", canPublish},
                                 {"permissions", permissions}}}};
    }

    std::shared_ptr<TestRoom> room;
};

TEST_F(StreamRoomTest, AccessIsAppliedOnTheGuiThreadAndCompletesTheStart)
{
    // The reply has to be in place before the start, which sends its request straight away.
    Answer(FakeResponse::Data(FullAccess({})));
    QSignalSpy completed(room.get(), &StreamRoom::InitCompleted);
    QThread* appliedOn = nullptr;
    // Connected without a receiver object, so the lambda runs directly in the thread that emits
    // the signal. That makes it a probe for the thread on which the access is applied; with a
    // receiver, Qt could move the call to that object's thread and hide the difference.
    QObject::connect(room.get(), &StreamRoom::RoomIdChanged, [&] { appliedOn = QThread::currentThread(); });
    const auto future = room->StartInteractive("hash-1", {});
    // Describe turns the future's outcome into text: "ok", or the error's details between bars.
    EXPECT_EQ(Describe(future), "ok");
    EXPECT_EQ(appliedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(room->IsInitialized());
    EXPECT_EQ(room->GetRoomID(), "room-1");
    EXPECT_EQ(room->GetRoomOwner(), "Owner");
    EXPECT_EQ(room->GetUserAuthType(), "SSO");
    EXPECT_EQ(room->GetLocalParticipantStreamID(), ParticipantId("me"));
    EXPECT_EQ(room->GetRoomLink(), "https://127.0.0.1/rooms/hash-1");
    // The same hash again: nothing is asked.
    const auto again = room->StartInteractive("hash-1", {});
    // The future is finished on return, and no second reply was prepared for it.
    EXPECT_TRUE(again.isFinished());
}

TEST_F(StreamRoomTest, FailedAccessFailsTheStart)
{
    struct Case {
        const char* name;
        FakeResponse reply;
        const char* description;
    };
    const std::vector<Case> cases{
        {"nobody signed in", FakeResponse::Data(QJsonObject{{"room", QJsonObject{{"id", "r"}}}}),
         "Room access: not logged in"},
        {"full answer without the room's record",
         FakeResponse::Data(QJsonObject{{"user", QJsonObject{{"permissions", QJsonObject{}}}}}), ""},
        {"service error", FakeResponse::Errors(QJsonArray{QJsonObject{{"message", "gone"}}}, 404), ""},
    };
    // A new room for each case, because a start leaves state behind: asking again for the same
    // hash is answered without a request.
    for (const auto& c : cases) {
        auto fresh = std::make_shared<TestRoom>();
        fresh->StartInit();
        Answer(c.reply);
        QSignalSpy completed(fresh.get(), &StreamRoom::InitCompleted);
        QSignalSpy failed(fresh.get(), &StreamRoom::InitFailed);
        const std::string outcome = Describe(fresh->StartInteractive("hash-x", {}));
        EXPECT_NE(outcome, "ok") << c.name;
        EXPECT_NE(outcome.find(c.description), std::string::npos) << c.name << ": " << outcome;
        // A failed start has to be announced exactly once, and never together with a completion,
        // or a listener would act on both.
        EXPECT_EQ(completed.count(), 0) << c.name;
        EXPECT_EQ(failed.count(), 1) << c.name;
        EXPECT_FALSE(fresh->IsInitialized()) << c.name;
    }
}

TEST_F(StreamRoomTest, NoAccountFailsTheStart)
{
    // Takes away the account that SetUp provided. Both kinds of start must then fail, and no reply
    // is prepared because neither gets as far as needing one.
    Backend::AccountService::Instance()->UpdateAccountInfo(std::nullopt);
    EXPECT_EQ(Describe(room->StartInteractive("hash-1", {})), "|No account available|0");
    EXPECT_EQ(Describe(room->StartPresenter({"wss://x/janus", "", "1234", ""})), "|No account available|0");
}

TEST_F(StreamRoomTest, AccessAnswersTable)
{
    Answer(FakeResponse::Data(FullAccess({"room:kick"})));
    ASSERT_EQ(Describe(room->StartInteractive("hash-1", {})), "ok");
    QSignalSpy access(room.get(), &StreamRoom::RoomAccessChanged);
    QSignalSpy id(room.get(), &StreamRoom::RoomIdChanged);
    QSignalSpy count(room.get(), &StreamRoom::LobbyParticipantCountChanged);
    // Built separately from equal JSON, so the room has to compare contents to see that nothing
    // changed.
    const auto full = *Entity::Create(FullAccess({"room:kick"}));
    room->HandleRoomAccessResponse(full);
    // Counts cannot be negative, so a sum of 0 means that all three signals stayed silent.
    EXPECT_EQ(access.count() + id.count() + count.count(), 0) << "the same answer again changes nothing";
    EXPECT_TRUE(room->GetRoomAccess()->UserCanKickFromRoom());

    Entity minimal;
    // A minimal answer carries the room but no rights for the user. The right to kick is therefore
    // lost, while the link follows the new hash and the owner, which this answer does not contain,
    // is kept.
    minimal.accessKind = Entity::AccessKind::Minimal;
    minimal.minimalRoom = Entity::MinimalRoom{"room-1", "other-hash", std::nullopt, true, {}};
    room->HandleRoomAccessResponse(minimal);
    EXPECT_EQ(access.count(), 1);
    EXPECT_FALSE(room->GetRoomAccess()->UserCanKickFromRoom());
    EXPECT_EQ(room->GetLobbyParticipantCount(), 0);
    EXPECT_EQ(room->GetRoomOwner(), "Owner") << "a minimal answer keeps the owner";
    EXPECT_EQ(room->GetRoomLink(), "https://127.0.0.1/rooms/other-hash");

    // Two answers that cannot be applied: one whose kind was never set, and one that calls itself
    // full without holding the records of a full answer. Both must throw instead of leaving the
    // room with half an access.
    Entity anonymous;
    EXPECT_THROW(room->HandleRoomAccessResponse(anonymous), Backend::Exception);
    Entity invalid;
    invalid.accessKind = Entity::AccessKind::Full;
    EXPECT_THROW(room->HandleRoomAccessResponse(invalid), Backend::Exception);
}

TEST_F(StreamRoomTest, ModeFollowsRightsAndTheStreamOnlyList)
{
    Answer(FakeResponse::Data(FullAccess({})));
    ASSERT_EQ(Describe(room->StartInteractive("hash-1", {})), "ok");
    // The order of the rules shows in the cases: without the right to publish, a listed room
    // becomes ViewOnly and not StreamOnly, so the right is looked at before the list. Getting the
    // right back turns ViewOnly into Conference, a room already in StreamOnly stays there when it
    // is not listed, and Recording is left alone whatever the rest says.
    struct Case {
        RoomMode before;
        bool viewerOnly;
        bool listed;
        RoomMode after;
    };
    const std::vector<Case> cases{
        {RoomMode::Conference, true, true, RoomMode::ViewOnly},
        {RoomMode::ViewOnly, false, false, RoomMode::Conference},
        {RoomMode::Conference, false, true, RoomMode::StreamOnly},
        {RoomMode::StreamOnly, false, false, RoomMode::StreamOnly},
        {RoomMode::Recording, true, true, RoomMode::Recording},
    };
    for (const auto& c : cases) {
        // The mode is set first and the list entry settled after it, so that the list holds what
        // the case says when UpdateRoomMode reads it.
        room->SetRoomMode(c.before);
        Configuration::RemoveStringFromArrayProperty("Rooms.StreamOnlyMode", "room-1");
        if (c.listed) {
            Configuration::AddStringToArrayProperty("Rooms.StreamOnlyMode", "room-1");
        }
        // The third argument is the right to publish, hence the negation of viewerOnly.
        room->SetRoomAccess(MakeAccess({}, {}, !c.viewerOnly));
        room->UpdateRoomMode(true);
        EXPECT_EQ(room->GetRoomMode(), c.after) << static_cast<int>(c.before) << c.viewerOnly << c.listed;
    }
    // The configuration outlives the room, and other tests use the ID room-1 too; left in the
    // list, it would put them into stream-only mode.
    Configuration::RemoveStringFromArrayProperty("Rooms.StreamOnlyMode", "room-1");
}

TEST_F(StreamRoomTest, ConnectionArgumentsByRoomTypeAndMode)
{
    // The token must be there before connecting, since the connections below are expected to carry
    // one.
    SignIn();
    Answer(FakeResponse::Data(FullAccess({})));
    ASSERT_EQ(Describe(room->StartInteractive("hash-1", {})), "ok");
    struct Case {
        RoomMode mode;
        bool publish;
        bool subscribe;
    };
    // Only a conference publishes the user's own stream. The two watching modes still subscribe,
    // and StreamOnly does neither.
    const std::vector<Case> cases{
        {RoomMode::Conference, true, true},
        {RoomMode::ViewOnly, false, true},
        {RoomMode::Recording, false, true},
        {RoomMode::StreamOnly, false, false},
    };
    LogTail log;
    for (const auto& c : cases) {
        // ConnectToRoom asks the service for the signaling address each time, so each round needs
        // a reply of its own. The token sits in the query of this address to show that the log
        // line leaves the query out.
        Answer(FakeResponse::Data(QJsonObject{{"signalingUrl", "wss://127.0.0.1:8989/janus?token=" + QString::fromStdString(kToken)}}));
        room->SetRoomMode(c.mode);
        room->ConnectToRoom();
        // The address arrives later, so the test waits until TestRoom has recorded a connection.
        // The list is emptied after reading, or the next round would find the old entry and not
        // wait.
        ASSERT_TRUE(WaitFor([&] { return !room->connections.empty(); })) << static_cast<int>(c.mode);
        const auto connection = room->connections.back();
        room->connections.clear();
        EXPECT_TRUE(connection.token);
        // Host and port are those of the fake service, not of the signaling address, whose port is
        // 8989.
        EXPECT_EQ(connection.server.host, "127.0.0.1");
        EXPECT_EQ(connection.server.port, fake.PortText());
        EXPECT_EQ(connection.server.serverKind, 0);
        EXPECT_EQ(connection.publishPrimaryStream, c.publish);
        EXPECT_EQ(connection.options.subscribe, c.subscribe);
        EXPECT_TRUE(connection.options.secondOption && connection.options.thirdOption);
        // Joining must not open the microphone or the camera by itself.
        EXPECT_TRUE(room->IsRoomAudioDisabled() && room->IsRoomVideoDisabled());
    }
    EXPECT_TRUE(log.Contains("Connecting to room ID room-1 using signaling URL wss://127.0.0.1:8989/janus"));
    EXPECT_FALSE(log.Contains(kToken));
    // Stream-only rooms are remembered for the next start (the last case).
    EXPECT_TRUE(Configuration::FindStringInArrayProperty("Rooms.StreamOnlyMode", "room-1"));
    // Connecting also stores the room's hash in the configuration, where it outlasts this room
    // object.
    EXPECT_EQ(Configuration::GetPropertyString("room.Hash", {}), "hash-1");
}

// The service's answer names where the account's token goes: only over wss, only to the service's
// own host, or to the media server of a room the service places on its own premises.
TEST_F(StreamRoomTest, TheTokenGoesOnlyToASecureServiceHost)
{
    SignIn();
    Answer(FakeResponse::Data(FullAccess({})));
    ASSERT_EQ(Describe(room->StartInteractive("hash-1", {})), "ok");
    struct Case {
        const char* url;
        bool onPremises;
        bool connects;
    };
    // The refused addresses fail for different reasons: a scheme other than wss, a foreign host,
    // or no host at all. The name 127.0.0.1.elsewhere.test begins with the service's address but
    // is another host, so a comparison of beginnings would wrongly accept it. The on-premises mark
    // lifts the demand on the host but not the one on the scheme, as its ws and wss cases show.
    const Case cases[] = {
        {"ws://127.0.0.1:8989/janus", false, false},
        {"http://127.0.0.1:8989/janus", false, false},
        {"wss://media.elsewhere.test/janus", false, false},
        {"wss://127.0.0.1.elsewhere.test/janus", false, false},
        {"wss://127.0.0.2:8989/janus", false, false},
        {"ws://media.customer.test/janus", true, false},
        {"wss:///janus", false, false},
        {"wss://127.0.0.1:8989/janus", false, true},
        {"wss://media.customer.test/janus", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        LogTail log;
        QJsonObject info{{"signalingUrl", c.url}};
        // The field is sent only when it is true; the other cases cover an answer that does not
        // mention it.
        if (c.onPremises) {
            info["isOnPrem"] = true;
        }
        Answer(FakeResponse::Data(info));
        room->ConnectToRoom();
        if (c.connects) {
            ASSERT_TRUE(WaitFor([&] { return !room->connections.empty(); }));
            EXPECT_TRUE(room->connections.back().token);
            EXPECT_EQ(room->connections.back().server.signalingUrl, c.url);
        } else {
            // A refusal records no connection to wait for, so the log line is the sign that the
            // answer has been handled. Only after it does an empty list prove anything.
            ASSERT_TRUE(WaitFor([&] { return log.Contains("Refusing to connect to room ID room-1"); }));
            EXPECT_TRUE(room->connections.empty());
        }
        room->connections.clear();
    }
}

TEST_F(StreamRoomTest, PresenterRoomConnectsWithItsOwnParameters)
{
    LogTail log;
    QSignalSpy completed(room.get(), &StreamRoom::InitCompleted);
    // The PIN stands both in the address and in its own field, so the search of the log at the end
    // covers both ways it could get there.
    const GenericJanusVideoRoomParameters parameters{"wss://presenter.example.test/janus?pin=98765", "api-secret", "4321",
                                                     "98765"};
    // Finished on return: a presenter room takes everything from these parameters, and no reply of
    // the service is prepared.
    EXPECT_TRUE(room->StartPresenter(parameters).isFinished());
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(room->GetRoomMode(), RoomMode::StreamOnly);
    EXPECT_EQ(room->GetRoomOptions().type, 2);
    // A presenter room has no access answer behind it, and the services for moderation and chat
    // are absent, so callers have to expect null here.
    EXPECT_EQ(room->GetModerationService(), nullptr);
    EXPECT_EQ(room->GetChatService(), nullptr);
    room->ConnectToRoom();
    // Checked without waiting, unlike the interactive rooms, because the address is already known
    // and need not be asked for.
    ASSERT_EQ(room->connections.size(), 1u);
    const auto connection = room->connections[0];
    EXPECT_FALSE(connection.token);
    // The connection gets the address whole, with its query, while the log line shows it only up
    // to the path.
    EXPECT_EQ(connection.server.signalingUrl, parameters.signalingUrl);
    EXPECT_EQ(connection.server.serverKind, 2);
    EXPECT_FALSE(connection.publishPrimaryStream);
    EXPECT_FALSE(connection.options.subscribe || connection.options.secondOption || connection.options.thirdOption);
    EXPECT_TRUE(log.Contains("Connecting to Rodazuvur room ID 4321 using signaling URL wss://presenter.example.test/janus"))
        << log.Text();
    EXPECT_FALSE(log.Contains("98765"));
    EXPECT_FALSE(log.Contains("api-secret"));
}

TEST_F(StreamRoomTest, LocalStateIsBroadcastUnderBothTypes)
{
    room->SetUserID(UserId("me"));
    const std::string id = ParticipantId("me");
    room->AddStream(StreamItem::Create(room, id, StreamType::Participant, StreamDirection::Outgoing, "Me",
                                                 true, nullptr));
    room->BroadcastLocalStreamState();
    // The beginning shared by both messages; only the type after it differs. The texts are
    // compared exactly, so the order of the keys and of the two messages counts as well. Both
    // switches read false because the stream was created without a capture.
    const std::string body = R"({"message":{"isAudioEnabled":false,"isVideoEnabled":false},"streamId":")" + id + "\",";
    EXPECT_EQ(room->sent, (std::vector<std::string>{body + R"("type":"stream-state-broadcast"})",
                                                     body + R"("type":"stream-mic-broadcast"})"}));
}

TEST_F(StreamRoomTest, EveryHandlerSeesTheWholeMessage)
{
    // The spy sits on the data channel part, so the message has to travel from the room through it
    // with all its fields, the participant's "42" among them.
    QSignalSpy received(room->GetDataChannel().get(), &RoomDataChannel::DataChannelMessageReceived);
    const DataChannelMessage message(ParticipantId("alice"), R"({"type":"pinned-streams-broadcast"})", "42");
    room->OnDataChannelMessage(message);
    ASSERT_EQ(received.count(), 1);
    const auto passed = received[0][0].value<DataChannelMessage>();
    EXPECT_EQ(passed.streamId, message.streamId);
    EXPECT_EQ(passed.participantId, "42");

    QTimer& rebroadcast = room->GetDrawings()->GetDrawingsManager()->RebroadcastTimerForTesting();
    room->OnDataChannelOpened(message.streamId, false);
    // Lets queued calls run before looking at the timer. Without this, an inactive timer could
    // just mean that the work had not been done yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(rebroadcast.isActive()) << "a closing channel starts nothing";
    room->OnDataChannelOpened(message.streamId, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rebroadcast.isActive());
}

TEST_F(StreamRoomTest, ServicesComeWithTheirStageAndGoWithTheSession)
{
    // StartInit made the frame metadata manager; the playback services wait for the joined room.
    EXPECT_NE(room->GetVideoFrameMetadataManager(), nullptr);
    // Null until RoomConnectionComplete, so whoever asks for the playback services earlier has to
    // cope with that.
    EXPECT_EQ(room->GetStreamPlaybackManager(), nullptr);
    EXPECT_EQ(room->GetOVLPlaybackManager(), nullptr);

    struct Case {
        const char* name;
        bool assetLibrary;
    };
    for (const Case& c : {Case{"without the asset library", false}, Case{"with the asset library", true}}) {
        auto session = std::make_shared<TestRoom>();
        session->StartInit();
        Entity::FullRoom fullRoom;
        fullRoom.id = "room-1";
        if (c.assetLibrary) {
            // This one feature decides on the sidecar playback and both integration services
            // together, while the other two playback managers come either way.
            fullRoom.roomFeatures.insert(Feature::AllowIntegrationBox);
        }
        session->SetRoomAccess(std::make_shared<RoomAccess>(fullRoom, Entity::FullUser{}));
        // The access has to be set before this call, which creates the services and looks at the
        // room's features to choose them.
        session->RoomConnectionComplete();
        EXPECT_NE(session->GetStreamPlaybackManager(), nullptr) << c.name;
        EXPECT_NE(session->GetOVLPlaybackManager(), nullptr) << c.name;
        EXPECT_EQ(session->GetSidecarPlaybackManager() != nullptr, c.assetLibrary) << c.name;
        EXPECT_EQ(session->GetBoxService() != nullptr, c.assetLibrary) << c.name;
        EXPECT_EQ(session->GetFrameIOService() != nullptr, c.assetLibrary) << c.name;
        if (c.assetLibrary) {
            EXPECT_EQ(session->GetBoxService()->GetIntegrationType(), DAMIntegrationType::Box);
            EXPECT_EQ(session->GetFrameIOService()->GetIntegrationType(), DAMIntegrationType::FrameIO);
        }
        // These copies stand for what a view might still hold when the session ends. The use
        // counts below rely on there being exactly one copy of each here.
        const auto metadata = session->GetVideoFrameMetadataManager();
        const auto watermark = session->GetForensicWatermark();
        ASSERT_TRUE(watermark);
        // Kept as a string of its own, to be compared with the watermark's room ID after the
        // session has moved on.
        const std::string watermarkRoom = watermark->GetRoomID();
        const auto playback = session->GetStreamPlaybackManager();
        // Called a second time, as after a reconnection. The manager must be the same object, or
        // the playback records it holds would be lost.
        session->RoomConnectionComplete();
        EXPECT_EQ(session->GetStreamPlaybackManager(), playback) << "a reconnection keeps the services";

        session->Terminate();
        EXPECT_EQ(session->GetVideoFrameMetadataManager(), nullptr) << c.name;
        EXPECT_EQ(session->GetStreamPlaybackManager(), nullptr) << c.name;
        EXPECT_EQ(session->GetSidecarPlaybackManager(), nullptr) << c.name;
        EXPECT_EQ(session->GetOVLPlaybackManager(), nullptr) << c.name;
        EXPECT_EQ(session->GetBoxService(), nullptr) << c.name;
        // A count of 1 leaves just the local copy, so the room and its parts have let go; one
        // forgotten holder would make it 2.
        EXPECT_EQ(metadata.use_count(), 1) << "the views' copies are the last ones";
        EXPECT_EQ(session->GetForensicWatermark(), nullptr) << c.name;
        EXPECT_EQ(watermark.use_count(), 1) << "a tile's copy is the last one";
        // The ended session steers the copy a tile still holds no more: new access, a new room ID.
        session->SetRoomAccess(std::make_shared<RoomAccess>());
        Entity::MinimalRoom other;
        other.id = "room-2";
        // The room's information now says room-2, but the watermark has to keep the ID it had
        // before the end.
        session->SetRoomInformation(other);
        EXPECT_EQ(watermark->GetRoomID(), watermarkRoom) << c.name;
    }
}

TEST_F(StreamRoomTest, SharedFileStreamsGetPlaybackRecordsAndReceiveTheirStatus)
{
    // Comes before the streams are added, since this creates the playback manager that has to take
    // note of them.
    room->RoomConnectionComplete();
    const auto playback = room->GetStreamPlaybackManager();
    ASSERT_TRUE(playback);
    const StreamIdentifier file(StreamType::File, "clip", UserId("alice"), {});
    const std::string fileId = file.ToString(true);
    room->AddStream(StreamItem::Create(room, fileId, StreamType::File, StreamDirection::Incoming, "Clip", false,
                                       nullptr));
    room->AddStream(StreamItem::Create(room, ParticipantId("alice"), StreamType::Participant,
                                       StreamDirection::Incoming, "Alice", true, nullptr));
    // Adding the stream to the room was enough to give it a record; the test makes no call of its
    // own to the playback manager for it.
    EXPECT_TRUE(playback->StreamDataChannelExists(fileId));
    EXPECT_FALSE(playback->StreamDataChannelExists(ParticipantId("alice"))) << "only files and URLs are played";

    // The message comes from alice's participant stream, but its body names the file's stream. The
    // status has to be filed under the ID in the body, not under the sender, who has no record at
    // all.
    room->OnDataChannelMessage(DataChannelMessage(
        ParticipantId("alice"),
        R"({"type":"shared-file-playback","streamId":")" + fileId
            + R"(","status":{"progress":1500,"duration":60000,"isPaused":true,"volume":0.5,"privileges":1}})"));
    const auto info = playback->GetSharedPlaybackInfo(fileId);
    // Stops here when there is no record, as the lines below read through the pointer. They expect
    // the status field by field as it was sent, for example progress 1500 of duration 60000.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->progress, 1500);
    EXPECT_EQ(info->duration, 60000);
    EXPECT_TRUE(info->isPaused);
    EXPECT_EQ(info->volume, 0.5);
    EXPECT_EQ(info->privileges, 1);
}

} // namespace
