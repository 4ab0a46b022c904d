#include "room/ConnectivityStatsClient.h"

#include <algorithm>
#include <cmath>

#include <date/date.h>

#include <QString>
#include <QTimerEvent>

#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "backend/FailureHandlers.h"
#include "log/Logger.h"
#include "room/VideoRoom.h"

namespace Halvoren::Backend {

namespace {

constexpr const char* kCategory = "ConnectivityStats";
constexpr int kPostingIntervalMs = 5000;
constexpr double kBitsToBytes = 0.125;
constexpr double kBytesToBits = 8.0;

std::string PrimaryStreamId()
{
    return VideoRoom::Instance()->GetPrimaryOutgoingStreamID();
}

// A fetched rate back to bits per second; a negative or unreadable one is "not measured".
double RateFromRecord(double bytesPerSecond)
{
    return bytesPerSecond >= 0 ? bytesPerSecond * kBytesToBits : -1.0;
}

} // namespace

ConnectivityStatsClient::ConnectivityStatsClient(const std::string& roomId, const std::string& userId, Clock clock)
    : roomId_(roomId), userId_(userId), clock_(std::move(clock))
{
    static const int registered = qRegisterMetaType<ConnectivityStatsEntity>() + qRegisterMetaType<std::string>();
    (void)registered;
    timerId_ = startTimer(kPostingIntervalMs, Qt::CoarseTimer);
}

ConnectivityStatsClient::~ConnectivityStatsClient()
{
    killTimer(timerId_);
    timerId_ = -1;
}

void ConnectivityStatsClient::SetLocalStats(const ConnectivityStatsEntity& stats)
{
    {
        std::lock_guard lock(sampleMutex_);
        if (stats == localStats_)
            return;
        localStats_ = stats;
    }
    // Shown at once under the local primary stream, without asking the service.
    Q_EMIT ParticipantStatsReceived(PrimaryStreamId(), stats);
}

ConnectivityStatsEntity ConnectivityStatsClient::GetLocalStats() const
{
    std::lock_guard lock(sampleMutex_);
    return localStats_;
}

void ConnectivityStatsClient::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId_)
        return;
    SendLocalStats(GetLocalStats());
}

std::string ConnectivityStatsClient::FormatCreationTime(std::chrono::system_clock::time_point time)
{
    return date::format("%F %T %Z", std::chrono::time_point_cast<std::chrono::microseconds>(time));
}

void ConnectivityStatsClient::SendLocalStats(const ConnectivityStatsEntity& stats)
{
    ConnectivityStatsEntity record = stats;
    record.createdAt = FormatCreationTime(clock_());
    record.id = userId_;
    record.streamId = PrimaryStreamId();
    // Also the -1 of a rate not measured yet: the service knows -0.125 as that mark.
    record.uploadBitRate = stats.uploadBitRate * kBitsToBytes;
    record.downloadBitRate = stats.downloadBitRate * kBitsToBytes;
    OnFailure<Exception>(BackendAPIService::Instance()->SendParticipantConnectivityLog(roomId_, record),
                         [](const Exception& error) {
                             LOG(error.Unanswered() ? Logger::Debug : Logger::Error, kCategory, "Error sending participant connectivity stats: code=%i, %s",
                                 error.GetHttpStatusCode(), error.GetDescription().c_str());
                         });
}

void ConnectivityStatsClient::ReceiveParticipantsStats(const std::string& streamId)
{
    auto published = BackendAPIService::Instance()
                         ->GetParticipantConnectivityLog(roomId_, streamId)
                         .then(QtFuture::Launch::Sync, [raw = this, weak = weak_from_this(), streamId](
                                                           const std::optional<ConnectivityStatsEntity>& record) {
                             if (!record || weak.expired())
                                 return;
                             ConnectivityStatsEntity stats;
                             stats.uploadBitRate = RateFromRecord(record->uploadBitRate);
                             stats.downloadBitRate = RateFromRecord(record->downloadBitRate);
                             stats.jitter = std::max(record->jitter, -1);
                             stats.rtt = std::max(record->rtt, -1);
                             stats.connectionType = record->connectionType;
                             stats.platform = record->platform.empty() ? GetPlatformFromSystem(record->operatingSystem)
                                                                       : record->platform;
                             stats.operatingSystem = record->operatingSystem;
                             stats.platformVersion = record->platformVersion;
                             stats.cpuType = record->cpuType;
                             stats.cpuAppUsage = record->cpuAppUsage;
                             stats.cpuSystemUsage = record->cpuSystemUsage;
                             // Under the stream asked for, whichever the record names.
                             Q_EMIT raw->ParticipantStatsReceived(streamId, stats);
                         });
    OnFailure<Exception>(std::move(published), [](const Exception& error) {
        LOG(error.Unanswered() ? Logger::Debug : Logger::Error, kCategory, "Error getting participant connectivity stats: code=%i, %s",
            error.GetHttpStatusCode(), error.GetDescription().c_str());
    });
}

std::string ConnectivityStatsClient::GetPlatformFromSystem(const std::string& operatingSystem)
{
    const QString name = QString::fromStdString(operatingSystem).toLower();
    if (name == QLatin1String("windows") || name == QLatin1String("apple") || name == QLatin1String("linux"))
        return "Desktop";
    if (name == QLatin1String("tvos"))
        return "Apple TV";
    if (name == QLatin1String("ios"))
        return "iOS";
    if (name == QLatin1String("visionos"))
        return "visionOS";
    return "Unknown";
}

} // namespace Halvoren::Backend
