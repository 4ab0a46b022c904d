#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QVariant>

#include "backend/AuthToken.h"
#include "backend/DAMIntegrationType.h"
#include "backend/Auth0CredentialsEntity.h"
#include "backend/RoomConnectionInfo.h"
#include "backend/SidecarType.h"
#include "backend/model/PermissionsEntity.h"
#include "backend/model/RoomAccessEntity.h"
#include "backend/model/RoomEntities.h"
#include "backend/model/AccountEntities.h"
#include "backend/model/ChatMessageEntity.h"
#include "backend/model/DAMEntities.h"
#include "backend/model/RecordingEntities.h"
#include "backend/model/StatsWatermarkEntities.h"
#include "backend/PageEntity.h"
#include "config/ConnectionInfo.h"

class QDateTime;

namespace Halvoren {
struct RecordingSettingsEntity;
}

namespace Halvoren::HTTP {
class Client;
}

namespace Halvoren::Backend {

class AuthenticationProvider;
class AuthRequestAdapter;

// The process-wide client of the service's HTTPS JSON API: owns the HTTP client, the
// authentication provider and the connection information every address is built from.
// Created and used on the main thread (connection changes, SetAuthToken); endpoint calls and the
// getters may come from any thread: connectionMutex guards connectionInfo and
// temporaryConnectionInfo, which readers copy whole. Everything else is the main thread's.
//
// Every endpoint call builds its path (identifiers from outside through EscapePathSegment),
// turns it into a URL with the builder of its family, sends it through the HTTP client and
// continues the response future synchronously with an envelope reader (ResponseParser.h).
class BackendAPIService : public QObject {
    Q_OBJECT
public:
    BackendAPIService();
    ~BackendAPIService() override;

    // The process's instance, released with the application object (ServiceInstance.h).
    static std::shared_ptr<BackendAPIService> Instance();

    void SetAuthToken(const std::optional<Halvoren::Backend::AuthToken>& token);
    void ReloadConnectionConfig();
    Configuration::ConnectionInfo GetConnectionInfo() const;
    bool IsTemporaryConnectionInfo() const;
    void SaveConnectionInfo(const Configuration::ConnectionInfo& info, bool temporary);
    void OverrideConnectionInfo(const Configuration::ConnectionInfo& info);
    void CreateAuthRequestAdapter();

    std::string GetHostname() const { return GetConnectionInfo().hostname; }
    std::string GetPort() const { return GetConnectionInfo().port; }
    std::string GetTrackingID() const { return GetConnectionInfo().trackingId; }
    std::shared_ptr<AuthenticationProvider> GetAuthProvider() const { return authProvider_; }
    std::shared_ptr<HTTP::Client> GetHttpClient() const { return httpClient_; }

    std::string GetAuthUrl(const std::string& path) const;
    std::string GetAdminApiUrl(const std::string& path) const;
    std::string GetAdminApiAuthUrl(const std::string& path) const;
    std::string GetModerationApiUrl(const std::string& path) const;
    std::string GetIntegrationsApiUrl(DAMIntegrationType integration, const std::string& path) const;

    // One path segment from outside (a room ID, a hash from a link), percent-encoded so that it
    // cannot change which resource a path names; the characters of `keep` go out as they are.
    static std::string EscapePathSegment(const std::string& segment, const QByteArray& keep = {});

    // Sign-in and room MFA.
    QFuture<bool> IsLegacySSOAccount(const std::string& email) const;
    QFuture<std::string> GuestLogin(const std::string& email, const std::string& displayName) const;
    QFuture<SSOAuthEntity> LegacySSOAuthorizationRequest(const std::string& email, const std::string& secret) const;
    QFuture<std::string> LegacySSOLogin(const std::string& transactionId, const std::string& secretText) const;
    QFuture<VerifiedRoomMFAEntity> VerifyRoomMFA(const std::string& roomId, const std::string& code);
    QFuture<Auth0CredentialsEntity> StepUpAuthForRoomMFA(const std::string& roomId, const std::string& code,
                                                         const std::string& mfaToken);

    // The signed-in account and the service's alerts.
    QFuture<AccountInfoEntity> GetAccountInfo();
    QFuture<std::vector<CreditEntity>> GetUnusedCredits();
    QFuture<void> EditAccountName(const std::string& name);
    QFuture<void> DeleteAccount();
    QFuture<void> LogOut();
    QFuture<void> RequestPasswordReset();
    QFuture<void> RequestMFAActivation();
    QFuture<void> RequestMFADeactivation();
    QFuture<std::vector<AlertEntity>> GetActiveAlerts();
    QFuture<void> DismissAlert(const std::string& alertId);

