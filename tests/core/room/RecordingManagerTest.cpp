// The two recording managers against the service's own media-server dialect (Janus's Lua plug-in
// running our test script, which answers the recording requests) and the local fake service. The
// recording agent is a second client publishing a generated camera under a RecordingAgent stream ID.
// The managers' timers (1 s clock, 60 s time-out) are checked armed and fired by hand.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <mutex>

#include "core/backend/FakeServiceFixture.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/ConnectivityStatsClient.h"
#include "room/LegacyRecordingManager.h"
#include "room/RecordingManager.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "support/GeneratedCapture.h"
#include "support/JanusServer.h"
#include "support/JanusSuite.h"
#include "support/LogTail.h"

namespace Halvoren::Test {
namespace {

const char* const kRoom = "room-rec";
// Repeats the value of kRoom inside the path, so the two must be changed together.
const QString kRecordings = QStringLiteral("/admin-api/api/rooms/room-rec/recordings/");
constexpr int64_t kAgentJoinedMs = 1765800004250; // 2025-12-15T12:00:04.250Z

const char* Name(RecordingStatus status)
{
    // The status value is the index, so the names must stand in the order of the enumerators, and
    // a new status needs its entry at the same place.
    static const char* const names[] = {"Idle",     "Starting", "WaitingForAgent", "Recording",
                                        "SessionBeingRecorded", "Stopping", "Failed"};
    return names[int(status)];
}

// The room model's part: the room's recording events go to the manager, local samples to the
// statistics client.
class HostDelegate : public FakeRoomDelegate {
public:
    using FakeRoomDelegate::FakeRoomDelegate;
    void RecordingStateChanged(bool recording, int64_t startTime) override
    {
        // The base class gets the event first: the tests count events such as
        // RecordingStateChanged:false:0 on the host, so the override must still pass them on.
        FakeRoomDelegate::RecordingStateChanged(recording, startTime);
        if (manager)
            manager->RecordingStateChanged(recording, startTime);
    }
    void RecordingAgentPresenceChanged(bool present) override
    {
        FakeRoomDelegate::RecordingAgentPresenceChanged(present);
        if (manager)
            manager->AgentPresenceChanged(present);
    }
    // Called on the room's statistics thread, while the test sets the client on its own.
    void OnConnectivityStatsUpdate(const Backend::ConnectivityStatsEntity& stats) override
    {
        // The weak pointer is turned into an owning one under the lock, and the client is called
        // after the lock is released. The client thus stays alive for the call, and a slow
        // SetLocalStats does not hold up SetStatsClient. A client that is already gone gives null
        // and the sample is dropped.
        std::shared_ptr<Backend::ConnectivityStatsClient> client;
        {
            std::lock_guard lock(statsMutex_);
            client = stats_.lock();
        }
        if (client)
            client->SetLocalStats(stats);
    }
    void SetStatsClient(const std::shared_ptr<Backend::ConnectivityStatsClient>& client)
    {
        std::lock_guard lock(statsMutex_);
        stats_ = client;
    }
    std::shared_ptr<RecordingManagerInterface> manager;

private:
    std::mutex statsMutex_;
    std::weak_ptr<Backend::ConnectivityStatsClient> stats_;
};

// The manager under test sits behind the process's own VideoRoom as the user "host"; other clients
// join through connections of their own. The manager's signals are collected in statuses, times
// and recordingsChanged, and the tests compare these with what the fake service received.
class RecordingManagerTest : public JanusSuite<RecordingManagerTest, FakeServiceFixture> {
protected:
    static void SetUpTestSuite()
    {
        FakeServiceFixture::SetUpTestSuite();
        JanusServer::Options options;
        options.videoRoom = false;
        options.luaScript = JanusServer::ScriptFolder() + "/ownserver.lua";
        StartServer(options);
    }

