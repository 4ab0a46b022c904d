#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>

class QJsonObject;

namespace Halvoren::Backend {

// A recording of a room; times are local.
struct RecordingEntity {
    std::string id;
    std::string recordingId;
    std::string profileId;
    std::string roomId;
    std::string displayName;
    QDateTime startedAt;
    QDateTime stoppedAt;
    QDateTime createdAt;
    QDateTime deletedAt;
    QDateTime agentJoinedAt;
    bool downloadable = false;

    static std::optional<RecordingEntity> Create(const QJsonObject& object);

    bool operator==(const RecordingEntity&) const = default;
};

// A set-top device asking to join a room, or the answer to it (moderation channel device messages).
struct DeviceAttachEntity {
    std::string approverId;
    std::string attacherId;
    std::string deviceName;
    std::string deviceCodeId;
    bool deviceCodeApproved = false;

    static std::optional<DeviceAttachEntity> Create(const QJsonObject& object);

    bool operator==(const DeviceAttachEntity&) const = default;
};

// Where and with which key broadcast software publishes into the room.
struct StreamConfigEntity {
    std::optional<std::string> streamKey;
    std::string signalingUrl;

    static std::optional<StreamConfigEntity> Create(const QJsonObject& object);

    bool operator==(const StreamConfigEntity&) const = default;
};

struct IntegrationsAuthTokenEntity {
    std::string accessToken;

    static std::optional<IntegrationsAuthTokenEntity> Create(const QJsonObject& object);

    bool operator==(const IntegrationsAuthTokenEntity&) const = default;
};

struct SidecarAuthTokenEntity {
    std::string token;

    static std::optional<SidecarAuthTokenEntity> Create(const QJsonObject& object);

    bool operator==(const SidecarAuthTokenEntity&) const = default;
};

// One cloud sidecar of a room.
struct SidecarEntity {
    std::string id;
    std::string ownerId;
    std::string roomId;
    std::string httpUrl;
    std::optional<std::string> webSocketUrl;

    static std::optional<SidecarEntity> Create(const QJsonObject& object);

    bool operator==(const SidecarEntity&) const = default;
};

// The sidecars of a room and its limit for the browser-sharing kind ("app-share-browser-container").
struct SidecarListEntity {
    std::int32_t appShareBrowserContainerLimit = 0;
    std::vector<std::string> sidecars;

    static std::optional<SidecarListEntity> Create(const QJsonObject& object);

    // Every listed sidecar counts; a negative limit means no limit.
    bool IsLimitReached() const
    {
        return appShareBrowserContainerLimit >= 0 && std::ssize(sidecars) >= appShareBrowserContainerLimit;
    }

    bool operator==(const SidecarListEntity&) const = default;
};

} // namespace Halvoren::Backend
