#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFuture>

#include "audio/AudioTypes.h"
#include "modules/Drawings/DrawingsToolState.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/RoomTypes.h"
#include "room/ConnectionParameters.h"
#include "room/DataChannelMessage.h"
#include "room/RoomStatusListener.h"
#include "room/VideoRoomDelegate.h"
#include "room/input/RemoteInputHandler.h"

namespace Halvoren {
class DAMIntegrationService;
class ForensicWatermark;
class VideoFrameMetadataManager;
class VideoQualityAdapter;
class RecordingManagerInterface;
enum class DeckLinkConnectionType : int32_t;
enum class DeckLinkSDILinkConfig : int32_t;
enum class DeckLinkDisplayMode : uint32_t;
namespace Backend {
class ConnectivityStatsClient;
class ModerationService;
class ChatService;
} // namespace Backend
} // namespace Halvoren

class DAMSidecarPlaybackManager;
class DrawingsManager;
class OVLPlaybackManager;
class PinnedStreamsBroadcastHandler;
class PreviewFrameRoute;
class SharedPlaybackManager;
class PushToTalkHandler;
class StreamItem;
class StreamMediaHandOff;
class StreamsOrderingHandler;

// The GUI's model of one room session, the object through which the core room calls the interface
// back. Abstract: the live room fills the pure operations and is the only kind made, always owned by
// a std::shared_ptr.
//
// Threads: the GUI thread makes it and calls everything but the two media hand-offs; backend
// answers are continued on the GUI thread (the room is the continuation's context, and a weak
// reference guards a room released meanwhile). The frame and audio ways the room hands the core run on
// media threads and hold the room while they run (StreamMediaHandOff.h); HandleVideoFrame and
// HandleAudioSegment take only streamsMutex_, for the look-up. Locks, taken in this order: initMutex_
// (initialized_ and the service pointers its getters read), infoMutex_ (identity texts, lobby count,
// local participant stream ID), streamsMutex_ (streams_); neither of the last two is held while a
// signal is emitted or an item is called.
//
// The core room is reached through the protected virtual operations below, so that a test room can
// record what would be sent.
class StreamRoom : public Halvoren::VideoRoomDelegate,
                   public std::enable_shared_from_this<StreamRoom>,
                   public Halvoren::RoomStatusListener,
                   public Halvoren::RemoteInputDelegate {
    Q_OBJECT
public:
    StreamRoom();
    ~StreamRoom() override;

    // Session.
    void StartInit();
    // Fails with the access error when the room cannot be entered.
    QFuture<void> StartInteractive(const std::string& roomHash, const RoomOptions& options);
    QFuture<void> StartPresenter(const Halvoren::GenericJanusVideoRoomParameters& parameters);
    virtual void CompleteInit();
    virtual void Terminate();
    bool IsInitialized() const;

    // Connection modes.
    void ConnectToRoom();
    void RoomConnectionComplete() override;
    void ParticipantListUpdated(const std::vector<std::string>& streamIds) override;
    void RoomConnectionLost() override;
    // Between a failure of the room's connection and its completion again.
    bool IsConnectionLost() const { return connectionLost_; }
    void SetRoomMode(RoomMode mode);

    // Room access and information.
    void UpdateRoomInformation();
    void HandleRoomAccessResponse(const Halvoren::Backend::RoomAccessEntity& response);
    void SetRoomAccess(std::shared_ptr<RoomAccess> access);
    void SetRoomInformation(const Halvoren::Backend::RoomAccessEntity::MinimalRoom& room);
    void SetRoomInformation(const Halvoren::Backend::RoomAccessEntity::FullRoom& room);
    void UpdateRoomMode(bool consultList);

    // Identity.
    void SetUserID(const std::string& id);
    void SetUserDisplayName(const std::string& name);
    void SetUserEmail(const std::string& email);
    void SetUserAuthType(const std::string& type);
    std::string GetUserID() const override;
    std::string GetUserDisplayName() const;
    std::string GetUserEmail() const;
    std::string GetUserAuthType() const;

    // Room properties.
    std::string GetRoomID() const override;
    std::string GetRoomHash() const;
    RoomMode GetRoomMode() const { return roomOptions_.mode; }
    RoomOptions GetRoomOptions() const { return roomOptions_; }
    std::shared_ptr<RoomAccess> GetRoomAccess() const { return roomAccess_; }
    // The room's one forensic watermark, following the room's ID and its access flag; made at StartInit.
    std::shared_ptr<Halvoren::ForensicWatermark> GetForensicWatermark() const;
    void SetRoomName(const std::string& name);
    std::string GetRoomName() const;
    void SetRoomOwner(const std::string& owner);
    std::string GetRoomOwner() const;
    void SetRoomLink(const std::string& link);
    std::string GetRoomLink() const;
    void SetOrganizationID(const std::string& id);
    std::string GetOrganizationID() const;
    void SetLobbyParticipantCount(int count);
    int GetLobbyParticipantCount() const;
    void SetRoomPublic(bool isPublic);
    bool IsRoomPublic() const { return roomInfo_.isPublic; }
    void SetRoomLocked(bool locked);
    bool IsRoomLocked() const { return roomInfo_.isLocked; }
    // Only with the do-not-disturb right; a refusal is logged. False when nothing was asked.
    bool RequestRoomLockdownChange(bool locked);
    bool IsRoomMFA() const;
    int DnDGetParticipantsWaitingCount() const;

    // Room audio.
    void SetRoomAudioDisabled(bool disabled);
    void SetRoomVideoDisabled(bool disabled);
    bool IsRoomAudioDisabled() const override { return roomAudioDisabled_; }
    bool IsRoomVideoDisabled() const override { return roomVideoDisabled_; }
    void SetRoomParticipantAudioPlaybackVolume(float volume);
    float GetRoomParticipantAudioPlaybackVolume() const override { return participantPlaybackVolume_; }
    void SetRoomStreamAudioPlaybackVolume(float volume);
    float GetRoomStreamAudioPlaybackVolume() const override { return streamPlaybackVolume_; }
    void SetRoomAudioPlaybackMuted(bool muted);
    bool IsRoomAudioPlaybackMuted() const override { return roomAudioPlaybackMuted_; }
    bool HasAudioPlaybackDevice() const;
    void SetNoiseSuppression(Halvoren::NoiseSuppressionLevel level);
    void SetPushToTalkKey(const std::string& key);

    // Streams.
    virtual void AddStream(std::shared_ptr<StreamItem> item);
    void AddOutgoingStream(std::shared_ptr<Halvoren::StreamCapture> capture, const std::string& streamId,
                           const std::string& name) override;
    void AddIncomingStream(const std::string& streamId) override;
    void OnIncomingStreamAdded(const std::string& streamId) override;
    void AddDummyStream(const std::string& streamId, const std::string& name) override;
    void RemoveStream(const std::string& streamId) override;
    void OnStreamStopped(const std::string& streamId) override;
    void StartOutgoingStreams() override;
    Halvoren::BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() override;
    std::string GetPrimaryOutgoingStreamID() const override { return GetLocalParticipantStreamID(); }
    std::string GetPrimaryOutgoingStreamName() const override { return GetUserDisplayName(); }
    bool IsPrimaryOutgoingStreamUserCamera() const override { return true; }

    // The way of a stream's received frames, chosen when the core wires it: the first preview route
    // that claims the stream, else the stream's item. Routes are added on the GUI thread; their owner
    // keeps them as long as the room.
    void AddPreviewFrameRoute(PreviewFrameRoute* route);
    VideoFrameCallback GetVideoFrameCallback(const std::string& streamId) override;
    AudioSampleCallback GetAudioSampleCallback(const std::string& streamId) override;
    AudioLevelsCallback GetAudioLevelsCallback(const std::string& streamId) override;
    // Media threads: the item of the stream ID gets the frame or the audio; unknown IDs drop them.
    void HandleVideoFrame(const std::string& streamId, const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    void HandleAudioSegment(const std::string& streamId, const void* samples, int bitsPerSample, int sampleRate,
                            size_t channels, size_t frames, int64_t timestamp);
    void ProcessVideoSourceInfo(const Halvoren::VideoSourceInfo& info) override;

    std::shared_ptr<StreamItem> GetStream(const std::string& streamId);
    std::vector<std::shared_ptr<StreamItem>> GetStreams();
    bool HasStream(const std::string& streamId) override;
    std::shared_ptr<StreamItem> GetActiveSpeaker();
    std::shared_ptr<StreamItem> GetPrimaryStream();
    std::string GetLocalParticipantStreamID() const;
    std::shared_ptr<StreamItem> GetLocalParticipantStream();
    std::shared_ptr<StreamItem> GetDAMStream(const std::string& coreId);
    std::shared_ptr<StreamItem> GetParticipantStreamForUser(const std::string& userId);
    bool HasDAMStream(const std::string& streamId, Halvoren::DAMIntegrationType type) override;
    std::string GetDisplayNameForUser(const std::string& userId);
    std::string GetDisplayNameOfStreamOwner(const std::string& streamId) override;
    bool IsStreamOwnedByUser(const Halvoren::StreamIdentifier& identifier) override;
    int GetContentStreamCount();
    int GetParticipantCount();
    int GetActiveParticipantCount();
    int GetViewerCount();

    // Acts only when the room access grants "room:kick" or "room:mute_all".
    bool RemoveStreamForRoom(const std::string& streamId);
    bool MuteStreamForRoom(const std::string& streamId);
    // Every participant but this one, only with the right to mute all; a refusal is logged.
    bool MuteAllForRoom();
    // Ends the meeting for everybody, only with the right to remove participants (a refusal is
    // logged). When the service accepts, naming the admins, every stream of someone else who is not
    // an admin is removed after endSessionDelayMs, and SessionEndedForOthers is emitted.
    bool EndRoomSession();
    void RoomEndSessionAccepted(const std::vector<std::string>& adminIds);
    // The streams that go when the service accepts the end with these admins.
    std::vector<std::string> StreamsRemovedAtSessionEnd(const std::vector<std::string>& adminIds);
    int endSessionDelayMs = 1500;
    void StartDeckLinkOutput(const std::string& streamId, unsigned long long deviceId,
                             Halvoren::DeckLinkConnectionType connection, Halvoren::DeckLinkSDILinkConfig link,
                             Halvoren::DeckLinkDisplayMode mode, Halvoren::VideoColorCharacteristics color,
                             bool allowApproximateGamma, bool useTessaline);
    void StopDeckLinkOutput(const std::string& streamId);

    // Data channel and state broadcasts.
    void OnDataChannelOpened(const std::string& streamId, bool open) override;
    void OnDataChannelMessage(const Halvoren::DataChannelMessage& message) override;
    void BroadcastLocalStreamState() override;
    void SetUpLocalParticipantStreamProcessing();
    std::shared_ptr<Halvoren::VideoQualityAdapter> GetVideoQualityAdapter() const { return videoQualityAdapter_; }
    void SetDrawingsToolState(const DrawingsToolState& state, bool save);
    DrawingsToolState GetDrawingsToolState() const;
    // A canvas of this room starts a shape of the local user's: the others let theirs go.
    void AnnounceLocalDrawingStarted(QObject* canvas) { Q_EMIT LocalDrawingStarted(canvas); }
    bool DrawingsEnabled() const;
    bool IsLocalDrawingEnabled() const;
    bool LoadDrawingsUIState(DrawingsToolState& state) { return state.Load(); }
    void ClearUserDrawings();

    // Service forwards.
    void OnConnectivityStatsUpdate(const Halvoren::Backend::ConnectivityStatsEntity& stats) override;
    void RecordingStateChanged(bool recording, int64_t startTime) override;
    void RecordingAgentPresenceChanged(bool present) override;

    // Integrations authorised in the browser.
    void BoxAppAuthorized();
    void FrameIOAppAuthorized();

    // Services.
    std::shared_ptr<StreamsOrderingHandler> GetStreamsOrderingHandler() const;
    std::shared_ptr<Halvoren::Backend::ConnectivityStatsClient> GetConnectivityStatsClient() const;
    std::shared_ptr<Halvoren::RecordingManagerInterface> GetRecordingManager() const;
    std::shared_ptr<PinnedStreamsBroadcastHandler> GetPinnedStreamsHandler() const;
    std::shared_ptr<Halvoren::Backend::ModerationService> GetModerationService() const { return moderationService_; }
    std::shared_ptr<Halvoren::Backend::ChatService> GetChatService() const { return chatService_; }
    std::shared_ptr<DrawingsManager> GetDrawingsManager() const { return drawingsManager_; }
    // Made at StartInit; the video views register their metadata handlers with it.
    std::shared_ptr<Halvoren::VideoFrameMetadataManager> GetVideoFrameMetadataManager() const;
    // Made when the room connection completes; the asset-library ones only where the room allows it.
    std::shared_ptr<SharedPlaybackManager> GetStreamPlaybackManager() const;
    std::shared_ptr<DAMSidecarPlaybackManager> GetSidecarPlaybackManager() const;
    std::shared_ptr<OVLPlaybackManager> GetOVLPlaybackManager() const;
    std::shared_ptr<Halvoren::DAMIntegrationService> GetBoxService() const;
    std::shared_ptr<Halvoren::DAMIntegrationService> GetFrameIOService() const;
    // Asks the sidecar to stop every asset stream of this client.
    void RemoveAllDAMStreams();

    // Filled by the live room.
    virtual void LockStreamToActiveSpeaker(const std::string& streamId, bool lock) = 0;
    virtual std::string GetActiveSpeakerID() const = 0;
    virtual std::string GetPrimaryStreamID() const = 0;

    // The core room, reached through these so that a test room can stand in for it.
    virtual bool SendDataChannelMessage(const std::string& text);
    virtual std::string GetConnectionUserID();

Q_SIGNALS:
    void InitCompleted();
    // The session could not start; the lobby shows the description.
    void InitFailed(const QString& description);
    void ConnectionLostChanged(bool lost);
    void DataChannelMessageReceived(const Halvoren::DataChannelMessage& message);
    void UserIdChanged();
    void UserAuthTypeChanged();
    void UserDisplayNameChanged();
    void UserEmailChanged();
    void RoomIdChanged();
    void RoomNameChanged(const std::string& oldName, const std::string& newName);
    void RoomOwnerChanged(const std::string& oldName, const std::string& newName);
    void RoomLinkChanged();
    void RoomModeChanged();
    void RoomAccessChanged();
    void IsRoomMFAChanged();
    void IsRoomLockedChanged();
    void IsRoomPublicChanged();
    void LobbyParticipantCountChanged();
    void WaitingParticipantListChanged();
    void SessionEndedForOthers();
    void ParticipantListChanged();
    void ContentStreamListChanged();
    void ActiveSpeakerChanged(const std::string& activeSpeaker, const std::string& previousActiveSpeaker);
    void PrimaryStreamChanged(const std::string& primaryStream, const std::string& previousPrimaryStream);
    void HasAudioPlaybackDeviceChanged();
    void DrawingsEnabledChanged();
    // The tool new shapes are drawn with is another one.
    void DrawingToolChanged();
    void LocalDrawingStarted(QObject* canvas);
    void RemoteAppConnected(const std::string& remoteAppID);
    void RemoteAppDisconnected(const std::string& remoteAppID);
    void RemoteAppControlStarted();
    // An integration's authorisation came back through a link; the asset library picks it up.
    void BoxAuthorized();
    void FrameIOAuthorized();

protected:
    virtual void OnStreamAdded(const std::shared_ptr<StreamItem>& item);
    virtual void BeforeStreamRemoved(const std::string& streamId);
    virtual void OnStreamRemoved(const std::string& streamId);
    virtual void OnStreamVideoEnabledChanged(const std::string& streamId);
    virtual void OnStreamMicEnabledChanged(const std::string& streamId);
    virtual void OnStreamIsPoppedOutChanged(const std::string& streamId);
    virtual void OnStreamIsPublisherChanged(const std::string& streamId);

    // The core room.
    virtual int StartConnection(const Halvoren::ServerConnectionParameters& server,
                                const Halvoren::TokenConnectionParameters& parameters, bool publishPrimaryStream,
                                const Halvoren::SubscriptionOptions& options);
    virtual int StartConnection(const Halvoren::ServerConnectionParameters& server,
                                const Halvoren::GenericJanusVideoRoomParameters& parameters,
                                bool publishPrimaryStream, const Halvoren::SubscriptionOptions& options);
    virtual void KickFromRoom(const std::string& streamId);
    virtual void MuteParticipant(const std::string& streamId);
    virtual void MuteEveryone();
    // A chat without the room's connection (a test's room); the connection makes its own.
    void UseChatService(std::shared_ptr<Halvoren::Backend::ChatService> service) { chatService_ = std::move(service); }
    void UseModerationService(std::shared_ptr<Halvoren::Backend::ModerationService> service)
    {
        moderationService_ = std::move(service);
    }
    void UseSidecarPlaybackManager(std::shared_ptr<DAMSidecarPlaybackManager> manager)
    {
        std::lock_guard lock(initMutex_);
        sidecarPlaybackManager_ = std::move(manager);
    }

    std::unique_ptr<PushToTalkHandler> pushToTalkHandler_;

private:
    // The common shape of the two start operations; false when the session is already running.
    bool BeginSession(const std::string& sessionKey, bool presenter);
    bool ReadAccount();
    void StoreRoomModeInfo();
    void ConnectToRoomInteractive();
    // The service's word on who publishes which media participant: ours claimed once we are in the
    // room under it, everybody's read for the remote-input handler, then done (also when it failed).
    void ClaimOwnMediaParticipant();
    void RenewOwnMediaParticipantLater(uint64_t renewals);
    void WithdrawOwnMediaParticipant();
    void ReadVouchedParticipants(std::function<void()> done);
    void ConnectToPresenterRoom();
    void DisableRoomMedia();
    void ApplyMode(RoomMode mode);
    // Copies a text of the room information under infoMutex_.
    std::string ReadInfo(const std::string RoomInfo::*field) const;
    // Stores a text under infoMutex_; the previous value when it changed.
    std::optional<std::string> WriteInfo(std::string RoomInfo::*field, const std::string& value);
    bool SetIdentity(std::string StreamRoom::*member, const std::string& value);

    mutable std::mutex initMutex_;
    bool initialized_ = false;
    // Qt main thread only, as the room's connection events.
    bool connectionLost_ = false;
    // The room and the media participant the service took our claim for, withdrawn when we leave.
    // GUI thread.
    std::pair<std::string, std::string> mediaClaim_;
    // Counts claims and withdrawals: a renewal scheduled for an earlier one stops.
    uint64_t mediaClaimRenewals_ = 0;
    Halvoren::ServerConnectionParameters serverParameters_;
    Halvoren::GenericJanusVideoRoomParameters genericRoomParameters_;

    mutable std::mutex infoMutex_;
    RoomInfo roomInfo_;
    RoomOptions roomOptions_;
    std::shared_ptr<RoomAccess> roomAccess_ = std::make_shared<RoomAccess>();
    std::string userID_;
    std::string userDisplayName_;
    std::string userEmail_;
    std::string userAuthType_;
    int lobbyParticipantCount_ = 0;
    std::string localParticipantStreamID_;

    mutable std::mutex streamsMutex_;
    std::unordered_map<std::string, std::shared_ptr<StreamItem>> streams_;
    const std::unique_ptr<StreamMediaHandOff> media_;

    bool roomVideoDisabled_ = false;
    bool roomAudioDisabled_ = false;
    float participantPlaybackVolume_ = 1.0f;
    float streamPlaybackVolume_ = 1.0f;
    bool roomAudioPlaybackMuted_ = false;
    Halvoren::NoiseSuppressionLevel noiseSuppression_ = static_cast<Halvoren::NoiseSuppressionLevel>(1);

    std::shared_ptr<Halvoren::VideoFrameMetadataManager> frameMetadataManager_;
    std::shared_ptr<Halvoren::VideoQualityAdapter> videoQualityAdapter_;
    std::shared_ptr<StreamsOrderingHandler> streamsOrderingHandler_;
    std::shared_ptr<Halvoren::ForensicWatermark> forensicWatermark_;
    std::shared_ptr<PinnedStreamsBroadcastHandler> pinnedStreamsHandler_;
    std::shared_ptr<DrawingsManager> drawingsManager_;
    std::shared_ptr<SharedPlaybackManager> sharedPlaybackManager_;
    std::shared_ptr<DAMSidecarPlaybackManager> sidecarPlaybackManager_;
    std::shared_ptr<OVLPlaybackManager> ovlPlaybackManager_;
    std::shared_ptr<Halvoren::RecordingManagerInterface> recordingManager_;
    std::shared_ptr<Halvoren::Backend::ConnectivityStatsClient> connectivityStatsClient_;
    std::shared_ptr<Halvoren::Backend::ModerationService> moderationService_;
    std::shared_ptr<Halvoren::Backend::ChatService> chatService_;
    std::shared_ptr<Halvoren::DAMIntegrationService> boxService_;
    std::shared_ptr<Halvoren::DAMIntegrationService> frameIOService_;
};
