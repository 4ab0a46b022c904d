// The room on a local Janus over 100 joins and leaves: the newcomer's join in stages from opening its
// socket (signalling done at the publish answer, ICE connected, DTLS done, first media sent, the join
// reported to the room's delegate), the time to its first decoded remote frame, and the process's
// resident memory after every leave; then the CPU that receiving one 720p30 stream costs in a room of
// ten publishers (who run in a second copy of this program). Janus never offers loopback candidates,
// so the program runs itself inside a network namespace of its own (tests/support/netns-run.sh). Run
// it with MALLOC_ARENA_MAX=2 (see ResidentMemory.h).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "InTestNamespace.h"
#include "core/room/FakeRoomDelegate.h"
#include "rtc/base/RefCountedObject.h"
#include "support/GeneratedCapture.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "backend/model/StatsWatermarkEntities.h"
#include "log/Logger.h"
#include "ResidentMemory.h"
#include "platform/DataLocation.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/RTCHandler.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/pc/RTCStatsReport.h"
#include "support/JanusServer.h"

namespace {

using namespace Halvoren;
using Clock = std::chrono::steady_clock;

void RunEventsFor(std::chrono::milliseconds period)
{
    QEventLoop loop;
    QTimer::singleShot(period, &loop, &QEventLoop::quit);
    loop.exec();
}

using Participant = Test::PublishingDelegate;
using Test::WaitFor;

struct Client {
    std::shared_ptr<Participant> delegate;
    std::shared_ptr<VideoRoomConnection> connection;
};

// A client ready to connect; Connect opens its signalling socket.
Client Prepare(const std::string& url, const std::string& room, const std::string& user, bool publish,
               bool subscribe = true)
{
    Client client;
    client.delegate = std::make_shared<Participant>(room, user, "5a1c0e7e-1d2b-4c3d-9e4f-" + user + "|" + user);
    ServerConnectionParameters serverParameters;
    serverParameters.signalingUrl = url;
    serverParameters.serverKind = 3;
    GenericJanusVideoRoomParameters parameters;
    parameters.roomId = room;
    SubscriptionOptions options;
    options.subscribe = subscribe;
    client.connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), client.delegate,
                                                              serverParameters, parameters, publish, options);
    client.connection->Init();
    return client;
}

Client Join(const std::string& url, const std::string& room, const std::string& user, bool publish,
            bool subscribe = true)
{
    Client client = Prepare(url, room, user, publish, subscribe);
    client.connection->Connect();
    return client;
}

void Leave(Client& client)
{
    client.connection->Disconnect();
    client.connection->Terminate();
    client.connection.reset();
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

// Every sample, in order, so that a spread the median hides can be seen.
void PrintSamples(const char* name, const std::vector<double>& samples)
{
    std::fprintf(stderr, "%s:", name);
    for (const double sample : samples)
        std::fprintf(stderr, " %.0f", sample);
    std::fprintf(stderr, "\n");
}

// The IDs under which a subscriber receives the room's other publishers, once it knows all of them. A
// generic Janus room names each remote stream by its publisher's participant ID, which only the
// subscriber learns.
std::vector<std::string> RemoteStreams(const Participant& subscriber, size_t publishers)
{
    if (!WaitFor([&] { return subscriber.LastParticipantList().size() == publishers; }, 20000))
        return {};
    return subscriber.LastParticipantList();
}

// Notes when a remote video track's frames come, from the first one on.
class FrameClock : public RTC::VideoSinkInterface<RTC::VideoFrame> {
public:
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        std::lock_guard lock(mutex);
        if (frames++ == 0)
            first = Clock::now();
        width = frame.width();
        height = frame.height();
    }
    int Frames() const
    {
        std::lock_guard lock(mutex);
        return frames;
    }
    std::optional<Clock::time_point> First() const
    {
        std::lock_guard lock(mutex);
        return frames > 0 ? std::optional(first) : std::nullopt;
    }
    std::pair<int, int> Size() const
    {
        std::lock_guard lock(mutex);
        return {width, height};
    }

private:
    mutable std::mutex mutex;
    int frames = 0;
    Clock::time_point first;
    int width = 0;
    int height = 0;
};

// The room's media side: watches every remote stream's video from the moment the stream is handed
// over, as a user interface would, so that no early frame goes unseen.
class RoomMedia : public Test::FakeRoomDelegate {
public:
    RoomMedia() : FakeRoomDelegate("", "", "") {}
    ~RoomMedia() override { StopWatching(); }

