// The outgoing stream manager's records and captures: which types have a capture, what a start adds
// and an end removes, and the delegate's part in it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <arpa/inet.h>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "audio/AudioPlaybackDeviceManager.h"
#include "audio/AudioPlaybackDeviceModule.h"
#include "audio/AudioDeviceBuffer.h"
#include "rtc/audio/AudioTransport.h"
#include "capture/StreamSettings.h"
#include "core/room/stream/RoomDelegateForStreams.h"
#include "capture/screen/ScreenCapture.h"
#include "room/OutgoingStreamManager.h"
#include "capture/file/VideoFileCapture.h"
#include "core/capture/file/MediaClips.h"
#include "support/GeneratedCapture.h"
#include "video/VideoFrameTransformer.h"
#include "core/room/RoomTestSupport.h"
#include "support/LogTail.h"
#include "support/PulseAudioTestServer.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

// Settings that report any stream type.
class TypedSettings : public CopyableStreamSettings<TypedSettings> {
public:
    explicit TypedSettings(StreamType type) : type(type) {}
    BasicStreamSettings GetBasicSettings() const override
    {
        BasicStreamSettings basic;
        basic.type = type;
        return basic;
    }
    std::string GetSourceName() const override { return "typed"; }
    StreamType type;
};

// A delegate that hands previews back and can call into the manager from its answers.
class PreviewDelegate : public RoomDelegateForStreams {
public:
    AudioLevelsCallback GetAudioLevelsCallback(const std::string&) override
    {
        return [this](const std::vector<double>&, double, double) { ++levelReports; };
    }
    bool IsStreamOwnedByUser(const StreamIdentifier& identifier) override
    {
        if (manager)
            manager->GetStreamsWithTypes({StreamType::Participant}); // calls back into the manager
        return identifier.ownerID == "me";
    }
    std::string GetDisplayNameOfStreamOwner(const std::string&) override { return ownerName; }
    void ProcessVideoSourceInfo(const VideoSourceInfo& info) override
    {
        if (beforeDescription)
            beforeDescription();
        RoomDelegateForStreams::ProcessVideoSourceInfo(info);
    }

    OutgoingStreamManager* manager = nullptr;
    // Runs as each description is sent, on the sending thread; set and cleared while none is sent.
    std::function<void()> beforeDescription;
    std::string ownerName = "Tester";
    std::atomic<int> levelReports {0};
};

class OutgoingStreams : public testing::Test {
protected:
    void SetUp() override
    {
        delegate->manager = &manager;
        manager.Init(delegate);
    }
    void TearDown() override { manager.EndAllCaptures(); }
    void UseGeneratedCaptures() { manager.SetCaptureFactory(GeneratedCapture::Factory(64, 48)); }
    std::vector<std::string> Events()
    {
        QCoreApplication::processEvents();
        return delegate->Events();
    }

    std::shared_ptr<PreviewDelegate> delegate = std::make_shared<PreviewDelegate>();
    OutgoingStreamManager manager;
};

TEST_F(OutgoingStreams, EachTypeGetsItsCaptureOrAClearRefusal)
{
    LogTail log;
    struct Case {
        StreamType type;
        bool settingsKept;
        bool started;
        bool made = false; // its capture exists, though it could not start (no card here, settings of another kind)
    };
    const std::vector<Case> cases = {
        {StreamType::Content, false, false},     {StreamType::AppleTV, false, false},
        {StreamType::Dummy, false, false},       {StreamType::KLT, false, false},
        {StreamType::RecordingAgent, false, false}, {StreamType::DeckLink, true, false, true},
        {StreamType::OVL, true, false, true},    {StreamType::NDI, true, false, true},
        {StreamType::RemoteApp, true, false, true},
    };
    for (const auto& c : cases) {
        const std::string id = "stream-" + std::to_string(int(c.type));
        EXPECT_EQ(manager.ApplyStreamSettings(id, TypedSettings(c.type)), c.settingsKept) << id;
        // Refused settings still leave a record under the ID.
        ASSERT_TRUE(manager.GetStream(id)) << id;
        EXPECT_EQ(manager.StartCapture(id, false), c.started) << id;
        EXPECT_EQ(manager.GetCapture(id) != nullptr, c.made) << id;
    }
    EXPECT_FALSE(manager.StartCapture("no-record", false));
}

