// The asset-sidecar playback manager: the rules that bring a local capture into line with a sidecar
// status (seek tolerance, pause and play, the end-of-file restart, volume), relative seek steps, and
// against a fake sidecar on loopback (its REST half and WebSocket on the local fake service) the
// owner filter, one capture per starting stream, a capture that fails, error messages and an empty
// status as the sidecar's channel delivers them, and the stop of this client's streams only.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include "backend/AuthenticationProvider.h"
#include "backend/DAMServiceClient.h"
#include "capture/StreamIdentifier.h"
#include "core/backend/FakeServiceFixture.h"
#include "core/backend/ScriptedAuth0Delegate.h"
#include "modules/DAMStreamMetadata/DAMStreamMetadataController.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "support/FakeModeration.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;
using Sync = DAMSidecarPlaybackManager::PlaybackSync;
using Local = DAMSidecarPlaybackManager::LocalPlayback;

namespace {

// The defaults describe a stream that plays from 0 without buffering at volume 0.75, the same
// volume the sync table gives the local side, so a case differs only in what it names. videoUrl
// stays empty; a test that depends on it sets it itself.
DAMServiceClient::Stream Entry(const std::string& id, const std::string& owner, int64_t progress = 0,
                               bool paused = false, bool buffering = false, double volume = 0.75)
{
    DAMServiceClient::Stream entry;
    entry.id = id;
    entry.ownerId = owner;
    entry.progressMilliseconds = progress;
    entry.isPaused = paused;
    entry.isBuffering = buffering;
    entry.volume = volume;
    return entry;
}

// Builds the full identifier string from the sidecar's stream id and the owner. The play bar calls
// and StopDAMSidecarStream take this form, while DAMStreamExists and GetDAMPlaybackInfo are asked
// with the bare stream id, so the two must not be mixed up.
std::string IdOf(const std::string& core, const std::string& owner)
{
    return StreamIdentifier(StreamType::DAM, core, owner, {.ovlSourceType = {}, .damIntegrationType = 0, .remoteAppID = {}})
        .ToString(true);
}

// Records added directly, failures recorded instead of shown.
class TestManager : public DAMSidecarPlaybackManager {
public:
    using DAMSidecarPlaybackManager::DAMSidecarPlaybackManager;
    using DAMSidecarPlaybackManager::AddRecord;
    using DAMSidecarPlaybackManager::StartDAMCapture;

    // Gives the manager a known stream without a video page or a local capture behind it. The
    // identifier is built by IdOf, so a test can address the record with the same string. An empty
    // fileId means that no file of this client is tied to the record yet.
    void Record(const std::string& server, const std::string& owner, const std::string& fileId)
    {
        auto record = std::make_shared<DAMPlaybackInfo>(server, owner, DAMIntegrationType::Box,
                                                        StreamIdentifier(IdOf(server, owner), true));
        record->fileId = fileId;
        AddRecord(record);
    }
    std::vector<QString> failures;

protected:
    void ShowFailure(int, const QString& message) override { failures.push_back(message); }
};

} // namespace

// Each row feeds DecideSync one status entry, one local state and a tolerance, and compares the
// whole PlaybackSync. An action the row does not name therefore fails it too, and a
// default-constructed Sync means there is nothing to do.
TEST(AssetSidecarSync, WhatAStatusAsksOfTheLocalCapture)
{
    struct Case {
        const char* name;
        DAMServiceClient::Stream entry;
        Local local;
        int64_t tolerance;
        Sync expected;
    };
    const auto seek = [](int64_t to) {
        Sync s;
        s.seekTo = to;
        return s;
    };
    Sync pause;
    pause.toggle = Sync::Toggle::Pause;
    Sync play;
    play.toggle = Sync::Toggle::Play;
    Sync restart;
    restart.restart = true;
    Sync volume;
    volume.volume = 0.752f;
    // The local values are volume, length, position, paused and buffering, with times in
    // milliseconds. While playing, 3000 off is within 5000 and left alone; when paused, the
    // tolerance does not count and 1200 against 1234 is still corrected. With a length of 10000
    // and a position of 9960, 40 ms remain, so the capture restarts. A length of 0 at position 0
    // would also look like the end, which is why an unknown length must rule the restart out. For
    // volume, a difference of 0.0005 is ignored and 0.002 is applied.
    const std::vector<Case> cases{
        {"playing, 3000 ms off at tolerance 5000: left alone", Entry("s", "o", 3000), {0.75f, 60000, 0, false, false}, 5000, {}},
        {"playing, 6000 ms off: seeked", Entry("s", "o", 6000), {0.75f, 60000, 0, false, false}, 5000, seek(6000)},
        {"a raised tolerance keeps it", Entry("s", "o", 6000), {0.75f, 60000, 0, false, false}, 12000, {}},
        {"paused: to the exact progress", Entry("s", "o", 1234, true), {0.75f, 60000, 1200, true, false}, 5000, seek(1234)},
        {"paused and there", Entry("s", "o", 1234, true), {0.75f, 60000, 1234, true, false}, 5000, {}},
        {"sidecar paused and buffering, local playing: pause", Entry("s", "o", 0, true, true), {0.75f, 60000, 0, false, false}, 5000, pause},
        {"sidecar playing and buffering, local paused: nothing", Entry("s", "o", 0, false, true), {0.75f, 60000, 0, true, false}, 5000, {}},
        {"sidecar playing, local paused: play", Entry("s", "o"), {0.75f, 60000, 0, true, false}, 5000, play},
        {"local buffering, sidecar playing: play", Entry("s", "o"), {0.75f, 60000, 0, false, true}, 5000, play},
        {"within 50 ms of the end: restart", Entry("s", "o", 9960), {0.75f, 10000, 9960, false, false}, 5000, restart},
        {"no known length yet: no restart", Entry("s", "o"), {0.75f, 0, 0, false, false}, 5000, {}},
        {"volume 0.0005 off: kept", Entry("s", "o", 0, false, false, 0.7505), {0.75f, 60000, 0, false, false}, 5000, {}},
        {"volume 0.002 off: set", Entry("s", "o", 0, false, false, 0.752), {0.75f, 60000, 0, false, false}, 5000, volume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DAMSidecarPlaybackManager::DecideSync(c.entry, c.local, c.tolerance), c.expected);
    }
}