    void OnIncomingStreamAdded(const std::string& streamId) override
    {
        FakeRoomDelegate::OnIncomingStreamAdded(streamId);
        auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(streamId);
        if (!stream || stream->GetVideoTracks().empty())
            return;
        std::lock_guard lock(mutex);
        Watched& watched = streams[streamId];
        if (watched.track)
            watched.track->RemoveSink(watched.clock.get());
        watched.track = stream->GetVideoTracks().front();
        watched.clock = std::make_shared<FrameClock>();
        watched.track->AddOrUpdateSink(watched.clock.get(), RTC::VideoSinkWants());
    }

    // The clock of a remote stream's video, once the stream arrived; null if it did not in time.
    std::shared_ptr<const FrameClock> ClockOf(const std::string& streamId)
    {
        std::shared_ptr<const FrameClock> clock;
        WaitFor(
            [&] {
                std::lock_guard lock(mutex);
                if (auto it = streams.find(streamId); it != streams.end())
                    clock = it->second.clock;
                return clock != nullptr;
            },
            20000);
        return clock;
    }

    // Whether some client of this process sent media in the last statistics period.
    bool Uploading() const { return uploadBitRate > 0; }
    void ForgetUpload() { uploadBitRate = 0; }
    void OnConnectivityStatsUpdate(const Backend::ConnectivityStatsEntity& stats) override
    {
        uploadBitRate = stats.uploadBitRate;
    }

    void StopWatching()
    {
        std::lock_guard lock(mutex);
        for (auto& [id, watched] : streams)
            watched.track->RemoveSink(watched.clock.get());
        streams.clear();
    }

private:
    struct Watched {
        RTC::scoped_refptr<RTC::VideoTrackInterface> track;
        std::shared_ptr<FrameClock> clock;
    };
    std::mutex mutex;
    std::map<std::string, Watched> streams;
    std::atomic<double> uploadBitRate {0};
};

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Whether a statistics report counts a sent RTP packet; asks again each time the previous report came.
class SentMediaProbe : public RTC::RTCStatsCollectorCallback {
public:
    bool Sent(RTC::PeerConnectionInterface& connection)
    {
        if (!asked_.exchange(true))
            connection.GetStats(this);
        return sent_;
    }
    void OnStatsDelivered(const RTC::scoped_refptr<const RTC::RTCStatsReport>& report) override
    {
        for (const auto* outbound : report->GetStatsOfType<RTC::RTCOutboundRtpStreamStats>())
            if (outbound->packets_sent.value_or(0) > 0)
                sent_ = true;
        asked_ = false;
    }

private:
    std::atomic<bool> asked_ {false};
    std::atomic<bool> sent_ {false};
};

// The stages of a newcomer's publishing connection, in milliseconds from opening its socket: the
// publish answer applied (signalling done); ICE connected; the connection connected, which webrtcbin
// reports once every DTLS transport is; and the first statistics report that counts a sent RTP packet
// (webrtcbin holds media back until DTLS is done). Each state stays once reached, so polling them in
// turn, about every millisecond, misses none.
struct PublishStages {
    double signallingDone = 0;
    double iceConnected = 0;
    double dtlsDone = 0;
    double firstMediaSent = 0;
};

std::optional<PublishStages> WatchPublishing(const Client& client, Clock::time_point start)
{
    using RTC::PeerConnectionInterface;
    auto* handler = client.connection->GetRTCHandler();
    std::shared_ptr<RTCHandler::PeerConnectionResources> record;
    if (!handler || !WaitFor(
            [&] {
                record = handler->GetPeerConnection(client.delegate->GetPrimaryOutgoingStreamID());
                return record && record->peerConnection;
            },
            15000))
        return std::nullopt;
    auto& connection = *record->peerConnection;
    const auto reached = [&](auto predicate, double* at) {
        if (!WaitFor(predicate, 15000))
            return false;
        *at = Milliseconds(Clock::now() - start);
        return true;
    };
    PublishStages stages;
    auto probe = RTC::make_ref_counted<SentMediaProbe>();
    const bool all = reached([&] { return connection.remote_description() != nullptr; }, &stages.signallingDone)
        && reached(
            [&] {
                const auto ice = connection.ice_connection_state();
                return ice == PeerConnectionInterface::kIceConnectionConnected
                    || ice == PeerConnectionInterface::kIceConnectionCompleted;
            },
            &stages.iceConnected)
        && reached([&] { return connection.peer_connection_state() == PeerConnectionInterface::PeerConnectionState::kConnected; },
                   &stages.dtlsDone)
        && reached([&] { return probe->Sent(connection); }, &stages.firstMediaSent);
    // A statistics request still out holds the probe itself.
    return all ? std::optional(stages) : std::nullopt;
}

