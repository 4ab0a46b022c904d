#include "backend/model/RecordingEntities.h"

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

std::optional<RecordingEntity> RecordingEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    RecordingEntity recording;
    recording.id = Json::String(object, "id");
    if (recording.id.empty()) {
        return std::nullopt;
    }
    recording.recordingId = Json::String(object, "recordingId");
    recording.profileId = Json::String(object, "profileId");
    recording.roomId = Json::String(object, "roomId");
    recording.displayName = Json::String(object, "displayName");
    recording.startedAt = Json::LocalDateTime(object, "startedAt");
    recording.stoppedAt = Json::LocalDateTime(object, "stoppedAt");
    recording.createdAt = Json::LocalDateTime(object, "createdAt");
    recording.deletedAt = Json::LocalDateTime(object, "deletedAt");
    recording.agentJoinedAt = Json::LocalDateTime(object, "agentJoinedAt");
    recording.downloadable = Json::Bool(object, "downloadable");
    return recording;
}

std::optional<DeviceAttachEntity> DeviceAttachEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    return DeviceAttachEntity{Json::String(object, "approverId"), Json::String(object, "attacherId"),
                              Json::String(object, "deviceName"), Json::String(object, "deviceCodeId"),
                              Json::Bool(object, "deviceCodeApproved")};
}

std::optional<StreamConfigEntity> StreamConfigEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    StreamConfigEntity config;
    config.signalingUrl = Json::String(object, "signalingUrl");
    if (config.signalingUrl.empty()) {
        return std::nullopt;
    }
    config.streamKey = Json::OptionalString(object, "streamKey");
    return config;
}

std::optional<IntegrationsAuthTokenEntity> IntegrationsAuthTokenEntity::Create(const QJsonObject& object)
{
    auto token = Json::OptionalString(object, "accessToken");
    if (!token) {
        return std::nullopt;
    }
    return IntegrationsAuthTokenEntity{std::move(*token)};
}

std::optional<SidecarAuthTokenEntity> SidecarAuthTokenEntity::Create(const QJsonObject& object)
{
    auto token = Json::OptionalString(object, "token");
    if (!token) {
        return std::nullopt;
    }
    return SidecarAuthTokenEntity{std::move(*token)};
}

std::optional<SidecarEntity> SidecarEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    SidecarEntity sidecar;
    sidecar.id = Json::String(object, "id");
    sidecar.ownerId = Json::String(object, "ownerId");
    sidecar.roomId = Json::String(object, "roomId");
    sidecar.httpUrl = Json::String(object, "httpUrl");
    if (sidecar.id.empty() || sidecar.ownerId.empty() || sidecar.roomId.empty() || sidecar.httpUrl.empty()) {
        return std::nullopt;
    }
    sidecar.webSocketUrl = Json::OptionalString(object, "webSocketUrl");
    return sidecar;
}

std::optional<SidecarListEntity> SidecarListEntity::Create(const QJsonObject& object)
{
    if (!object.contains(QLatin1String("limits")) || !object.contains(QLatin1String("sidecars"))) {
        return std::nullopt;
    }
    const QJsonObject limits = Json::Object(object, "limits");
    if (limits.isEmpty() || !limits.contains(QLatin1String("AppShareBrowserContainer"))) {
        return std::nullopt;
    }
    SidecarListEntity list;
    list.appShareBrowserContainerLimit = Json::Int32(limits, "AppShareBrowserContainer");
    for (const QJsonValue& element : Json::Value(object, "sidecars").toArray()) {
        const QJsonValue id = Json::Value(element.toObject(), "id");
        if (id.isString()) {
            list.sidecars.push_back(id.toString().toStdString());
        }
    }
    return list;
}

} // namespace Halvoren::Backend