TEST(AssetSidecarSync, SeekStepsAndTolerance)
{
    // The second argument is the smallest step sent. Asking for 10 gives 40 and -10 gives -40, so
    // the direction is kept; 0 counts as forward, and steps of 100 either way pass unchanged.
    const std::vector<std::pair<int64_t, int64_t>> steps{{10, 40}, {-10, -40}, {0, 40}, {-100, -100}, {100, 100}};
    for (const auto& [asked, sent] : steps)
        EXPECT_EQ(DAMSidecarPlaybackManager::RelativeSeekStep(asked, 40), sent) << asked;
    // 8000 exceeds the current 5000, so the tolerance rises to 12000, above the new value itself.
    // 4000 and 9000 lie under the tolerances they are compared with, 5000 and 12000, and change
    // nothing.
    EXPECT_EQ(DAMSidecarPlaybackManager::RaisedTolerance(5000, 8000), 12000);
    EXPECT_EQ(DAMSidecarPlaybackManager::RaisedTolerance(5000, 4000), 5000);
    EXPECT_EQ(DAMSidecarPlaybackManager::RaisedTolerance(12000, 9000), 12000) << "never lowered";
}

namespace {

// Used both in the WebSocket URL that the lookup hands out and by the fake sidecar that accepts
// the connection, so the two cannot drift apart.
const QString kSocketPath = "/dam/ws";
const QString kLookupPath = "/admin-api/api/rooms/room-1/sidecar/dam";

// One loopback server plays every remote side: the room lookup answers with addresses on that same
// server, so the sidecar's REST calls under /dam and its WebSocket both come back to it. Each test
// starts with a connected client and builds its own manager on it.
class AssetSidecarPlaybackTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        api->GetAuthProvider()->SetAuthTokens(MakeCredentials("user-token-5c1e"), false);
        // Must be scripted before the client exists: nothing but the client's construction sets
        // off the lookup, and the connection awaited below follows from its answer.
        fake.On("POST", kLookupPath, [this](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"HttpUrl", QString::fromStdString(fake.BaseUrl() + "/dam")},
                                                  {"WssUrl", QString::fromStdString("wss://127.0.0.1:" + fake.PortText())
                                                                 + kSocketPath}});
        });
        client = std::make_shared<DAMServiceClient>("room-1");
        ASSERT_TRUE(sidecar.WaitForConnections(1));
        ASSERT_TRUE(WaitFor([&] { return client->IsConnected(); }));
    }

    // Paths of the recorded DELETE requests in order of arrival. A DELETE is how the sidecar is
    // asked to take a stream down, so an empty list shows that no stop arrived.
    std::vector<std::string> Deletes() const
    {
        std::vector<std::string> ids;
        for (const auto& request : fake.Requests()) {
            if (request.method == "DELETE")
                ids.push_back(request.url.path().toStdString());
        }
        return ids;
    }

    FakeModeration sidecar{fake, kSocketPath};
    std::shared_ptr<DAMServiceClient> client;
};

} // namespace