TEST_F(OutgoingStreams, ScreenShareGetsItsCapture)
{
    ScreenshareSettings settings;
    settings.params.video.frameRate = 30;
    const std::string id = "screenShare|s1|me";
    ASSERT_TRUE(manager.StartCapture(id, settings, false));
    EXPECT_TRUE(dynamic_cast<Stream::ScreenCapture*>(manager.GetCapture(id).get()));
    manager.EndCapture(id, true);
    // Settings of another kind under a screen-share type start nothing.
    EXPECT_TRUE(manager.ApplyStreamSettings("stream-14", TypedSettings(StreamType::Screenshare)));
    EXPECT_FALSE(manager.StartCapture("stream-14", false));

    // A remote application is captured as the screen it runs on, and described by that screen.
    RemoteAppStreamSettings app;
    app.remoteAppID = "browser-1";
    app.params.video.sourceID = 0;
    app.params.video.frameRate = 30;
    const std::string appId = app.GenerateStreamID("me").ToString(true);
    ASSERT_TRUE(manager.StartCapture(appId, app, false));
    EXPECT_TRUE(dynamic_cast<Stream::ScreenCapture*>(manager.GetCapture(appId).get()));
    manager.StartSourceMetadataBroadcast(appId);
    ASSERT_TRUE(WaitFor([&] { return !delegate->Descriptions().empty(); }));
    EXPECT_EQ(delegate->Descriptions().back().sourceName, "Screen: 0");
    manager.EndCapture(appId, true);
}

