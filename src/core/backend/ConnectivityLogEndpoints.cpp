// The participants' connectivity-record endpoints of the backend service.
#include "backend/ConnectivityLogEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

using Endpoints::kSync;

namespace {

QString Text(const std::string& value)
{
    return QString::fromStdString(value);
}

// The record as it is posted: every key always present, none null.
QByteArray RecordBody(const ConnectivityStatsEntity& stats)
{
    // Both CPU usage values are text and go out as JSON strings, whereas bit rates, jitter and rtt
    // are passed on in their own types. A text that was never filled in is sent as "", so its key
    // does not disappear.
    const QJsonObject record{
        {"createdAt", Text(stats.createdAt)},
        {"id", Text(stats.id)},
        {"streamId", Text(stats.streamId)},
        {"uploadBitRate", stats.uploadBitRate},
        {"downloadBitRate", stats.downloadBitRate},
        {"jitter", stats.jitter},
        {"rtt", stats.rtt},
        {"connectionType", Text(stats.connectionType)},
        {"platform", Text(stats.platform)},
        {"operatingSystem", Text(stats.operatingSystem)},
        {"platformVersion", Text(stats.platformVersion)},
        {"cpuType", Text(stats.cpuType)},
        {"cpuAppUsage", Text(stats.cpuAppUsage)},
        {"cpuSystemUsage", Text(stats.cpuSystemUsage)},
    };
    return Endpoints::Body(record);
}

} // namespace

// The path names only the room; the stream the record belongs to is known from "streamId" in the
// body.
QFuture<void> ConnectivityLogEndpoints::SendParticipantConnectivityLog(const std::string& roomId,
                                                                const ConnectivityStatsEntity& stats)
{
    return httpClient_->Post(GetAdminApiUrl("connectivity_logs/" + EscapePathSegment(roomId)), {}, RecordBody(stats))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<std::optional<ConnectivityStatsEntity>> ConnectivityLogEndpoints::GetParticipantConnectivityLog(
    const std::string& roomId, const std::string& streamId)
{
    // Reading uses another address than posting and names room and stream in the path. Each ID is
    // escaped by itself and the slashes are added outside: room "r1" and stream "s/2" give
    // "connectivity_logs/stream/r1/s%2F2/stats".
    return httpClient_
        ->Get(GetAdminApiUrl("connectivity_logs/stream/" + EscapePathSegment(roomId) + "/" +
                             EscapePathSegment(streamId) + "/stats"),
              {}, {})
        .then(kSync, ParseOptional<ConnectivityStatsEntity>);
}

} // namespace Halvoren::Backend