TEST_F(AssetSidecarPlaybackTest, TheOwnerFilterOfAStreamOnlyRoom)
{
    for (const bool ownOnly : {true, false}) {
        SCOPED_TRACE(ownOnly);
        TestManager manager("me", ownOnly, client);
        // Nothing answers the video pages: every capture attempt stays open until the test ends.
        fake.On("GET", "/dam/streams/mine/videoplayer", [](const ReceivedRequest&) -> std::optional<FakeResponse> { return {}; });
        fake.On("GET", "/dam/streams/theirs/videoplayer", [](const ReceivedRequest&) -> std::optional<FakeResponse> { return {}; });
        manager.ProcessDAMStatusMessage({Entry("mine", "me"), Entry("theirs", "other")});
        EXPECT_TRUE(manager.HasStartDAMCaptureWatcher("mine"));
        EXPECT_EQ(manager.HasStartDAMCaptureWatcher("theirs"), !ownOnly);
        fake.AnswerStalled(FakeResponse{404, {}, {}});
        fake.ClearRequests();
    }
}

TEST_F(AssetSidecarPlaybackTest, OneCaptureWhileAStreamStartsAndAFailedOneStaysForItsOwner)
{
    LogTail log;
    TestManager manager("me", false, client);
    int opened = 0;
    // Counts how often the video page is asked for and leaves the request open by returning
    // nothing. The open request keeps the first capture in its starting state while the second one
    // is attempted.
    fake.On("GET", "/dam/streams/s-1/videoplayer", [&](const ReceivedRequest& request) -> std::optional<FakeResponse> {
        ++opened;
        EXPECT_TRUE(request.Header("authorization").contains("user-token-5c1e")) << "the video page needs the token";
        return {};
    });
    fake.On("DELETE", "/dam/streams/s-1", [](const ReceivedRequest&) { return FakeResponse::Data(QJsonObject{}); });
    auto entry = Entry("s-1", "other");
    entry.videoUrl = fake.BaseUrl() + "/dam/streams/s-1/videoplayer";
    auto first = manager.StartDAMCapture(entry);
    ASSERT_TRUE(WaitFor([&] { return opened == 1; }));
    auto second = manager.StartDAMCapture(entry);
    EXPECT_TRUE(second.isFinished()) << "already starting: nothing more";
    EXPECT_EQ(Describe(second), "ok");
    fake.AnswerStalled(FakeResponse{404, {}, {}});
    EXPECT_EQ(Describe(first), "|Failed to get file metadata|0");
    // Gives a late second request or a DELETE the chance to arrive; without it the checks that
    // nothing was sent could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Deletes().empty()) << "another participant's file is not taken from the room";
    EXPECT_FALSE(manager.DAMStreamExists("s-1"));

    // This client's own: the sidecar is asked to take it down.
    entry.ownerId = "me";
    // The same stream id can be started again because the failed attempt no longer counts as
    // starting; opened reaching 2 shows that a new request really went out.
    auto own = manager.StartDAMCapture(entry);
    ASSERT_TRUE(WaitFor([&] { return opened == 2; }));
    fake.AnswerStalled(FakeResponse{404, {}, {}});
    EXPECT_EQ(Describe(own), "|Failed to get file metadata|0");
    EXPECT_EQ(Deletes(), std::vector<std::string>{"/dam/streams/s-1"});
    EXPECT_FALSE(log.Contains("user-token-5c1e")) << "the token is never logged";
}

// The sidecar may list a new stream, and this client register its capture, before it answers the
// start: the start still completes and marks the record as this client's file.
TEST_F(AssetSidecarPlaybackTest, AStartAnsweredAfterItsCaptureRegisteredCompletes)
{
    TestManager manager("me", false, client);
    fake.On("POST", "/dam/streams/start", [](const ReceivedRequest&) -> std::optional<FakeResponse> { return {}; });
    auto started = manager.StartDAMSidecarStream("file-9", DAMIntegrationType::Box, PlaybackControlPrivileges::AllParticipants);
    // The order matters: the start has to be under way at the server before the record is added,
    // and the answer may only follow after that.
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    // Left without a file id, so the file-9 found at the end can only come from the start's own
    // argument, matched to the record by the streamId in the reply.
    manager.Record("s-9", "me", "");
    fake.AnswerStalled(FakeResponse::Data(QJsonObject{{"streamId", "s-9"}}));
    ASSERT_TRUE(WaitFor([&] { return started.isFinished(); }));
    EXPECT_EQ(manager.GetDAMPlaybackInfo("s-9")->fileId, "file-9");
}

TEST_F(AssetSidecarPlaybackTest, WithoutATokenNoCaptureStarts)
{
    class Tokenless : public TestManager {
    public:
        using TestManager::TestManager;

    protected:
        std::optional<AuthToken> SidecarToken() const override { return std::nullopt; }
    } manager("me", false, client);
    EXPECT_EQ(Describe(manager.StartDAMCapture(Entry("s-2", "me"))), "|No access token.|0");
    EXPECT_FALSE(manager.DAMStreamExists("s-2"));
}