    void SetUp() override
    {
        JanusSuite::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so it has to be
        // asked for here before the rest is built on it.
        if (HasFatalFailure())
            return;
        FakeServiceFixture::SetUp();
        // The replies are read when a request arrives, so a test changes the service's behaviour
        // midway by assigning startReply or stopReply. An empty optional leaves the request
        // unanswered, and StalledCount then counts it.
        fake.On("POST", kRecordings + "start", [this](const ReceivedRequest&) { return startReply; });
        fake.On("POST", kRecordings + "stop", [this](const ReceivedRequest&) { return stopReply; });
        fake.On("GET", kRecordings + "inProgress", [](const ReceivedRequest&) -> std::optional<FakeResponse> {
            // The agent joined 4 s into the session.
            return FakeResponse::Data(Recording("in-progress", QDateTime::fromMSecsSinceEpoch(kAgentJoinedMs - 4000),
                                                QDateTime::fromMSecsSinceEpoch(kAgentJoinedMs), QDateTime(), false));
        });
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
    }

    void TearDown() override
    {
        // The other clients use VideoRoom's streams, so they end before it is terminated. A
        // connection that a test ended through its own handle is still held in this list and gets
        // Disconnect and Terminate a second time.
        for (auto& connection : others)
            End(connection);
        VideoRoom::Instance()->Terminate();
    }

    // Builds a recording as the service would report it. An invalid QDateTime leaves its key out,
    // which is how a test says "not stopped yet" or "no agent came": Recording("r5", started,
    // QDateTime(), stopped, true) has startedAt and stoppedAt but no agentJoinedAt.
    static QJsonObject Recording(const char* id, const QDateTime& started, const QDateTime& agent,
                                 const QDateTime& stopped, bool downloadable)
    {
        QJsonObject recording{{"id", id}, {"downloadable", downloadable}};
        for (const auto& [key, time] : {std::pair{"startedAt", started}, {"agentJoinedAt", agent}, {"stoppedAt", stopped}})
            if (time.isValid())
                recording.insert(key, time.toUTC().toString(Qt::ISODateWithMs));
        return recording;
    }

    static ServerConnectionParameters Server()
    {
        ServerConnectionParameters parameters;
        parameters.signalingUrl = server->Url();
        parameters.serverKind = 0;
        return parameters;
    }

    static TokenConnectionParameters Token()
    {
        TokenConnectionParameters parameters;
        parameters.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "user-access-token"};
        return parameters;
    }

    // The manager's room: the process's room object, joined without publishing.
    void JoinHost(std::shared_ptr<RecordingManagerInterface> manager)
    {
        host = std::make_shared<HostDelegate>(kRoom, "host", "6a1f0c9e-2b3d-4e5f-8a7b-9c0d1e2f3a4b|host");
        // The delegate takes its copy before the parameter is moved from. Manager and signal
        // handlers are all in place before StartConnection, so the room's first events already
        // reach them.
        host->manager = manager;
        this->manager = std::move(manager);
        // Without a receiver object the handlers run directly when the signal is emitted. A status
        // set inside StartRequest or StopRequest is therefore in the list when the call returns,
        // and the tests check it without waiting.
        QObject::connect(this->manager.get(), &RecordingManagerInterface::RecordingStatusChanged,
                         [this](RecordingStatus status) { statuses.push_back(Name(status)); });
        QObject::connect(this->manager.get(), &RecordingManagerInterface::RecordingTimeChanged,
                         [this](int64_t seconds) { times.push_back(seconds); });
        QObject::connect(this->manager.get(), &RecordingManagerInterface::RecordingsChanged, [this] { ++recordingsChanged; });
        VideoRoom::Instance()->Init(host);
        VideoRoom::Instance()->StartConnection(host, Server(), Token(), false, SubscriptionOptions());
        ASSERT_TRUE(WaitFor([&] { return host->Count("RoomConnectionComplete") == 1; })) << log.Text();
    }