// New settings filed over a running stream reach its capture only through a start that asks to start
// again; settings of another kind never make the running capture theirs.
TEST_F(OutgoingStreams, ARunningCaptureTakesNewSettingsOnlyWhenStartedAgain)
{
    const auto screen = [](double frameRate) {
        ScreenshareSettings settings;
        settings.params.video.frameRate = frameRate;
        return std::shared_ptr<StreamSettings>(settings.Clone());
    };
    const auto app = [](double frameRate) {
        RemoteAppStreamSettings settings;
        settings.remoteAppID = "browser-1";
        settings.params.video.sourceID = 0;
        settings.params.video.frameRate = frameRate;
        return std::shared_ptr<StreamSettings>(settings.Clone());
    };
    FileStreamSettings file;
    file.parameters.location = FileLocation {MediaClipPath("h264_aac.mp4"), {}};
    struct Case {
        const char* name;
        std::shared_ptr<StreamSettings> first;
        std::shared_ptr<StreamSettings> then;
        bool restart;
        bool started;
        double frameRateInUse; // of the running capture afterwards
    };
    const std::vector<Case> cases = {
        {"screen, same start", screen(30), screen(15), false, true, 30},
        {"screen, started again", screen(30), screen(15), true, true, 15},
        {"application, same start", app(30), app(15), false, true, 30},
        {"application, started again", app(30), app(15), true, true, 15},
        {"screen under a file's settings", screen(30), std::shared_ptr<StreamSettings>(file.Clone()), false, false, 30},
        {"screen under a file's settings, started again", screen(30), std::shared_ptr<StreamSettings>(file.Clone()), true,
         false, 30},
        {"screen under a camera's settings", screen(30), std::shared_ptr<StreamSettings>(DeviceStreamSettings().Clone()),
         true, false, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "screenShare|reconfigured|me";
        ASSERT_TRUE(manager.StartCapture(id, *c.first, false));
        const auto capture = manager.GetCapture(id);
        ASSERT_TRUE(capture);
        ASSERT_TRUE(manager.ApplyStreamSettings(id, *c.then));
        EXPECT_EQ(manager.StartCapture(id, c.restart), c.started);
        EXPECT_EQ(manager.GetCapture(id), capture);
        const auto* inUse = dynamic_cast<const ScreenshareSettings*>(capture->GetStreamSettings());
        ASSERT_TRUE(inUse);
        EXPECT_EQ(inUse->params.video.frameRate, c.frameRateInUse);
        manager.EndCapture(id, true);
        ASSERT_FALSE(manager.GetStream(id));
    }
}

// The descriptions' sender takes the room's lock, and the room holds it while it describes a new
// stream: a repeat of the descriptions waiting on that lock must not keep the new one out.
TEST_F(OutgoingStreams, ARepeatWaitingOnTheRoomsLockDoesNotHoldUpANewStreamsDescription)
{
    const auto startApp = [&](const std::string& appId) {
        RemoteAppStreamSettings app;
        app.remoteAppID = appId;
        app.params.video.sourceID = 0;
        app.params.video.frameRate = 30;
        const std::string id = app.GenerateStreamID("me").ToString(true);
        return manager.StartCapture(id, app, false) ? id : std::string();
    };
    const std::string first = startApp("browser-1");
    const std::string second = startApp("browser-2");
    ASSERT_FALSE(first.empty() || second.empty());
    manager.StartSourceMetadataBroadcast(first);

    std::mutex roomLock;
    std::promise<void> sending;
    std::once_flag once;
    delegate->beforeDescription = [&] {
        std::call_once(once, [&] { sending.set_value(); });
        std::lock_guard lock(roomLock);
    };
    std::unique_lock room(roomLock);
    std::thread repeat([&] { manager.BroadcastStreamsMetadata(); });
    const bool repeatSending = sending.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    auto described = std::async(std::launch::async, [&] { manager.StartSourceMetadataBroadcast(second); });
    const bool describedWhileRoomLocked = described.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    room.unlock();
    repeat.join();
    described.wait();
    delegate->beforeDescription = nullptr;
    ASSERT_TRUE(repeatSending) << "the repeat sent nothing";
    EXPECT_TRUE(describedWhileRoomLocked) << "the new stream's description waited for the repeat";
    manager.EndCapture(first, true);
    manager.EndCapture(second, true);
}

TEST_F(OutgoingStreams, StartAddsPreviewsAndAMeterEndRemovesThemAndTellsTheDelegate)
{
    UseGeneratedCaptures();
    const std::string id = "0a0a0a0a-0000-4000-8000-00000000000a|me";
    ASSERT_TRUE(manager.StartCapture(id, TypedSettings(StreamType::Participant), false));
    const auto capture = manager.GetCapture(id);
    ASSERT_TRUE(capture);
    EXPECT_EQ(manager.GetStreamSettings(id), capture->GetStreamSettings());
    capture->SetAudioPlaybackEnabled(true); // the local monitor, which the sample preview hears
    EXPECT_TRUE(WaitFor([&] { return delegate->LastFrame() && delegate->sampleBlocks > 0 && delegate->levelReports > 0; }))
        << (delegate->LastFrame() != nullptr) << " " << delegate->sampleBlocks << " " << delegate->levelReports;

    // A second start of a running camera keeps its capture and adds no second set of previews.
    ASSERT_TRUE(manager.StartCapture(id, false));
    EXPECT_EQ(manager.GetCapture(id), capture);

    const auto subscriber = manager.SubscribeToAudioMeter(id, [](const std::vector<double>&, double, double) {});
    EXPECT_EQ(subscriber.size(), 36u);
    EXPECT_EQ(subscriber[8], '-');
    EXPECT_TRUE(manager.SubscribeToAudioMeter("no-record", [](const std::vector<double>&, double, double) {}).empty());

    manager.EndCapture(id, true);
    EXPECT_FALSE(manager.GetStream(id));
    const auto events = Events();
    const std::vector<std::string> expectedTail = {"OnStreamStopped:" + id, "RemoveStream:" + id};
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()), expectedTail);

    // Nothing reaches the delegate from the ended capture any more.
    const auto frames = delegate->LastFrame();
    const int blocks = delegate->sampleBlocks;
    QTest::qWait(100);
    EXPECT_EQ(delegate->LastFrame(), frames);
    EXPECT_EQ(delegate->sampleBlocks, blocks);
}

TEST_F(OutgoingStreams, ASettingsOnlyRecordOutlivesItsEndAndNobodyIsTold)
{
    manager.ApplyStreamSettings("settings-only", TypedSettings(StreamType::Screenshare));
    manager.EndCapture("settings-only", true);
    manager.EndCapture("no-record", true);
    ASSERT_TRUE(manager.GetStream("settings-only"));
    EXPECT_TRUE(manager.GetStreamSettings("settings-only"));
    EXPECT_EQ(manager.GetStreamsWithTypes({StreamType::Screenshare}).size(), 1u);
    EXPECT_TRUE(Events().empty());
}

