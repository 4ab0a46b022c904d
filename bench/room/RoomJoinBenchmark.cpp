// The room on a local Janus, medians of 20 runs: the join (socket open to room joined and primary
// stream published), the time to the first decoded remote frame, and the CPU that receiving one 720p30
// stream costs in a room of ten publishers. Janus never offers loopback candidates, so the program runs
// itself inside a network namespace of its own (tests/support/netns-run.sh).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/room/FakeRoomDelegate.h"
#include "core/room/GeneratedCapture.h"
#include "core/room/RoomTestSupport.h"
#include "log/Logger.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "rtc/MediaStreamInterface.h"
#include "support/JanusServer.h"

namespace {

using namespace Halvoren;
using Clock = std::chrono::steady_clock;

class CameraSettings : public StreamSettings {
public:
    StreamIdentifier GenerateStreamID(const std::string& ownerId) const override
    {
        return StreamIdentifier(StreamType::Participant, ownerId, {});
    }
    BasicStreamSettings GetBasicSettings() const override { return BasicStreamSettings(); }
    std::string GetSourceName() const override { return "Generated"; }
    std::shared_ptr<StreamSettings> Clone() const override { return std::make_shared<CameraSettings>(*this); }
};

class Participant : public Test::FakeRoomDelegate {
public:
    using FakeRoomDelegate::FakeRoomDelegate;
    BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() override
    {
        VideoRoom::Instance()->GetOutgoingStreamManager()->ApplyStreamSettings(primaryStreamId, CameraSettings());
        return CameraSettings().GetBasicSettings();
    }
};

struct Client {
    std::shared_ptr<Participant> delegate;
    std::shared_ptr<VideoRoomConnection> connection;
};

Client Join(const Test::JanusServer& server, const std::string& room, const std::string& user, bool publish,
            bool subscribe = true)
{
    Client client;
    client.delegate = std::make_shared<Participant>(room, user, "5a1c0e7e-1d2b-4c3d-9e4f-" + user + "|" + user);
    ServerConnectionParameters serverParameters;
    serverParameters.signalingUrl = server.Url();
    serverParameters.serverKind = 3;
    GenericJanusVideoRoomParameters parameters;
    parameters.roomId = room;
    SubscriptionOptions options;
    options.subscribe = subscribe;
    client.connection = std::make_shared<VideoRoomConnection>(client.delegate, serverParameters, parameters, publish,
                                                              options);
    client.connection->Init();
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

// Attaches a counter to a remote stream once its media arrived; null when it never did.
Test::MediaCounter* Watch(Test::FakeRoomDelegate& media, const std::string& streamId, Test::MediaCounter& counter)
{
    if (!Test::WaitFor([&] { return media.Count("OnIncomingStreamAdded:" + streamId) > 0; }, 20000))
        return nullptr;
    auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(streamId);
    if (!stream || stream->GetVideoTracks().empty())
        return nullptr;
    stream->GetVideoTracks().front()->AddOrUpdateSink(&counter, RTC::VideoSinkWants());
    return &counter;
}

void JoinAndFirstRemoteFrame(benchmark::State& state)
{
    Test::JanusServer server;
    if (!server.Start()) {
        state.SkipWithError("Janus did not start");
        return;
    }
    auto media = std::make_shared<Test::FakeRoomDelegate>("", "", "");
    VideoRoom::Instance()->Init(media);
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(Test::GeneratedCapture::Factory(640, 360));
    std::vector<double> joins, firstFrames;
    for (auto _ : state) {
        for (int run = 0; run < 20; ++run) {
            const std::string room = std::to_string(5100 + run);
            // Someone already publishes in the room; the newcomer joins, publishes and receives.
            Client host = Join(server, room, "host" + std::to_string(run), true);
            if (!Test::WaitFor([&] { return host.delegate->Count("RoomConnectionComplete") == 1; }, 15000)) {
                state.SkipWithError("host did not join");
                return;
            }
            const std::string user = "guest" + std::to_string(run);
            const auto start = Clock::now();
            Client guest = Join(server, room, user, true);
            if (!Test::WaitFor([&] { return guest.delegate->Count("RoomConnectionComplete") == 1; }, 15000)) {
                state.SkipWithError("join did not complete");
                return;
            }
            joins.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            Test::MediaCounter counter;
            auto stream = VideoRoom::Instance()->GetIncomingStreamManager();
            if (!Watch(*media, host.delegate->primaryStreamId, counter) ||
                !Test::WaitFor([&] { return counter.Frames() > 0; }, 15000)) {
                state.SkipWithError("no remote frame");
                return;
            }
            firstFrames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (auto remote = stream->GetIncomingMediaStream(host.delegate->primaryStreamId))
                remote->GetVideoTracks().front()->RemoveSink(&counter);
            Leave(guest);
            Leave(host);
        }
    }
    state.counters["join_median_ms"] = Median(joins);
    state.counters["first_frame_median_ms"] = Median(firstFrames);
    VideoRoom::Instance()->Terminate();
}
BENCHMARK(JoinAndFirstRemoteFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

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
    QTest::qWait(int(std::chrono::milliseconds(period).count()));
    return (ProcessCpuSeconds() - cpuStart) / std::chrono::duration<double>(Clock::now() - start).count();
}

// Ten 720p30 publishers run in this process; the difference the receiving client makes, divided by the
// streams it receives, is the cost of one received stream.
void TenPublishersReceiveCost(benchmark::State& state)
{
    Test::JanusServer server;
    if (!server.Start()) {
        state.SkipWithError("Janus did not start");
        return;
    }
    auto media = std::make_shared<Test::FakeRoomDelegate>("", "", "");
    VideoRoom::Instance()->Init(media);
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(Test::GeneratedCapture::Factory(1280, 720));
    for (auto _ : state) {
        std::vector<Client> publishers;
        for (int i = 0; i < 10; ++i) {
            publishers.push_back(Join(server, "5200", "pub" + std::to_string(i), true, false));
            // Publishers do not subscribe to each other: the receiver alone decodes.
            if (!Test::WaitFor([&] { return publishers.back().delegate->Count("RoomConnectionComplete") == 1; }, 20000)) {
                state.SkipWithError("publisher did not join");
                return;
            }
        }
        QTest::qWait(3000);
        const double publishing = CpuShare(std::chrono::seconds(5));
        Client receiver = Join(server, "5200", "viewer", false);
        std::vector<std::unique_ptr<Test::MediaCounter>> counters;
        for (const auto& publisher : publishers) {
            counters.push_back(std::make_unique<Test::MediaCounter>());
            if (!Watch(*media, publisher.delegate->primaryStreamId, *counters.back())) {
                state.SkipWithError("a stream was not received");
                return;
            }
        }
        QTest::qWait(3000);
        const int framesBefore = [&] {
            int sum = 0;
            for (auto& counter : counters)
                sum += counter->Frames();
            return sum;
        }();
        const double receiving = CpuShare(std::chrono::seconds(5));
        int frames = -framesBefore;
        for (auto& counter : counters)
            frames += counter->Frames();
        state.counters["publishers_cpu_percent"] = publishing * 100;
        state.counters["cpu_percent_per_received_stream"] = (receiving - publishing) * 100 / 10;
        state.counters["received_fps_per_stream"] = frames / 5.0 / 10;
        for (auto& counter : counters)
            for (const auto& publisher : publishers)
                if (auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(
                        publisher.delegate->primaryStreamId))
                    stream->GetVideoTracks().front()->RemoveSink(counter.get());
        Leave(receiver);
        for (auto& publisher : publishers)
            Leave(publisher);
    }
    VideoRoom::Instance()->Terminate();
}
BENCHMARK(TenPublishersReceiveCost)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("HALVOREN_BENCH_NETNS")) {
        setenv("HALVOREN_BENCH_NETNS", "1", 1);
        setenv("HALVOREN_NETNS_VETH", "1", 1);
        std::vector<char*> arguments {const_cast<char*>(HALVOREN_NETNS_RUN)};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        execv(HALVOREN_NETNS_RUN, arguments.data());
        std::perror("netns-run.sh");
        return 1;
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Error);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