    // Another client of the room: the recording agent publishing its stream, or a participant.
    std::shared_ptr<VideoRoomConnection> JoinOther(const std::string& user, const std::string& streamId, bool publish)
    {
        auto delegate = std::make_shared<PublishingDelegate>(kRoom, user, streamId);
        // The fixture keeps the delegates until it is destroyed, which is after TearDown has ended
        // their connections.
        delegates.push_back(delegate);
        auto connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), delegate, Server(),
                                                                Token(), publish, SubscriptionOptions());
        connection->Init();
        // The ASSERT macros need a function without a return value, so a failed join is recorded
        // as an EXPECT failure and the connection is still handed back.
        EXPECT_TRUE(connection->Connect());
        EXPECT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 1; })) << log.Text();
        others.push_back(connection);
        return connection;
    }

    std::shared_ptr<VideoRoomConnection> JoinAgent()
    {
        auto agent = JoinOther("agent", "RecordingAgent|core|agent", true);
        // Waits for the host to notice the agent, which can be later than the agent's own join.
        // The count must be exactly 1, so this helper serves for one arrival per test.
        EXPECT_TRUE(WaitFor([&] { return host->Count("RecordingAgentPresenceChanged:true") == 1; })) << log.Text();
        return agent;
    }

    // The host learns of a departure at its next participant check.
    void LeaveAgent(std::shared_ptr<VideoRoomConnection>& agent)
    {
        End(agent);
        EXPECT_TRUE(WaitFor([&] { return host->Count("RecordingAgentPresenceChanged:false") == 1; })) << log.Text();
    }

    // Resets the caller's own handle, so calling it again with that handle does nothing. Copies
    // held elsewhere, as in the others list, keep the connection object in existence.
    static void End(std::shared_ptr<VideoRoomConnection>& connection)
    {
        if (!connection)
            return;
        connection->Disconnect();
        connection->Terminate();
        connection.reset();
    }

    // Looks at the latest status alone. It returns at once if that already matches, so a test that
    // repeats a sequence clears statuses first, and a status that passes quickly can be missed,
    // which is why the tests also compare the complete list.
    bool WaitForStatus(const char* status)
    {
        return WaitFor([&] { return !statuses.empty() && statuses.back() == status; });
    }

    // Finds the timer by its object name among the manager's children, so renaming one breaks
    // these tests. The result is null if the manager has no such timer.
    QTimer* Timer(const char* name) { return manager->findChild<QTimer*>(name); }

    void Fire(const char* name)
    {
        QTimer* timer = Timer(name);
        ASSERT_TRUE(timer);
        // Emits the signal by name, since QTimer's timeout cannot be emitted from outside the
        // class. The timer's own countdown is not touched, so it neither restarts nor stops
        // through this call itself.
        QMetaObject::invokeMethod(timer, "timeout");
    }

    DebugLog log;
    RoomMediaServices services;
    std::shared_ptr<HostDelegate> host;
    std::shared_ptr<RecordingManagerInterface> manager;
    std::vector<std::shared_ptr<PublishingDelegate>> delegates;
    std::vector<std::shared_ptr<VideoRoomConnection>> others;
    std::vector<std::string> statuses;
    std::vector<int64_t> times;
    int recordingsChanged = 0;
    std::optional<FakeResponse> startReply = FakeResponse{200, "{}", {}};
    std::optional<FakeResponse> stopReply = FakeResponse{200, "{}", {}};
};

} // namespace

