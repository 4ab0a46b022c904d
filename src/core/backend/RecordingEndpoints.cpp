// The cloud-recording endpoints of the backend service.
#include "backend/RecordingEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/RecordingSettingsEntity.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

using Endpoints::Body;
using Endpoints::kSync;
using Endpoints::NoBody;

namespace {

// Callers append the last segment right after the trailing slash, so room "r1" and "start" give
// "rooms/r1/recordings/start".
std::string RecordingsPath(const std::string& roomId)
{
    return "rooms/" + BackendRequests::EscapePathSegment(roomId) + "/recordings/";
}

} // namespace

QFuture<void> RecordingEndpoints::StartRecording(const std::string& roomId, const std::string& recordingId,
                                                const RecordingSettingsEntity& settings)
{
    QJsonObject body = settings.ToJson();
    body.insert("recordingId", QString::fromStdString(recordingId));
    // The future carries no value: a caller learns the outcome from whether it finishes or throws.
    return httpClient_
        ->Post(GetAdminApiUrl(RecordingsPath(roomId) + "start"), {}, Body(body))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<void> RecordingEndpoints::StopRecording(const std::string& roomId)
{
    return httpClient_->Post(GetAdminApiUrl(RecordingsPath(roomId) + "stop"), {}, NoBody())
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<RecordingEntity> RecordingEndpoints::GetInProgressRecording(const std::string& roomId)
{
    // The fixed word "inProgress" stands where GetRecording puts a recording id, so a caller that
    // knows only the room can ask.
    return httpClient_->Get(GetAdminApiUrl(RecordingsPath(roomId) + "inProgress"), {}, {}).then(kSync, Parse<RecordingEntity>);
}

QFuture<RecordingEntity> RecordingEndpoints::GetRecording(const std::string& roomId, const std::string& recordingId)
{
    // The recording id needs its own escaping, because RecordingsPath escapes only the room id.
    return httpClient_->Get(GetAdminApiUrl(RecordingsPath(roomId) + EscapePathSegment(recordingId)), {}, {})
        .then(kSync, Parse<RecordingEntity>);
}

} // namespace Halvoren::Backend