    // Rooms, the dashboard and room access by link.
    QFuture<RoomAccessEntity> GetRoomAccessByHash(const std::string& hash);
    QFuture<std::vector<DashboardRoomEntity>> GetDashboardRooms();
    QFuture<RoomEntity> GetRoomByID(const std::string& roomId);
    QFuture<DashboardRoomEntity> CreateRoom(const std::string& creditAssignmentId, const std::string& roomName,
                                            bool isPublic);
    QFuture<void> EditRoom(const std::string& roomId, const std::string& displayName, bool isPublic);
    QFuture<void> DeleteRoom(const std::string& roomId);
    QFuture<void> RemoveRoomFromDashboard(const std::string& roomId);
    // Where the room's media server is; awaited before a room connects.
    QFuture<RoomConnectionInfo> GetRoomConnectionInfo(const std::string& roomId);
    // Which account publishes which participant of the room's media server: this account claims its
    // own participant (once it is in the room under it), renews the claim while it stays (a claim
    // not renewed for a minute lapses, so a client that ended without leaving is not vouched for
    // long), withdraws it when it leaves, and reads everybody's claims. A renewal keeps the claim;
    // one that lapsed is not found (404) and is claimed anew.
    QFuture<void> ClaimMediaParticipant(const std::string& roomId, const std::string& participantId);
    QFuture<void> RenewMediaParticipant(const std::string& roomId, const std::string& participantId);
    QFuture<void> WithdrawMediaParticipant(const std::string& roomId, const std::string& participantId);
    QFuture<std::vector<MediaParticipantEntity>> GetMediaParticipants(const std::string& roomId);

    // What a room or an organisation's rooms may do, and what the account may do room by room.
    QFuture<RoomAccessEntity::FeaturesResponse> GetFeaturesByOrganizationID(const std::string& organizationId);
    QFuture<RoomAccessEntity::FeaturesResponse> GetFeaturesByRoomID(const std::string& roomId);
    QFuture<PermissionsEntity> GetPermissions();

    // Single-use room links: the host generates and activates, the invitee validates and accepts.
    QFuture<SpecialInviteExpirationTimeEntity> GetSpecialInviteExpiration(const std::string& roomId);
    QFuture<GeneratedSpecialInviteEntity> GenerateSpecialInvite(const std::string& roomId);
    QFuture<void> ActivateSpecialInvite(const std::string& roomId, const std::string& code);
    QFuture<ValidatedSpecialInviteEntity> ValidateSpecialInvite(const std::string& roomId, const std::string& code);
    // The first record the service accepted.
    QFuture<AcceptedSpecialInviteEntity> AcceptSpecialInvite(const std::string& roomId, const std::string& code);

    // Room invitations by e-mail, and set-top devices attached to a room without joining it.
    QFuture<RoomInviteEntity> InvitesByRoomId(const std::string& roomId);
    QFuture<void> CreateRoomInvite(const std::string& roomId, QList<QVariant> emails, RoomInviteEntity::InviteRole role);
    QFuture<void> DeleteRoomInvite(const std::string& roomId, const std::string& email,
                                   RoomInviteEntity::InviteRole role);
    QFuture<void> AttachDevice(const std::string& roomId, const std::string& code, bool reusable);

    // Cloud recordings of a room (RecordingEndpoints.cpp).
    QFuture<void> StartRecording(const std::string& roomId, const std::string& recordingId,
                                 const RecordingSettingsEntity& settings);
    QFuture<void> StopRecording(const std::string& roomId);
    QFuture<RecordingEntity> GetInProgressRecording(const std::string& roomId);
    QFuture<RecordingEntity> GetRecording(const std::string& roomId, const std::string& recordingId);

    // A room's forensic watermark images, in the service's order (WatermarkEndpoints.cpp).
    QFuture<std::vector<WatermarkEntity>> GetWatermarks(const std::string& roomId);

    // Participants' connection records (ConnectivityLogEndpoints.cpp); the fetch gives nothing when
    // the service holds no usable record for the stream.
    QFuture<void> SendParticipantConnectivityLog(const std::string& roomId, const ConnectivityStatsEntity& stats);
    QFuture<std::optional<ConnectivityStatsEntity>> GetParticipantConnectivityLog(const std::string& roomId,
                                                                                const std::string& streamId);