TEST_F(RecordingManagerTest, StartedRecordingRunsOnceTheAgentIsThereAndStopsWhenItLeaves)
{
    JoinHost(std::make_shared<RecordingManager>(true));
    const int64_t threeSecondsAgo = QDateTime::currentMSecsSinceEpoch() - 3000;
    // A valid time still gives 0 while nothing is being recorded; the same value is asked for
    // again after the stop.
    EXPECT_EQ(manager->GetRecordingTimeSince(threeSecondsAgo), 0);
    RecordingSettingsEntity settings;
    settings.displayName = "Take 1";
    settings.frameRate = RecordingFrameRate::FrameRate60;
    manager->StartRequest(settings);
    EXPECT_EQ(statuses, std::vector<std::string>{"Starting"});
    EXPECT_TRUE(Timer("recordingTimeout")->isActive());
    EXPECT_EQ(Timer("recordingTimeout")->interval(), 60000);
    EXPECT_TRUE(Timer("recordingTimeout")->isSingleShot());

    // The room records: the service is told, with the room's recording ID and the settings.
    ASSERT_TRUE(fake.WaitForRequests(1)) << log.Text();
    const ReceivedRequest start = fake.Requests().back();
    EXPECT_EQ(start.target, kRecordings.toUtf8() + "start");
    // Compared as exact text, so the order of the keys counts: sorted by name, as QJsonObject
    // writes them. The display name and the 60 come from the settings above; the other settings
    // were left as the entity has them.
    EXPECT_EQ(start.body, R"({"audioLayout":"2.0","colorFormat":"sdr","displayName":"Take 1","fps":60,)"
                          R"("recordingId":"recording-1","resolution":"1920x1080","screenLayout":"activeSpeaker"})");
    // A second start while starting changes nothing.
    manager->StartRequest(RecordingSettingsEntity());
    EXPECT_EQ(statuses, std::vector<std::string>{"Starting"});

    // The room is already recording here, yet the status stays at Starting until the agent is
    // present.
    auto agent = JoinAgent();
    ASSERT_TRUE(WaitForStatus("Recording")) << log.Text();
    EXPECT_FALSE(Timer("recordingTimeout")->isActive());
    // Times come from the service's in-progress recording.
    ASSERT_TRUE(WaitFor([&] { return recordingsChanged == 1; }));
    EXPECT_GT(manager->GetRecordingTimestamp(), 0);
    // Both values are seconds elapsed up to now, so they grow with the date of the run and just
    // their difference is fixed: the session began at 12:00:00.250 and the agent joined at
    // 12:00:04.250, which makes 4.
    EXPECT_EQ(manager->GetSessionTimestamp() - manager->GetRecordingTimestamp(), 4);
    // Whole seconds, and only for a time that is known. Three seconds before now, not before the test
    // began: joining takes longer than that on a busy machine.
    EXPECT_EQ(manager->GetRecordingTimeSince(QDateTime::currentMSecsSinceEpoch() - 3000) / 3, 1);
    EXPECT_EQ(manager->GetRecordingTimeSince(0), 0);
    EXPECT_EQ(manager->GetRecordingTimeSince(-5000), 0);
    QTimer* clock = Timer("recordingClock");
    EXPECT_TRUE(clock->isActive());
    EXPECT_EQ(clock->interval(), 1000);
    EXPECT_FALSE(clock->isSingleShot());
    // Nothing waits between here and the check, so the clock's own ticks cannot get in and the one
    // entry is that of the tick fired by hand.
    times.clear();
    Fire("recordingClock");
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0], manager->GetRecordingTimestamp());

    // Stopping waits for the room to stop recording.
    fake.ClearRequests();
    manager->StopRequest();
    EXPECT_EQ(statuses.back(), "Stopping");
    ASSERT_TRUE(WaitForStatus("Idle")) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return fake.RequestsTo(kRecordings + "stop").size() == 1; }));
    EXPECT_TRUE(fake.RequestsTo(kRecordings + "stop")[0].body.isEmpty());
    EXPECT_EQ(statuses, (std::vector<std::string>{"Starting", "Recording", "Stopping", "Idle"}));
    EXPECT_FALSE(clock->isActive());
    EXPECT_EQ(manager->GetRecordingTimestamp(), 0);
    EXPECT_EQ(manager->GetSessionTimestamp(), 0);
    EXPECT_EQ(manager->GetRecordingTimeSince(threeSecondsAgo), 0);
    // The end of a recording also sends a last time of 0, so a display fed by the signal alone
    // does not stop at the old value.
    EXPECT_EQ(times.back(), 0);
    End(agent);
}