TEST_F(AssetSidecarPlaybackTest, StatusesErrorsAndStopsEndOnlyWhatTheySay)
{
    TestManager manager("me", false, client);
    std::vector<std::string> removed;
    QObject::connect(&manager, &DAMSidecarPlaybackManager::DAMSidecarStreamRemoved,
                     [&](const std::string& fileId) { removed.push_back(fileId); });
    fake.On("DELETE", "/dam/streams/mine", [](const ReceivedRequest&) { return FakeResponse::Data(QJsonObject{}); });

    // An error names one recorded stream and one unknown id; it comes over the sidecar's channel.
    manager.Record("a", "other", "");
    manager.Record("b", "me", "file-b");
    sidecar.Push(QByteArray(R"({"type":"shared-file-playback-error","error":"shared-file-playback","message":"gone",)"
                            R"("streamIds":["a","unknown"]})"));
    // The message arrives through the event loop, hence the wait. Two ids in one error still make
    // a single failure, and the unknown one adds neither a message nor a removal signal.
    ASSERT_TRUE(WaitFor([&] { return !manager.failures.empty(); }));
    EXPECT_EQ(manager.failures, std::vector<QString>{"DAM playback error"});
    EXPECT_FALSE(manager.DAMStreamExists("a"));
    EXPECT_TRUE(manager.DAMStreamExists("b"));
    EXPECT_EQ(removed, std::vector<std::string>{""}) << "another's stream has no file of ours";

    // A status without entries ends every capture.
    removed.clear();
    sidecar.Push(QByteArray(R"({"type":"shared-file-playback-status","streams":[]})"));
    ASSERT_TRUE(WaitFor([&] { return !manager.DAMStreamExists("b"); }));
    EXPECT_EQ(removed, std::vector<std::string>{"file-b"});

    // Stopping "all local" streams stops this client's only.
    fake.ClearRequests();
    manager.Record("mine", "me", "file-m");
    manager.Record("theirs", "other", "");
    EXPECT_TRUE(manager.StopAllLocalDAMSidecarStreams().isFinished());
    ASSERT_TRUE(WaitFor([&] { return !Deletes().empty(); }));
    EXPECT_EQ(Deletes(), std::vector<std::string>{"/dam/streams/mine"});
    EXPECT_TRUE(manager.DAMStreamExists("theirs"));

    // Without a record nothing is sent.
    fake.ClearRequests();
    EXPECT_TRUE(manager.StopDAMSidecarStream(IdOf("nobody", "me")).isFinished());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Deletes().empty());
}

TEST_F(AssetSidecarPlaybackTest, PlayBarActionsGoToTheSidecar)
{
    TestManager manager("me", false, client);
    manager.Record("s-7", "other", "");
    const std::string id = IdOf("s-7", "other");
    // Frames that may have been sent before this point are not part of the test, so the actions
    // are counted from here.
    const size_t before = sidecar.TextFrames().size();
    manager.PauseStream(id);
    manager.SeekStream(id, 1500, false);
    manager.SetStreamVolume(id, 0.5);
    // A relative step needs a local capture, and this record has none. Four calls therefore give
    // three frames, in the order of the calls.
    manager.SeekStream(id, 10, true);
    ASSERT_TRUE(WaitFor([&] { return sidecar.TextFrames().size() == before + 3; }));
    const auto frame = [&](size_t n) { return QJsonDocument::fromJson(sidecar.TextFrames()[before + n].toUtf8()).object(); };
    EXPECT_EQ(frame(0)["action"].toString(), "pause");
    EXPECT_EQ(frame(1)["actionParams"].toObject()["milliseconds"].toInt(), 1500);
    EXPECT_EQ(frame(2)["actionParams"].toObject()["volume"].toDouble(), 0.5);
    EXPECT_TRUE(manager.failures.empty()) << "a relative seek without a local capture sends nothing";
    EXPECT_FALSE(manager.GetSharedPlaybackInfo(id)) << "no local capture";
}

TEST_F(AssetSidecarPlaybackTest, TheDetailsPanelGetsEveryKnownFile)
{
    TestManager manager("me", false, client);
    DAMStreamMetadataController panel;
    manager.SetDAMStreamMetadataController(&panel);
    EXPECT_EQ(manager.GetDAMStreamMetadataController(), &panel);
    {
        // Replaces panel and is destroyed at the end of the block. The manager does not own the
        // controller, so it must notice the destruction; it reads none afterwards and does not
        // fall back to panel.
        DAMStreamMetadataController gone;
        manager.SetDAMStreamMetadataController(&gone);
    }
    EXPECT_EQ(manager.GetDAMStreamMetadataController(), nullptr) << "a destroyed panel reads as none";
}
