// The cloud-recording endpoints of the backend service.
#include "backend/BackendAPIService.h"
#include "backend/Endpoints.h"
#include "backend/RecordingSettingsEntity.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

using Endpoints::Body;
using Endpoints::kSync;
using Endpoints::NoBody;

namespace {

std::string RecordingsPath(const std::string& roomId)
{
    return "rooms/" + BackendAPIService::EscapePathSegment(roomId) + "/recordings/";
}

} // namespace

QFuture<void> BackendAPIService::StartRecording(const std::string& roomId, const std::string& recordingId,
                                                const RecordingSettingsEntity& settings)
{
    QJsonObject body = settings.ToJson();
    body.insert("recordingId", QString::fromStdString(recordingId));
    return httpClient_
        ->Post(GetAdminApiUrl(RecordingsPath(roomId) + "start"), {}, Body(body))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<void> BackendAPIService::StopRecording(const std::string& roomId)
{
    return httpClient_->Post(GetAdminApiUrl(RecordingsPath(roomId) + "stop"), {}, NoBody())
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<RecordingEntity> BackendAPIService::GetInProgressRecording(const std::string& roomId)
{
    return httpClient_->Get(GetAdminApiUrl(RecordingsPath(roomId) + "inProgress"), {}, {}).then(kSync, Parse<RecordingEntity>);
}

QFuture<RecordingEntity> BackendAPIService::GetRecording(const std::string& roomId, const std::string& recordingId)
{
    return httpClient_->Get(GetAdminApiUrl(RecordingsPath(roomId) + EscapePathSegment(recordingId)), {}, {})
        .then(kSync, Parse<RecordingEntity>);
}

} // namespace Halvoren::Backend