// A series of samples in milliseconds: printed whole, so that a spread the median hides can be seen,
// and reported as median and maximum.
struct Series {
    explicit Series(const char* name) : name(name) {}
    const char* name;
    std::vector<double> samples;

    void Report(benchmark::State& state) const
    {
        PrintSamples((std::string(name) + " ms").c_str(), samples);
        state.counters[std::string(name) + "_median_ms"] = Median(samples);
        state.counters[std::string(name) + "_max_ms"] =
            samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
    }
};

void JoinAndFirstRemoteFrame(benchmark::State& state)
{
    const int joins = int(state.range(0));
    Test::JanusServer server;
    if (!server.Start()) {
        state.SkipWithError("Janus did not start");
        return;
    }
    auto media = std::make_shared<RoomMedia>();
    Test::RoomMediaServices services;
    VideoRoom::Instance()->Init(media);
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(Test::GeneratedCapture::Factory(640, 360));
    Series signalling {"signalling_done"}, ice {"ice_connected"}, dtls {"dtls_done"}, sent {"first_media_sent"},
        joined {"join_reported"}, firstFrames {"first_remote_frame"};
    Bench::ResidentMemoryCurve memory(5);
    for (auto _ : state) {
        for (int run = 0; run < joins; ++run) {
            const std::string room = std::to_string(5100 + run);
            // Someone already publishes in the room; the newcomer joins, publishes and receives.
            Client host = Join(server.Url(), room, "host" + std::to_string(run), true);
            // The host counts as a publisher once its media flows; only then is it subscribed to.
            if (!WaitFor([&] { return host.delegate->Count("RoomConnectionComplete") == 1; }, 15000) ||
                !WaitFor([&] { return media->Uploading(); }, 15000)) {
                state.SkipWithError("host did not join");
                return;
            }
            Client guest = Prepare(server.Url(), room, "guest" + std::to_string(run), true);
            const auto start = Clock::now();
            guest.connection->Connect();
            const auto stages = WatchPublishing(guest, start);
            if (!stages) {
                state.SkipWithError("the newcomer's media did not start");
                return;
            }
            signalling.samples.push_back(stages->signallingDone);
            ice.samples.push_back(stages->iceConnected);
            dtls.samples.push_back(stages->dtlsDone);
            sent.samples.push_back(stages->firstMediaSent);
            // The room reports the join once the publish answer is in and the connection is up.
            if (!WaitFor([&] { return guest.delegate->Count("RoomConnectionComplete") == 1; }, 15000)) {
                state.SkipWithError("join did not complete");
                return;
            }
            joined.samples.push_back(Milliseconds(Clock::now() - start));
            const auto remote = RemoteStreams(*guest.delegate, 1);
            const auto clock = remote.empty() ? nullptr : media->ClockOf(remote.front());
            if (!clock || !WaitFor([&] { return clock->First().has_value(); }, 15000)) {
                state.SkipWithError("no remote frame");
                return;
            }
            firstFrames.samples.push_back(Milliseconds(*clock->First() - start));
            media->StopWatching();
            Leave(guest);
            Leave(host);
            media->ForgetUpload();
            // Deferred deletions and queued events of the leave, as the application's loop would run them.
            RunEventsFor(std::chrono::milliseconds(50));
            memory.Sample();
        }
    }
    for (const Series* series : {&signalling, &ice, &dtls, &sent, &joined, &firstFrames})
        series->Report(state);
    memory.Report(state, "joins and leaves");
    VideoRoom::Instance()->Terminate();
}
BENCHMARK(JoinAndFirstRemoteFrame)->ArgName("joins")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU over a period, as a share of one core.
double CpuShare(std::chrono::seconds period)
{
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    RunEventsFor(period);
    return (ProcessCpuSeconds() - cpuStart) / std::chrono::duration<double>(Clock::now() - start).count();
}

int TotalFrames(const std::vector<std::shared_ptr<const FrameClock>>& clocks)
{
    int sum = 0;
    for (const auto& clock : clocks)
        sum += clock->Frames();
    return sum;
}

