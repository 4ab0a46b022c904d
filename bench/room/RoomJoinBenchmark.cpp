// Join time on a loopback Janus: from opening the signalling socket to the room being joined
// (median of 20 joins). Without a primary stream to publish, the join ends with the subscriptions.
#include <algorithm>
#include <chrono>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/room/FakeRoomDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "log/Logger.h"
#include "room/VideoRoomConnection.h"
#include "support/JanusServer.h"

namespace {

using namespace Halvoren;

void JoinGenericRoom(benchmark::State& state)
{
    Test::JanusServer server;
    if (!server.Start()) {
        state.SkipWithError("Janus did not start");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        for (int run = 0; run < 20; ++run) {
            auto delegate = std::make_shared<Test::FakeRoomDelegate>(std::to_string(5000 + run), "bench",
                                                                     "0f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a30|bench");
            ServerConnectionParameters serverParameters;
            serverParameters.signalingUrl = server.Url();
            serverParameters.serverKind = 3;
            GenericJanusVideoRoomParameters parameters;
            parameters.roomId = delegate->roomId;
            auto connection = std::make_shared<VideoRoomConnection>(delegate, serverParameters, parameters, false,
                                                                    SubscriptionOptions());
            connection->Init();
            const auto start = std::chrono::steady_clock::now();
            connection->Connect();
            if (!Test::WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 1; })) {
                state.SkipWithError("join did not complete");
                return;
            }
            samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            connection->Disconnect();
            connection->Terminate();
        }
    }
    std::sort(samples.begin(), samples.end());
    state.counters["join_median_ms"] = samples[samples.size() / 2];
    state.counters["join_max_ms"] = samples.back();
}
BENCHMARK(JoinGenericRoom)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Error);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
