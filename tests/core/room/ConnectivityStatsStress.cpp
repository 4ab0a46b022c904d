// Built with ThreadSanitizer from the statistics client's own source only: a worker thread hands
// over local samples as the room's statistics thread does, while the main thread delivers the
// client's posting timer events, posts the stored sample and reads it. Any data race makes
// ThreadSanitizer fail the process. Qt comes uninstrumented from Debian, so no Qt thread may take
// part: the room's primary stream and the posting request are stand-ins defined here, and the log
// is only counted.
#include <QCoreApplication>
#include <QTimerEvent>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/BackendAPIService.h"
#include "log/Logger.h"
#include "room/ConnectivityStatsClient.h"
#include "room/VideoRoom.h"

static std::atomic<int> g_logLines{0};
void LOG(Halvoren::Logger::Level, const std::string&, const char*, ...)
{
    ++g_logLines;
}

namespace {

std::mutex g_postedMutex;
std::vector<Halvoren::Backend::ConnectivityStatsEntity> g_posted;

} // namespace

namespace Halvoren {

VideoRoom::VideoRoom() = default;
VideoRoom::~VideoRoom() = default;

std::shared_ptr<VideoRoom> VideoRoom::Instance()
{
    static const auto room = std::make_shared<VideoRoom>();
    return room;
}

std::string VideoRoom::GetPrimaryOutgoingStreamID()
{
    std::lock_guard lock(mutex);
    return "primary";
}

namespace Backend {

BackendAPIService::BackendAPIService() : SidecarEndpoints(static_cast<RoomEndpoints&>(*this)) {}
BackendAPIService::~BackendAPIService() = default;

std::shared_ptr<BackendAPIService> BackendAPIService::Instance()
{
    static const auto service = std::make_shared<BackendAPIService>();
    return service;
}

QFuture<void> ConnectivityLogEndpoints::SendParticipantConnectivityLog(const std::string&,
                                                                       const ConnectivityStatsEntity& stats)
{
    std::lock_guard lock(g_postedMutex);
    g_posted.push_back(stats);
    return QtFuture::makeReadyFuture();
}

QFuture<std::optional<ConnectivityStatsEntity>> ConnectivityLogEndpoints::GetParticipantConnectivityLog(
    const std::string&, const std::string&)
{
    return QtFuture::makeReadyFuture(std::optional<ConnectivityStatsEntity>());
}

} // namespace Backend
} // namespace Halvoren

using namespace Halvoren;
using namespace Halvoren::Backend;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto client = std::make_shared<ConnectivityStatsClient>("room-1", "user-1");
    std::atomic<int> published{0};
    QObject::connect(client.get(), &ConnectivityStatsClient::ParticipantStatsReceived,
                     [&](std::string stream, ConnectivityStatsEntity) { published += stream == "primary" ? 1 : 0; });

    constexpr int kSamples = 20000;
    std::atomic<bool> done{false};
    std::thread statistics([&] {
        ConnectivityStatsEntity sample;
        for (int i = 0; i < kSamples; ++i) {
            sample.uploadBitRate = i;
            sample.jitter = i % 7;
            sample.connectionType = i % 2 ? "wifi" : "ethernet";
            sample.cpuAppUsage = std::to_string(i);
            client->SetLocalStats(sample);
        }
        done = true;
    });
    int ticks = 0;
    while (!done) {
        QTimerEvent tick(client->PostingTimerId());
        QCoreApplication::sendEvent(client.get(), &tick);
        (void)client->GetLocalStats();
        ++ticks;
    }
    statistics.join();

    const bool allPublished = published == kSamples;
    const bool lastKept = client->GetLocalStats().cpuAppUsage == std::to_string(kSamples - 1);
    std::lock_guard lock(g_postedMutex);
    const bool allPosted = int(g_posted.size()) == ticks && !g_posted.empty() && g_posted.back().id == "user-1" &&
                           g_posted.back().streamId == "primary";
    std::printf("%d samples, %d posts, %d log lines\n", published.load(), ticks, g_logLines.load());
    return allPublished && lastKept && allPosted ? 0 : 1;
}