TEST_F(OutgoingStreams, TheDelegateMayCallBackWhileCapturesAreLookedAt)
{
    UseGeneratedCaptures();
    ASSERT_TRUE(manager.StartCapture("0a0a0a0a-0000-4000-8000-00000000000a|me", TypedSettings(StreamType::Participant), false));
    // Finishing at all is the point: the delegate's answer calls the manager again.
    EXPECT_TRUE(manager.IsStreamTypeBeingCaptured(StreamType::Participant, DAMIntegrationType::Box));
    EXPECT_FALSE(manager.IsStreamTypeBeingCaptured(StreamType::Screenshare, DAMIntegrationType::Box));
}

TEST_F(OutgoingStreams, AnnouncedStreamsAndPlaceholders)
{
    UseGeneratedCaptures();
    const std::string camera = "0a0a0a0a-0000-4000-8000-00000000000a|me";
    ASSERT_TRUE(manager.StartCapture(camera, TypedSettings(StreamType::Participant), false));
    manager.AddOutgoingStream(camera);
    manager.AddOutgoingStream("dummy|0b0b0b0b-0000-4000-8000-00000000000b|me");
    manager.AddOutgoingStream("screenshare|0c0c0c0c-0000-4000-8000-00000000000c|me");
    const auto events = Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "AddOutgoingStream:" + camera), 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("AddDummyStream:", 0) == 0; }),
              1);
    EXPECT_EQ(events.size(), 2u);

    LogTail log;
    delegate->ownerName.clear();
    manager.AddOutgoingStream(camera);
    EXPECT_TRUE(log.Contains("No display name found for " + camera));
}

// The announcements go to the room later, from its thread's queue; a room let go before then goes at
// once and its calls with it. A call holding the room kept it to the application's end, where deleting the
// call ran the room's teardown inside Qt's locked event queue and hung the program on the way out.
TEST_F(OutgoingStreams, AnAnnouncementWaitingInTheQueueDoesNotKeepTheRoom)
{
    UseGeneratedCaptures();
    const std::string camera = "0d0d0d0d-0000-4000-8000-00000000000d|me";
    ASSERT_TRUE(manager.StartCapture(camera, TypedSettings(StreamType::Participant), false));
    manager.AddOutgoingStream(camera);
    manager.AddOutgoingStream("dummy|0e0e0e0e-0000-4000-8000-00000000000e|me");
    const std::weak_ptr<PreviewDelegate> room = delegate;
    delegate.reset();
    EXPECT_TRUE(room.expired()) << "a queued announcement holds the room";
    QCoreApplication::processEvents();
}

// The room's mix as the speaker pulls it: silence, so only the local monitors sound.
class SilentRoomMix : public RTC::AudioTransport {
public:
    int32_t RecordedDataIsAvailable(const void*, size_t, size_t, size_t, uint32_t, uint32_t, int32_t, uint32_t, bool,
                                    uint32_t&) override
    {
        return 0;
    }
    int32_t NeedMorePlayData(size_t, size_t, size_t, uint32_t, void*, size_t&, int64_t*, int64_t*) override { return 0; }
    void PullRenderData(int, int, size_t channels, size_t frames, void* data, int64_t*, int64_t*) override
    {
        std::fill_n(static_cast<int16_t*>(data), channels * frames, int16_t(0));
    }
};

