#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QString>

class QJsonObject;

namespace Halvoren::Backend {

// A room on the signed-in user's dashboard (also the answer of room creation).
struct DashboardRoomEntity {
    std::string id;
    std::string displayName;
    std::string hash;
    std::string creatorId;
    std::string creatorDisplayName;
    std::string createdAt;
    std::string updatedAt;
    std::string deletedAt;
    std::string organizationId;
    std::string revenueType;
    std::string revenueRate;
    std::string participantCount = "0";
    std::string joinedAt;
    bool isPublic = false;
    bool isSuites = false;
    bool isActive = false;
    bool useNewManager = false;
    bool roomLock = false;
    bool isServerOnPrem = false;

    static std::optional<DashboardRoomEntity> Create(const QJsonObject& object);

    bool operator==(const DashboardRoomEntity&) const = default;
};

struct RoomEntity {
    std::string displayName;
    std::string organizationId;
    bool isPublic = false;

    static std::optional<RoomEntity> Create(const QJsonObject& object);

    bool operator==(const RoomEntity&) const = default;
};

// Where the room's media servers are; "signalingUrl" wins over the older "webrtcWSUrl".
struct RoomConnectionInfoEntity {
    std::optional<bool> isOnPrem;
    std::string signalingUrl;

    static std::optional<RoomConnectionInfoEntity> Create(const QJsonObject& object);

    bool operator==(const RoomConnectionInfoEntity&) const = default;
};

// A participant of the room's media server as the service vouches for it: the account that claimed
// it with its own token, the account's name, and that claim (a new one each time the account claims).
// An entry without a participant or an account is no entry.
struct MediaParticipantEntity {
    std::string participantId;
    std::string profileId;
    std::string displayName;
    std::string claim;

    static std::optional<MediaParticipantEntity> Create(const QJsonObject& object);

    bool operator==(const MediaParticipantEntity&) const = default;
};

struct RoomInviteEntity {
    enum class InviteRole : std::int32_t {
        Contributor = 0,
        Viewer = 1,
    };

    struct AccountGroup {
        QString id;
        QString name;

        bool operator==(const AccountGroup&) const = default;
    };

    struct RoomInvites {
        QList<QString> users; // e-mail addresses; an unreadable entry stays as an empty string
        QList<AccountGroup> accountGroups;

        bool operator==(const RoomInvites&) const = default;
    };

    RoomInvites viewers;
    RoomInvites contributors;

    static std::optional<RoomInviteEntity> Create(const QJsonObject& object);
    // The "role" value of the invite requests.
    static QString RoleToPayloadKey(InviteRole role);

    bool operator==(const RoomInviteEntity&) const = default;
};

// Seconds after which a generated single-use room link expires; read from the whole reply.
struct SpecialInviteExpirationTimeEntity {
    std::int32_t expirationTime = 0;

    static std::optional<SpecialInviteExpirationTimeEntity> Create(const QJsonObject& reply);

    bool operator==(const SpecialInviteExpirationTimeEntity&) const = default;
};

// The code of a newly generated special invite; read from the whole reply.
struct GeneratedSpecialInviteEntity {
    std::string code;

    static std::optional<GeneratedSpecialInviteEntity> Create(const QJsonObject& reply);

    bool operator==(const GeneratedSpecialInviteEntity&) const = default;
};

struct ValidatedSpecialInviteEntity {
    bool isUsed = false;
    std::string roomId;
    bool valid = false;

    static std::optional<ValidatedSpecialInviteEntity> Create(const QJsonObject& object);

    bool operator==(const ValidatedSpecialInviteEntity&) const = default;
};

struct AcceptedSpecialInviteEntity {
    std::string id;
    std::string profileId;
    bool isNewUser = false;
    bool isAccepted = false;
    std::string roomId;
    std::string roomHash;
    bool isTemporary = false;
    std::string token;
    std::string email;
    std::string expirationTime;
    std::string createdAt;

    static std::optional<AcceptedSpecialInviteEntity> Create(const QJsonObject& object);

    bool operator==(const AcceptedSpecialInviteEntity&) const = default;
};

struct VerifiedRoomMFAEntity {
    bool isVerified = false;
    std::string roomId;

    static std::optional<VerifiedRoomMFAEntity> Create(const QJsonObject& object);

    bool operator==(const VerifiedRoomMFAEntity&) const = default;
};

} // namespace Halvoren::Backend