TEST_F(RecordingManagerTest, SomeoneElsesRecordingIsFollowed)
{
    JoinHost(std::make_shared<RecordingManager>(false));
    auto other = JoinOther("bob", "6a1f0c9e-2b3d-4e5f-8a7b-9c0d1e2f3a4b|bob", false);
    // Started straight in the room, past any manager. A start or stop request at the service could
    // then come from the manager under test alone, which gives the two empty checks at the end
    // their meaning.
    other->StartRecording();
    ASSERT_TRUE(WaitForStatus("WaitingForAgent")) << log.Text();
    // Without the right to record, stopping is not this user's to do.
    manager->StopRequest();
    auto agent = JoinAgent();
    ASSERT_TRUE(WaitForStatus("SessionBeingRecorded")) << log.Text();
    EXPECT_TRUE(Timer("recordingClock")->isActive());
    ASSERT_TRUE(WaitFor([&] { return recordingsChanged == 1; }));
    other->StopRecording();
    ASSERT_TRUE(WaitForStatus("Idle")) << log.Text();
    EXPECT_EQ(statuses, (std::vector<std::string>{"WaitingForAgent", "SessionBeingRecorded", "Idle"}));
    EXPECT_TRUE(fake.RequestsTo(kRecordings + "start").empty());
    EXPECT_TRUE(fake.RequestsTo(kRecordings + "stop").empty());
    End(agent);
}

TEST_F(RecordingManagerTest, ServiceErrorsAndTheTimeOutFail)
{
    JoinHost(std::make_shared<RecordingManager>(true));
    LogTail errors;
    startReply = FakeResponse::Errors(QJsonObject{{"code", "busy"}, {"message", "Recorder busy"}}, 409);
    manager->StartRequest(RecordingSettingsEntity());
    ASSERT_TRUE(WaitForStatus("Failed")) << log.Text();
    EXPECT_TRUE(errors.Contains("Caught exception: Recorder busy"));
    // The pending time-out has to end with the failed attempt, or it would report a second failure
    // for it up to a minute later.
    EXPECT_FALSE(Timer("recordingTimeout")->isActive());
    // The room records all the same: the next room event moves on from Failed.
    auto agent = JoinAgent();
    // The status is SessionBeingRecorded and not Recording: once its own start has failed, the
    // manager follows the running recording as it would someone else's.
    ASSERT_TRUE(WaitForStatus("SessionBeingRecorded")) << log.Text();
    LeaveAgent(agent);
    // The agent's departure alone does not end the recording; the room's stop, called directly on
    // VideoRoom below, does.
    EXPECT_EQ(statuses.back(), "SessionBeingRecorded");
    VideoRoom::Instance()->StopRecording();
    ASSERT_TRUE(WaitForStatus("Idle")) << log.Text();

    // No answer at all: the attempt fails when its time is up.
    startReply = std::nullopt;
    statuses.clear();
    manager->StartRequest(RecordingSettingsEntity());
    // The request must be waiting at the service before the time-out is fired, so that
    // AnswerStalled has something to answer afterwards.
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; })) << log.Text();
    EXPECT_EQ(statuses, std::vector<std::string>{"Starting"});
    EXPECT_TRUE(Timer("recordingTimeout")->isActive());
    Fire("recordingTimeout");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Starting", "Failed"}));
    EXPECT_TRUE(errors.Contains("Caught exception: Timeout"));
    // A late failure of the same attempt leaves it Failed, once.
    fake.AnswerStalled(FakeResponse::Errors(QJsonObject{{"message", "Too late"}}, 500));
    // The log line is the sign to wait for, because the late answer must leave the statuses as
    // they are and so gives no signal of its own.
    ASSERT_TRUE(WaitFor([&] { return errors.Contains("Caught exception: Too late"); }));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Starting", "Failed"}));
    // A start from Failed is a new attempt.
    startReply = FakeResponse{200, "{}", {}};
    manager->StartRequest(RecordingSettingsEntity());
    EXPECT_EQ(statuses.back(), "Starting");
}