constexpr const char* kPublishersFlag = "--publishers-only";
constexpr int kPublishers = 10;

// This program again, as the room's ten 720p30 publishers: they encode in a process of their own, so
// that this one's CPU time is the receiver's alone. Says "ready" once all of them are in the room, and
// leaves when its input closes.
class PublisherProcess {
public:
    bool Start(const std::string& url, const std::string& room)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
                      {kPublishersFlag, QString::fromStdString(url), QString::fromStdString(room)});
        if (!process.waitForStarted(10000))
            return false;
        bool ready = false;
        WaitFor(
            [&] {
                ready = ready || process.readAll().contains("ready");
                return ready || process.state() == QProcess::NotRunning;
            },
            60000);
        return ready;
    }
    ~PublisherProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.closeWriteChannel();
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private:
    QProcess process;
};

int RunPublishers(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    QCoreApplication app(argc, argv);
    auto media = std::make_shared<Test::FakeRoomDelegate>("", "", "");
    Test::RoomMediaServices services;
    VideoRoom::Instance()->Init(media);
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(Test::GeneratedCapture::Factory(1280, 720));
    std::vector<Client> publishers;
    for (int i = 0; i < kPublishers; ++i) {
        // Publishers do not subscribe to each other: only the receiver decodes.
        publishers.push_back(Join(argv[2], argv[3], "pub" + std::to_string(i), true, false));
        if (!WaitFor([&] { return publishers.back().delegate->Count("RoomConnectionComplete") == 1; }, 20000)) {
            std::fprintf(stderr, "publisher %d did not join\n", i);
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    app.exec();
    for (auto& publisher : publishers)
        Leave(publisher);
    VideoRoom::Instance()->Terminate();
    return 0;
}

// Ten 720p30 publishers in another process; this one receives all ten. The CPU this process spends
// beyond its idle share, divided by the streams, is the cost of one received stream; scaled to 30
// received frames per second, it does not depend on how fast the publishers manage to encode.
void TenPublishersReceiveCost(benchmark::State& state)
{
    constexpr auto kPeriod = std::chrono::seconds(5);
    Test::JanusServer server;
    if (!server.Start()) {
        state.SkipWithError("Janus did not start");
        return;
    }
    auto media = std::make_shared<RoomMedia>();
    Test::RoomMediaServices services;
    VideoRoom::Instance()->Init(media);
    for (auto _ : state) {
        PublisherProcess publishing;
        if (!publishing.Start(server.Url(), "5200")) {
            state.SkipWithError("the publishers did not join");
            return;
        }
        const double idle = CpuShare(kPeriod);
        Client receiver = Join(server.Url(), "5200", "viewer", false);
        std::vector<std::shared_ptr<const FrameClock>> clocks;
        for (const auto& streamId : RemoteStreams(*receiver.delegate, kPublishers))
            if (auto clock = media->ClockOf(streamId))
                clocks.push_back(std::move(clock));
        if (clocks.size() != kPublishers) {
            state.SkipWithError("a stream was not received");
            return;
        }
        RunEventsFor(std::chrono::seconds(3));
        const int framesBefore = TotalFrames(clocks);
        const double receiving = CpuShare(kPeriod);
        const double fps = (TotalFrames(clocks) - framesBefore) / double(kPeriod.count()) / kPublishers;
        const double perStream = (receiving - idle) * 100 / kPublishers;
        state.counters["idle_cpu_percent"] = idle * 100;
        state.counters["receiving_cpu_percent"] = receiving * 100;
        state.counters["cpu_percent_per_received_stream"] = perStream;
        state.counters["received_fps_per_stream"] = fps;
        state.counters["cpu_percent_per_received_stream_at_30fps"] = fps > 0 ? perStream * 30 / fps : 0;
        state.counters["received_width"] = clocks.front()->Size().first;
        state.counters["received_height"] = clocks.front()->Size().second;
        media->StopWatching();
        Leave(receiver);
    }
    VideoRoom::Instance()->Terminate();
}
BENCHMARK(TenPublishersReceiveCost)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (Halvoren::Bench::ReExecInTestNamespace(argc, argv) != 0)
        return 1;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    Halvoren::DataLocation::Get();
    Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Error);
    if (argc > 1 && std::string(argv[1]) == kPublishersFlag)
        return RunPublishers(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