    // A room's chat (ChatEndpoints.cpp). Pages come newest first; a session time above 0 places a
    // message inside the recorded session.
    QFuture<std::pair<std::vector<ChatMessageEntity>, PageEntity>> GetChatPage(const std::string& roomId,
                                                                              const PageSettings& page);
    QFuture<ChatMessageEntity> GetChatMessage(const std::string& roomId, const std::string& messageId);
    QFuture<void> CreateChatMessage(const std::string& roomId, const std::string& content, int sessionTime);
    QFuture<void> UpdateChatMessage(const std::string& roomId, const std::string& messageId,
                                    const std::string& content);
    QFuture<void> DeleteChatMessage(const std::string& roomId, const std::string& messageId);
    QFuture<void> ClearChatMessages(const std::string& roomId);
    QFuture<std::vector<ChatMessageEntity>> DownloadChatMessages(const QDateTime& start, const QDateTime& end,
                                                                 const std::string& roomId);

    // The account's stream key and a room's broadcast-software configuration
    // (StreamKeyEndpoints.cpp). A key is a credential: it travels only in a header or a body.
    QFuture<std::string> CreateStreamKey();
    QFuture<std::optional<std::string>> GetCurrentStreamKey();
    // Creates a key only when the account holds none.
    QFuture<std::string> GetOrCreateStreamKey();
    QFuture<StreamConfigEntity> GetKLTStreamConfig(const std::string& roomId);
    QFuture<StreamKeyInfoEntity> GetStreamKeyInfo(const std::string& streamKey);

    // A room's cloud sidecars (SidecarEndpoints.cpp); refused for on-premises rooms, except the
    // destroy by stream key.
    QFuture<SidecarEntity> StartSidecar(const std::string& roomId, SidecarType type);
    QFuture<SidecarEntity> GetSidecar(const std::string& roomId, const std::string& sidecarId);
    QFuture<void> ConfigureSidecar(const std::string& roomId, const std::string& sidecarId);
    QFuture<SidecarListEntity> ListSidecars(const std::string& roomId);
    QFuture<bool> IsSidecarsLimitReached(const std::string& roomId);
    QFuture<void> DestroyAllSidecars(const std::string& roomId);
    QFuture<void> DestroySidecar(const std::string& roomId, const std::string& sidecarId);
    QFuture<void> DestroySidecarWithStreamKey(const std::string& sidecarId, const std::string& streamKey);

    // Asset-library integrations: the account connection, browsing, and the room's asset-playback
    // sidecar (DAMEndpoints.cpp).
    QFuture<std::string> GetDAMAuthorizationURL(DAMIntegrationType type);
    QFuture<std::string> GetDAMToken(DAMIntegrationType type);
    QFuture<void> DAMSignOut(DAMIntegrationType type);
    QFuture<DAMSidecarEntity> GetDAMSidecarData(const std::string& roomId);
    QFuture<std::string> GetDAMSidecarAuthToken(const std::string& roomId);
    QFuture<std::vector<DAMProjectEntity>> GetDAMProjects(DAMIntegrationType type);
    // An empty folder ID is the top folder.
    QFuture<std::pair<DAMFolderEntity, PageEntity>> GetDAMFolder(DAMIntegrationType type, const std::string& folderId,
                                                                 const PageSettings& page);
    QFuture<std::pair<std::vector<DAMItemEntity>, PageEntity>> FilterDAMFiles(DAMIntegrationType type,
                                                                              const std::string& search,
                                                                              const PageSettings& page);
    QFuture<DAMItemEntity> GetDAMFileData(DAMIntegrationType type, const std::string& fileId);
    // The thumbnail's bytes as sent, whatever the status.
    QFuture<QByteArray> GetDAMImageData(DAMIntegrationType type, const std::string& fileId);

Q_SIGNALS:
    void ForceUpdate();
    void CredentialsExpired();
    // After SaveConnectionInfo adopted the information (those who report failures follow the host).
    void ConnectionInfoSaved();

private:
    std::string GetBaseUrl() const;
    // The token belongs to the host and port it was obtained for; adopting another drops it.
    void DropTokenOnHostSwitch(const Configuration::ConnectionInfo& next);

    std::shared_ptr<AuthenticationProvider> authProvider_;
    std::shared_ptr<AuthRequestAdapter> requestAdapter_;
    std::shared_ptr<HTTP::Client> httpClient_;
    // Replaces the connection information; main thread.
    void SetConnectionInfo(const Configuration::ConnectionInfo& info);

    mutable std::mutex connectionMutex_;
    Configuration::ConnectionInfo connectionInfo_;
    bool temporaryConnectionInfo_ = false;
    bool overriddenConnectionInfo_ = false;
    // Host and port the current token was obtained for; empty while none is held.
    std::optional<std::pair<std::string, std::string>> tokenOrigin_;
};

} // namespace Halvoren::Backend
