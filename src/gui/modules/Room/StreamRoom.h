#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFuture>

#include "audio/AudioTypes.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomModeration.h"
#include "modules/Room/RoomOwnMedia.h"
#include "modules/Room/RoomParts.h"
#include "modules/Room/RoomServices.h"
#include "modules/Room/RoomStage.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamItemRoom.h"
#include "modules/Room/StreamMediaHandOff.h"
#include "modules/Room/StreamOwnership.h"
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
class RoomDataChannel;
class RoomDrawings;
class RoomMediaParticipants;
class RoomSession;
class StreamItem;
class StreamsOrderingHandler;

// The GUI's model of one room session, the object through which the core room calls the interface
// back. Abstract: the live room fills the pure operations and is the only kind made, always owned by
// a std::shared_ptr.
//
// Its parts are classes of their own, each handed out (sharing the room's ownership) to the panels
// that need one: the room's information and the user's identity (RoomInformation), the stream list
// (RoomStreamList), moderation (RoomModeration), the drawings (RoomDrawings), the data channel
// (RoomDataChannel) and the session's start and mode (RoomSession); the services the session makes are
// reached through RoomServices, the own media through RoomOwnMedia, the stage's choice (filled by the
// live room) through RoomStage and the streams' owners through StreamOwnership, all of them at once
// as RoomParts. The room's own members that only pass a part's on stay for the callers that still
// reach the whole room.
//
// Threads: the GUI thread makes it and calls everything but the two media hand-offs; backend
// answers are continued on the GUI thread (the room is the continuation's context, and a weak
// reference guards a room released meanwhile). The frame and audio ways the room hands the core run on
// media threads and hold the room while they run (StreamMediaHandOff.h); HandleVideoFrame and
// HandleAudioSegment take only the stream list's lock, for the look-up. Locks, taken in this order:
// initMutex_ (initialized_ and the service pointers its getters read), the information's, the stream
// list's; neither of the last two is held while a signal is emitted or an item is called.
//
// The core room is reached through the protected virtual operations below, so that a test room can
// record what would be sent.
class StreamRoom : public Halvoren::VideoRoomDelegate,
                   public std::enable_shared_from_this<StreamRoom>,
                   public Halvoren::RoomStatusListener,
                   public Halvoren::RemoteInputDelegate,
                   public RoomServices,
                   public RoomOwnMedia,
                   public RoomStage,
                   public StreamOwnership,
                   public StreamItemRoom {
    Q_OBJECT
public:
    StreamRoom();
    ~StreamRoom() override;

    // The parts, each kept alive with the room while held.
    std::shared_ptr<RoomInformation> GetInformation() const { return Hand(information_.get()); }
    std::shared_ptr<RoomStreamList> GetStreamList() const { return Hand(roomStreams_.get()); }
    std::shared_ptr<RoomModeration> GetModeration() const { return Hand(moderation_.get()); }
    std::shared_ptr<RoomDrawings> GetDrawings() const { return Hand(drawings_.get()); }
    std::shared_ptr<RoomDataChannel> GetDataChannel() const { return Hand(dataChannel_.get()); }
    // The session's services and the own media's controls, for those that need no more of the room.
    std::shared_ptr<const RoomServices> GetServices() const { return Hand<const RoomServices>(this); }
    std::shared_ptr<RoomOwnMedia> GetOwnMedia() { return Hand<RoomOwnMedia>(this); }
    // The session's start, connection and mode, and the stage's and the streams' owners.
    std::shared_ptr<RoomSession> GetSession() const { return Hand(session_.get()); }
    std::shared_ptr<RoomStage> GetStage() { return Hand<RoomStage>(this); }
    std::shared_ptr<StreamOwnership> GetOwnership() { return Hand<StreamOwnership>(this); }
    // All of them at once, for the panels and windows of the live screen.
    RoomParts GetParts();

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

    // Room access and information (the information's, passed on).
    void UpdateRoomInformation();
    void HandleRoomAccessResponse(const Halvoren::Backend::RoomAccessEntity& response);
    void SetRoomAccess(std::shared_ptr<RoomAccess> access) { information_->SetRoomAccess(std::move(access)); }
    void SetRoomInformation(const Halvoren::Backend::RoomAccessEntity::MinimalRoom& room)
    {
        information_->SetRoomInformation(room);
    }
    void SetRoomInformation(const Halvoren::Backend::RoomAccessEntity::FullRoom& room)
    {
        information_->SetRoomInformation(room);
    }
    void UpdateRoomMode(bool consultList);

    // Identity (the information's, passed on).
    void SetUserID(const std::string& id) { information_->SetUserID(id); }
    void SetUserDisplayName(const std::string& name) { information_->SetUserDisplayName(name); }
    void SetUserEmail(const std::string& email) { information_->SetUserEmail(email); }
    std::string GetUserID() const override { return information_->GetUserID(); }
    std::string GetUserDisplayName() const { return information_->GetUserDisplayName(); }
    std::string GetUserEmail() const { return information_->GetUserEmail(); }
    std::string GetUserAuthType() const { return information_->GetUserAuthType(); }
    void SetUserAuthType(const std::string& type) { information_->SetUserAuthType(type); }

    // Room properties (the information's, passed on).
    std::string GetRoomID() const override { return information_->GetRoomID(); }
    std::string GetRoomHash() const { return information_->GetRoomHash(); }
    RoomMode GetRoomMode() const { return information_->GetRoomMode(); }
    RoomOptions GetRoomOptions() const { return information_->GetRoomOptions(); }
    std::shared_ptr<RoomAccess> GetRoomAccess() const { return information_->GetRoomAccess(); }
    // The room's one forensic watermark, following the room's ID and its access flag; made at StartInit.
    std::shared_ptr<Halvoren::ForensicWatermark> GetForensicWatermark() const override;
    void SetRoomName(const std::string& name) { information_->SetRoomName(name); }
    std::string GetRoomName() const { return information_->GetRoomName(); }
    std::string GetRoomOwner() const { return information_->GetRoomOwner(); }
    void SetRoomOwner(const std::string& owner) { information_->SetRoomOwner(owner); }
    void SetRoomLink(const std::string& link) { information_->SetRoomLink(link); }
    std::string GetRoomLink() const { return information_->GetRoomLink(); }
    void SetLobbyParticipantCount(int count) { information_->SetLobbyParticipantCount(count); }
    int GetLobbyParticipantCount() const { return information_->GetLobbyParticipantCount(); }
    bool IsRoomPublic() const { return information_->IsRoomPublic(); }
    void SetRoomPublic(bool isPublic) { information_->SetRoomPublic(isPublic); }
    void SetRoomLocked(bool locked) { information_->SetRoomLocked(locked); }
    bool IsRoomLocked() const { return information_->IsRoomLocked(); }

    // Moderation (the moderation's, passed on).
    bool RequestRoomLockdownChange(bool locked) { return moderation_->RequestRoomLockdownChange(locked); }
    int DnDGetParticipantsWaitingCount() const { return moderation_->DnDGetParticipantsWaitingCount(); }
    bool MuteAllForRoom() { return moderation_->MuteAllForRoom(); }
    bool EndRoomSession() { return moderation_->EndRoomSession(); }
    void RoomEndSessionAccepted(const std::vector<std::string>& adminIds)
    {
        moderation_->RoomEndSessionAccepted(adminIds);
    }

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
    void SetNoiseSuppression(Halvoren::NoiseSuppressionLevel level) override;
    void SetPushToTalkKey(const std::string& key) override;

    // Streams.
    virtual void AddStream(std::shared_ptr<StreamItem> item);
    void AddOutgoingStream(std::shared_ptr<Halvoren::StreamCapture> capture, const std::string& streamId,
                           const std::string& name) override;
    void AddIncomingStream(const std::string& streamId) override;
    void OnIncomingStreamAdded(const std::string& streamId) override;
    void AddDummyStream(const std::string& streamId, const std::string& name) override;
    void RemoveStream(const std::string& streamId) override;
    void OnStreamStopped(const std::string& streamId) override;
    void StartOutgoingStreams() override { media_->StartOutgoingStreams(); }
    Halvoren::BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() override
    {
        return media_->ApplyPrimaryOutgoingStreamSettings();
    }
    std::string GetPrimaryOutgoingStreamID() const override { return GetLocalParticipantStreamID(); }
    std::string GetPrimaryOutgoingStreamName() const override { return GetUserDisplayName(); }
    bool IsPrimaryOutgoingStreamUserCamera() const override { return true; }

    // The way of a stream's received frames, chosen when the core wires it: the first preview route
    // that claims the stream, else the stream's item. Routes are added on the GUI thread; their owner
    // keeps them as long as the room.
    void AddPreviewFrameRoute(PreviewFrameRoute* route) { media_->AddPreviewFrameRoute(route); }
    VideoFrameCallback GetVideoFrameCallback(const std::string& streamId) override
    {
        return media_->GetVideoFrameCallback(streamId);
    }
    AudioSampleCallback GetAudioSampleCallback(const std::string& streamId) override
    {
        return media_->GetAudioSampleCallback(streamId);
    }
    AudioLevelsCallback GetAudioLevelsCallback(const std::string&) override { return {}; }
    // Media threads: the item of the stream ID gets the frame or the audio; unknown IDs drop them.
    void HandleVideoFrame(const std::string& streamId, const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
    {
        media_->HandleVideoFrame(streamId, frame);
    }
    void HandleAudioSegment(const std::string& streamId, const void* samples, int bitsPerSample, int sampleRate,
                            size_t channels, size_t frames, int64_t timestamp)
    {
        media_->HandleAudioSegment(streamId, samples, bitsPerSample, sampleRate, channels, frames, timestamp);
    }
    void ProcessVideoSourceInfo(const Halvoren::VideoSourceInfo& info) override
    {
        media_->ProcessVideoSourceInfo(info);
    }

    // The stream list's look-ups, passed on.
    std::shared_ptr<StreamItem> GetStream(const std::string& streamId) { return roomStreams_->GetStream(streamId); }
    std::vector<std::shared_ptr<StreamItem>> GetStreams() { return roomStreams_->GetStreams(); }
    bool HasStream(const std::string& streamId) override { return roomStreams_->HasStream(streamId); }
    std::shared_ptr<StreamItem> GetActiveSpeaker();
    std::shared_ptr<StreamItem> GetPrimaryStream();
    std::string GetLocalParticipantStreamID() const { return information_->GetLocalParticipantStreamID(); }
    std::shared_ptr<StreamItem> GetLocalParticipantStream() { return roomStreams_->GetLocalParticipantStream(); }
    std::shared_ptr<StreamItem> GetParticipantStreamForUser(const std::string& userId)
    {
        return roomStreams_->GetParticipantStreamForUser(userId);
    }
    bool HasDAMStream(const std::string& streamId, Halvoren::DAMIntegrationType type) override;
    std::string GetDisplayNameForUser(const std::string& userId) { return roomStreams_->GetDisplayNameForUser(userId); }
    std::string GetDisplayNameOfStreamOwner(const std::string& streamId) override;
    bool IsStreamOwnedByUser(const Halvoren::StreamIdentifier& identifier) override;
    int GetParticipantCount() { return roomStreams_->GetParticipantCount(); }

    void StartDeckLinkOutput(const std::string& streamId, unsigned long long deviceId,
                             Halvoren::DeckLinkConnectionType connection, Halvoren::DeckLinkSDILinkConfig link,
                             Halvoren::DeckLinkDisplayMode mode, Halvoren::VideoColorCharacteristics color,
                             bool allowApproximateGamma, bool useTessaline) override
    {
        media_->StartDeckLinkOutput(streamId, deviceId, connection, link, mode, color, allowApproximateGamma, useTessaline);
    }
    void StopDeckLinkOutput(const std::string& streamId) override { media_->StopDeckLinkOutput(streamId); }

    // Data channel and state broadcasts: what arrives goes to the drawings, the shared playback, the
    // quality adapter, the pinned streams and remote input.
    void OnDataChannelOpened(const std::string& streamId, bool open) override;
    void OnDataChannelMessage(const Halvoren::DataChannelMessage& message) override;
    void BroadcastLocalStreamState() override;
    void SetUpLocalParticipantStreamProcessing()
    {
        if (auto adapter = media_->SetUpLocalParticipantStreamProcessing())
            videoQualityAdapter_ = std::move(adapter);
    }
    std::shared_ptr<Halvoren::VideoQualityAdapter> GetVideoQualityAdapter() const override { return videoQualityAdapter_; }
    // The drawings', passed on.
    bool DrawingsEnabled() const;

    // Service forwards.
    void OnConnectivityStatsUpdate(const Halvoren::Backend::ConnectivityStatsEntity& stats) override;
    void RecordingStateChanged(bool recording, int64_t startTime) override;
    void RecordingAgentPresenceChanged(bool present) override;

    // Integrations authorised in the browser.
    void BoxAppAuthorized();
    void FrameIOAppAuthorized();

    // Services.
    std::shared_ptr<StreamsOrderingHandler> GetStreamsOrderingHandler() const override;
    std::shared_ptr<Halvoren::Backend::ConnectivityStatsClient> GetConnectivityStatsClient() const override;
    std::shared_ptr<Halvoren::RecordingManagerInterface> GetRecordingManager() const override;
    std::shared_ptr<PinnedStreamsBroadcastHandler> GetPinnedStreamsHandler() const override;
    std::shared_ptr<Halvoren::Backend::ModerationService> GetModerationService() const override;
    std::shared_ptr<Halvoren::Backend::ChatService> GetChatService() const override { return chatService_; }
    // Made at StartInit; the video views register their metadata handlers with it.
    std::shared_ptr<Halvoren::VideoFrameMetadataManager> GetVideoFrameMetadataManager() const override;
    // Made when the room connection completes; the asset-library ones only where the room allows it.
    std::shared_ptr<SharedPlaybackManager> GetStreamPlaybackManager() const override;
    std::shared_ptr<DAMSidecarPlaybackManager> GetSidecarPlaybackManager() const override;
    std::shared_ptr<OVLPlaybackManager> GetOVLPlaybackManager() const override;
    std::shared_ptr<Halvoren::DAMIntegrationService> GetBoxService() const override;
    std::shared_ptr<Halvoren::DAMIntegrationService> GetFrameIOService() const override;
    // Asks the sidecar to stop every asset stream of this client.
    void RemoveAllDAMStreams() override;

    // The core room, reached through these so that a test room can stand in for it.
    virtual bool SendDataChannelMessage(const std::string& text);
    virtual std::string GetConnectionUserID();

Q_SIGNALS:
    // The session part (RoomSession) announces these too.
    void InitCompleted();
    // The session could not start; the lobby shows the description.
    void InitFailed(const QString& description);
    void ConnectionLostChanged(bool lost);
    // The information's and the moderation's, passed on for what follows the whole room: the live room,
    // the stream items' links, the watermark and the pinned streams; the panels follow the parts.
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
    // Emitted by the room (and the live room) as streams come and go; the stream list announces them
    // in turn.
    void ParticipantListChanged();
    void ContentStreamListChanged();
    void ActiveSpeakerChanged(const std::string& activeSpeaker, const std::string& previousActiveSpeaker);
    void PrimaryStreamChanged(const std::string& primaryStream, const std::string& previousPrimaryStream);
    void HasAudioPlaybackDeviceChanged();
    void RemoteAppConnected(const std::string& remoteAppID);
    void RemoteAppDisconnected(const std::string& remoteAppID);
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
    void UseModerationService(std::shared_ptr<Halvoren::Backend::ModerationService> service);
    void UseSidecarPlaybackManager(std::shared_ptr<DAMSidecarPlaybackManager> manager)
    {
        std::lock_guard lock(initMutex_);
        sidecarPlaybackManager_ = std::move(manager);
    }

    std::unique_ptr<PushToTalkHandler> pushToTalkHandler_;

private:
    template <typename Part>
    std::shared_ptr<Part> Hand(Part* part) const
    {
        return std::shared_ptr<Part>(shared_from_this(), part);
    }
    // The information's and the moderation's signals, the room's too; the room's stream-list and
    // primary-stream signals, the list's too; the room's start and failure, the session part's too.
    void PassOnSignals();
    // What the items of this room reach it by.
    void LinkItems();
    // The common shape of the two start operations; false when the session is already running.
    bool BeginSession(const std::string& sessionKey, bool presenter);
    bool ReadAccount();
    void StoreRoomModeInfo();
    void ConnectToRoomInteractive();
    void ConnectToPresenterRoom();
    void DisableRoomMedia();
    void ApplyMode(RoomMode mode);

    // The parts, made with the room; the later ones refer to the earlier.
    std::unique_ptr<RoomInformation> information_;
    std::unique_ptr<RoomStreamList> roomStreams_;
    std::unique_ptr<RoomModeration> moderation_;
    std::unique_ptr<RoomDrawings> drawings_;
    std::unique_ptr<RoomDataChannel> dataChannel_;
    std::shared_ptr<RoomMediaParticipants> mediaParticipants_;
    std::unique_ptr<RoomSession> session_;

    mutable std::mutex initMutex_;
    bool initialized_ = false;
    // Qt main thread only, as the room's connection events.
    bool connectionLost_ = false;
    Halvoren::ServerConnectionParameters serverParameters_;
    Halvoren::GenericJanusVideoRoomParameters genericRoomParameters_;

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
    std::shared_ptr<SharedPlaybackManager> sharedPlaybackManager_;
    std::shared_ptr<DAMSidecarPlaybackManager> sidecarPlaybackManager_;
    std::shared_ptr<OVLPlaybackManager> ovlPlaybackManager_;
    std::shared_ptr<Halvoren::RecordingManagerInterface> recordingManager_;
    std::shared_ptr<Halvoren::Backend::ConnectivityStatsClient> connectivityStatsClient_;
    std::shared_ptr<Halvoren::Backend::ChatService> chatService_;
    std::shared_ptr<Halvoren::DAMIntegrationService> boxService_;
    std::shared_ptr<Halvoren::DAMIntegrationService> frameIOService_;

public:
    // The moderation's delay before the streams of non-admins go at the session's end; bound after the
    // parts.
    int& endSessionDelayMs;
};