// Every local stream but the camera is also played on the user's speaker while its capture's playback
// is on, through the playback mixer, until it ends.
TEST_F(OutgoingStreams, StreamsOtherThanTheCameraAreHeardLocallyUntilTheyEnd)
{
    namespace Pulse = PulseAudio;
    const std::string camera = "0a0a0a0a-0000-4000-8000-00000000000a|me";
    const std::string file = "File|0e0e0e0e-0000-4000-8000-00000000000e|me";
    manager.SetCaptureFactory(GeneratedCapture::Factory(64, 48, [&](const std::string& id) { return id == file ? 660.0 : 440.0; }));
    const auto playback = Stream::AudioPlaybackDeviceManager::Instance();
    SilentRoomMix room;
    struct PlaybackEnd {
        ~PlaybackEnd() { Stream::AudioPlaybackDeviceManager::Instance()->Deinit(); }
    } end; // before the mix it pulls goes away, whatever the test's outcome
    ASSERT_TRUE(playback->Init());
    ASSERT_EQ(playback->AudioDeviceModule()->RegisterAudioCallback(&room), 0);
    ASSERT_TRUE(playback->SelectDevice({1, false}, true));
    const auto sources = [&] { return playback->AudioDeviceModule()->Buffer()->SourceCount(); };
    const std::string speaker = std::string(Pulse::kNullSink) + ".monitor";

    ASSERT_TRUE(manager.StartCapture(camera, TypedSettings(StreamType::Participant), false));
    ASSERT_TRUE(manager.StartCapture(file, TypedSettings(StreamType::File), false));
    for (const auto& id : {camera, file}) {
        manager.GetCapture(id)->SetAudioPlaybackEnabled(true);
        manager.AddOutgoingStream(id);
    }
    EXPECT_FALSE(manager.GetStream(camera)->audioPlaybackSink) << "the camera is not monitored";
    ASSERT_TRUE(manager.GetStream(file)->audioPlaybackSink);
    EXPECT_EQ(sources(), 1u);
    // Announcing it again adds no second monitor.
    const auto monitor = manager.GetStream(file)->audioPlaybackSink;
    manager.AddOutgoingStream(file);
    EXPECT_EQ(manager.GetStream(file)->audioPlaybackSink, monitor);
    EXPECT_EQ(sources(), 1u);

    struct Step {
        const char* what;
        std::function<void()> change;
        double tone; // 0: silence
    };
    const std::vector<Step> steps = {
        {"published", [] {}, 660.0},
        {"its playback off", [&] { manager.GetCapture(file)->SetAudioPlaybackEnabled(false); }, 0},
        {"its playback on", [&] { manager.GetCapture(file)->SetAudioPlaybackEnabled(true); }, 660.0},
        {"ended", [&] { manager.EndCapture(file, true); }, 0},
    };
    for (const auto& step : steps) {
        step.change();
        if (step.tone == 0) {
            EXPECT_TRUE(Pulse::FallsSilent(speaker)) << step.what;
            continue;
        }
        const auto recording = Pulse::RecordSound(speaker);
        ASSERT_FALSE(recording.empty()) << step.what;
        EXPECT_NEAR(Pulse::ChannelFrequency(recording, 2, 0, 48000), step.tone, 10.0) << step.what;
    }
    EXPECT_EQ(sources(), 0u) << "the ended stream's monitor left the mixer";
}

// An HTTP server on loopback that holds its one request until told, then serves a file.
class HeldHttpServer {
public:
    explicit HeldHttpServer(std::string path) : path_(std::move(path))
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        listen(listener_, 1);
        thread_ = std::thread([this] { Serve(); });
    }
    ~HeldHttpServer()
    {
        Release();
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/held.ts"; }
    bool Requested() const { return requested_; }
    void Release()
    {
        if (!released_.exchange(true))
            release_.set_value();
    }

private:
    void Serve()
    {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        char request[2048];
        [[maybe_unused]] const auto read = recv(client, request, sizeof(request), 0);
        requested_ = true;
        release_.get_future().wait();
        std::ifstream file(path_, std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body;
        for (size_t sent = 0; sent < reply.size();) {
            const auto n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        close(client);
    }

    std::string path_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> requested_ {false};
    std::atomic<bool> released_ {false};
    std::promise<void> release_;
};

TEST_F(OutgoingStreams, AURLStreamEndedWhileItOpensIsShutDownWhenTheOpenFinishes)
{
    VideoFrameTransformer::CreateThreadPool();
    const std::string clip = MediaClipPath("loop.ts");
    ASSERT_FALSE(clip.empty());
    HeldHttpServer server(clip);
    DebugLog log;
    FileStreamSettings settings;
    settings.parameters.locationKind = 1;
    settings.parameters.location = FileLocation {server.Url(), {}};
    settings.parameters.displayName = "held";
    const std::string id = "url|0d0d0d0d-0000-4000-8000-00000000000d|me";
    // Returns at once: the open runs on a worker.
    ASSERT_TRUE(manager.StartCapture(id, settings, false));
    const auto capture = std::dynamic_pointer_cast<Stream::VideoFileCapture>(manager.GetCapture(id));
    ASSERT_TRUE(capture);
    ASSERT_TRUE(WaitFor([&] { return server.Requested(); }));
    manager.EndCapture(id, true);
    EXPECT_FALSE(manager.GetStream(id));

    // The open completes only now, after the stream ended: the capture must not go on by itself.
    server.Release();
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Stream " + id + " ended while it opened: shutting it down"); }, 15000));
    EXPECT_TRUE(WaitFor([&] { return !capture->IsCapturing(); }, 5000));
}

} // namespace
} // namespace Halvoren::Test