TEST_F(RecordingManagerTest, AgentJoinTimeIsFetchedOnce)
{
    JoinHost(std::make_shared<RecordingManager>(true));
    // The session starts 4250 ms before the agent joins, so a join time that may be given is 4250,
    // in milliseconds from the start of the recording.
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(kAgentJoinedMs - 4250);
    const QDateTime agent = QDateTime::fromMSecsSinceEpoch(kAgentJoinedMs);
    const QDateTime stopped = agent.addSecs(600);
    // A stopped recording gives its join time once it is downloadable: r1 does, r2 does not, even
    // with readyWhileRunning set. For a running one that flag decides and downloadable does not:
    // r3 gives 4250, r4 gives -1. Without an agent, as in r5, the answer is -1 in either case.
    const struct {
        const char* id;
        QJsonObject recording;
        bool readyWhileRunning;
        int64_t joinTime;
    } cases[] = {
        {"stopped-downloadable", Recording("r1", started, agent, stopped, true), false, 4250},
        {"stopped-processing", Recording("r2", started, agent, stopped, false), true, -1},
        {"running-admitted", Recording("r3", started, agent, QDateTime(), false), true, 4250},
        {"running-refused", Recording("r4", started, agent, QDateTime(), true), false, -1},
        {"no-agent", Recording("r5", started, QDateTime(), stopped, true), true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QString path = kRecordings + c.id;
        fake.On("GET", path, [&](const ReceivedRequest&) -> std::optional<FakeResponse> {
            return FakeResponse::Data(c.recording);
        });
        // The counter runs on through all cases, so each one waits for an increase by one and not
        // for a fixed number.
        const int changes = recordingsChanged;
        EXPECT_EQ(manager->GetAgentJoinTime(c.id, c.readyWhileRunning), -1);
        // Asked again while the first fetch is still open: it must not start another one. The
        // request count at the end of the loop covers all three calls.
        EXPECT_EQ(manager->GetAgentJoinTime(c.id, c.readyWhileRunning), -1);
        ASSERT_TRUE(WaitFor([&] { return recordingsChanged == changes + 1; }));
        EXPECT_EQ(manager->GetAgentJoinTime(c.id, c.readyWhileRunning), c.joinTime);
        EXPECT_EQ(fake.RequestsTo(path).size(), 1u);
    }
    // A recording that cannot be fetched stays unknown and is not asked for again.
    fake.On("GET", kRecordings + "gone", [](const ReceivedRequest&) -> std::optional<FakeResponse> {
        return FakeResponse::Errors(QJsonObject{{"message", "Not found"}}, 404);
    });
    EXPECT_EQ(manager->GetAgentJoinTime("gone", true), -1);
    ASSERT_TRUE(WaitFor([&] { return fake.RequestsTo(kRecordings + "gone").size() == 1; }));
    EXPECT_EQ(manager->GetAgentJoinTime("gone", true), -1);
    EXPECT_EQ(fake.RequestsTo(kRecordings + "gone").size(), 1u);
}

TEST_F(RecordingManagerTest, LegacyManagerFollowsTheRoomAlone)
{
    // No agent joins in this test: the legacy manager goes to Recording on the room's recording
    // event alone.
    JoinHost(std::make_shared<LegacyRecordingManager>());
    manager->StartRequest(RecordingSettingsEntity());
    // The room's own start time is the recording's; the service start goes with the first event.
    ASSERT_TRUE(WaitForStatus("Recording")) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return fake.RequestsTo(kRecordings + "start").size() == 1; }));
    EXPECT_TRUE(Timer("recordingClock")->isActive());
    EXPECT_GT(manager->GetSessionTimestamp(), 0);
    EXPECT_EQ(manager->GetSessionTimestamp(), manager->GetRecordingTimestamp());
    // This manager sets no time limit on a start, so it has no timer of that name.
    EXPECT_EQ(Timer("recordingTimeout"), nullptr);

    // Stopping is over at once; the room's own stop follows.
    manager->StopRequest();
    // Checked without waiting: Stopping and Idle are both reported inside StopRequest, whereas
    // RecordingManager stays at Stopping until the room has stopped.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Starting", "Recording", "Stopping", "Idle"}));
    ASSERT_TRUE(WaitFor([&] { return fake.RequestsTo(kRecordings + "stop").size() == 1; }));
    // The room must have ended this recording before the next part, or its late stop event would
    // mix with the recording that bob starts.
    ASSERT_TRUE(WaitFor([&] { return host->Count("RecordingStateChanged:false:0") == 1; }));

    // Someone else's recording: followed without a clock, and not this user's to stop.
    statuses.clear();
    auto other = JoinOther("bob", "6a1f0c9e-2b3d-4e5f-8a7b-9c0d1e2f3a4b|bob", false);
    other->StartRecording();
    ASSERT_TRUE(WaitForStatus("SessionBeingRecorded")) << log.Text();
    EXPECT_FALSE(Timer("recordingClock")->isActive());
    // Neither this stop nor the start below may touch someone else's recording; the list at the
    // end of this part has no Stopping and no Starting.
    manager->StopRequest();
    EXPECT_EQ(statuses.back(), "SessionBeingRecorded");
    manager->StartRequest(RecordingSettingsEntity());
    EXPECT_EQ(statuses.back(), "SessionBeingRecorded");
    other->StopRecording();
    ASSERT_TRUE(WaitForStatus("Idle")) << log.Text();
    EXPECT_EQ(statuses, (std::vector<std::string>{"SessionBeingRecorded", "Idle"}));

    // A service error fails it, also after the room went on.
    startReply = FakeResponse::Errors(QJsonObject{{"message", "No credits"}}, 402);
    statuses.clear();
    manager->StartRequest(RecordingSettingsEntity());
    ASSERT_TRUE(WaitForStatus("Failed")) << log.Text();
    // Recording comes before Failed because the request to the service goes out with the room's
    // first recording event, so its refusal arrives when the status has already moved on.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Starting", "Recording", "Failed"}));
}

