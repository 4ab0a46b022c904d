#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/model/PermissionsEntity.h"

class QJsonObject;
class QString;

namespace Halvoren::Backend {

// Whether and on what terms the current user may enter a room. The reply comes in three kinds, told
// apart by its "user": none (nobody signed in), a user without "permissions" (a minimal view), or a
// user with "permissions" (the full room and the user's rights in it).
struct RoomAccessEntity {
    enum class AccessKind : std::int32_t {
        Anonymous = 0,
        Minimal = 1,
        Full = 2,
    };

    // The room capabilities the service can enable, with FeatureToPayloadKey naming them.
    enum class BackendFeature : std::int32_t {
        AllowRequiredRoomMFA = 1,
        AllowPublicRooms = 2,
        AllowRoomViewOnly = 3,
        AllowRoomDoNotDisturb = 4,
        AllowWatermark = 5,
        AllowForensicWatermarking = 6,
        AllowRecording = 7,
        AllowNewRecordings = 8,
        AllowRecordingDownload = 9,
        AllowParallelStreams = 10,
        AllowScreenshare2K = 11,
        AllowScreenshare4K = 12,
        AllowOVLAvid = 13,
        AllowOVLPremierePro = 14,
        AllowIntegrationBox = 15,
        AllowAppShareBoxHubs = 16,
        AllowAppShareDisguiseCloud = 17,
        AllowAppShareFlowProductionTracking = 18,
        AllowAppShareFrameIOReview = 19,
        AllowAppShareIkonic = 20,
        AllowAppShareMediaSilo = 21,
        AllowAppShareSyncSketch = 22,
        AllowRoomNotes = 23,
        AllowRoomNotesDownload = 24,
        AllowRoomChat = 25,
        AllowRoomChatDownload = 26,
        AllowRoomDrawTool = 27,
    };

    struct RoomState {
        bool isMFAProtected = false;
        bool isDndActive = false; // newcomers wait in the lobby to be admitted
        bool isViewOnlyMode = false;
        bool isSuites = false;

        bool operator==(const RoomState&) const = default;
    };

    struct MinimalRoom {
        std::string id;
        std::string roomHash;
        std::optional<std::string> displayName;
        bool isPublic = false;
        RoomState roomState;

        bool operator==(const MinimalRoom&) const = default;
    };

    struct MinimalUser {
        bool canJoinRoom = false;
        bool hasAccess = false;
        bool hasMFASetUp = false;
        bool isMFAValid = false;
        bool didUserSignInWithSSO = false;

        bool operator==(const MinimalUser&) const = default;
    };

    struct RoomCreator {
        std::string id;
        std::string displayName;

        bool operator==(const RoomCreator&) const = default;
    };

    struct RoomParticipant {
        std::string id;
        std::string profileId;
        std::string roomId;
        std::string joinedAt;
        std::optional<std::string> leftAt;

        bool operator==(const RoomParticipant&) const = default;
    };

    // The minimal part is read from the same "room" object, except that the hash comes from "hash"
    // and the display name is always set.
    struct FullRoom : MinimalRoom {
        std::string creatorId;
        std::string createdAt;
        std::string updatedAt;
        std::optional<std::string> deletedAt;
        std::string organizationId;
        std::optional<std::string> serverAffinity;
        std::optional<std::string> serverRegion;
        bool isActive = false;
        bool isServerOnPrem = false;
        RoomCreator creator;
        std::optional<std::vector<RoomParticipant>> participants;
        std::set<BackendFeature> roomFeatures;

        bool operator==(const FullRoom&) const = default;
    };

    struct FullUser : MinimalUser {
        bool canPublish = false;
        std::set<BackendPermission> permissions; // the rights in this room

        bool operator==(const FullUser&) const = default;
    };

    // The features of a room or of an organisation.
    struct FeaturesResponse {
        std::set<BackendFeature> features;

        static std::optional<FeaturesResponse> Create(const QJsonObject& object);

        bool operator==(const FeaturesResponse&) const = default;
    };

    AccessKind accessKind = AccessKind::Anonymous;
    std::optional<MinimalRoom> minimalRoom;
    std::optional<MinimalUser> minimalUser;
    std::optional<FullRoom> fullRoom;
    std::optional<FullUser> fullUser;

    static std::optional<RoomAccessEntity> Create(const QJsonObject& object);

    bool operator==(const RoomAccessEntity&) const = default;
};

QString FeatureToPayloadKey(RoomAccessEntity::BackendFeature feature);

// A room in the service's snake-case form.
struct RoomMinimalAccessEntity {
    std::string id;
    std::string displayName;
    std::string hash;
    bool isPublic = false;
    bool roomLock = false;

    static std::optional<RoomMinimalAccessEntity> Create(const QJsonObject& object);

    bool operator==(const RoomMinimalAccessEntity&) const = default;
};

} // namespace Halvoren::Backend