TEST_F(RecordingManagerTest, LocalSamplesOfTheRoomArePublishedUnderItsPrimaryStream)
{
    JoinHost(std::make_shared<RecordingManager>(true));
    auto stats = std::make_shared<Backend::ConnectivityStatsClient>(kRoom, "host");
    std::vector<std::string> published;
    QObject::connect(stats.get(), &Backend::ConnectivityStatsClient::ParticipantStatsReceived,
                     [&](std::string stream, Backend::ConnectivityStatsEntity sample) {
                         // Searching backwards from position 0 can match at the very start alone,
                         // so this tests for a prefix; other samples are ignored.
                         if (sample.platform.rfind("DT ", 0) == 0)
                             published.push_back(stream);
                     });
    // The delegate keeps a weak pointer, so the local stats variable is what keeps the client
    // alive during the test.
    host->SetStatsClient(stats);
    // The statistics thread's samples, delivered on its thread and received here.
    ASSERT_TRUE(WaitFor([&] { return !published.empty(); })) << log.Text();
    EXPECT_EQ(published[0], host->primaryStreamId);
    // Delivers the posting timer's event by hand, so the client posts now and not after its
    // interval. sendEvent handles the event before it returns and does not take ownership, so it
    // can live on the stack.
    QTimerEvent tick(stats->PostingTimerId());
    QCoreApplication::sendEvent(stats.get(), &tick);
    ASSERT_TRUE(WaitFor([&] { return !fake.RequestsTo("/admin-api/api/connectivity_logs/room-rec").empty(); }));
    const QJsonObject posted =
        QJsonDocument::fromJson(fake.RequestsTo("/admin-api/api/connectivity_logs/room-rec")[0].body).object();
    EXPECT_EQ(posted.value("streamId").toString().toStdString(), host->primaryStreamId);
    EXPECT_EQ(posted.value("id").toString(), "host");
    // Samples that arrive from here on find no client, before stats goes out of scope.
    host->SetStatsClient(nullptr);
}

} // namespace Halvoren::Test
