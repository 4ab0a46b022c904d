#include "modules/Room/StreamRoom.h"

#include <algorithm>
#include <set>

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "AppIntegrationsProcessMonitor.h"
#include "audio/AudioPlaybackDeviceManager.h"
#include "backend/AccountService.h"
#include "backend/AppleTVServiceClient.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/ChatService.h"
#include "backend/DAMServiceClient.h"
#include "backend/Exception.h"
#include "backend/ModerationService.h"
#include "backend/RemoteAppService.h"
#include "backend/SignalingTokenPolicy.h"
#include "capture/StreamCapture.h"
#include "capture/StreamSettings.h"
#include "capture/decklink/DeckLinkManager.h"
#include "capture/decklink/DeckLinkOutputDevice.h"
#include "config/Configuration.h"
#include "display/VideoFrameMetadataHandler.h"
#include "log/Logger.h"
#include "modules/AssetLibrary/DAMIntegrationService.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsManager.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Playback/OVLPlaybackManager.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/Room/PinnedStreamsBroadcastHandler.h"
#include "modules/Room/PushToTalkHandler.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Watermark/ForensicWatermark.h"
#include "room/ConnectivityStatsClient.h"
#include "room/DataChannelMessageType.h"
#include "room/IncomingStreamManager.h"
#include "room/LegacyRecordingManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/RecordingManager.h"
#include "room/VideoRoom.h"
#include "room/stream/VideoQualityAdapter.h"
#include "room/stream/VideoSourceInfo.h"
#include "telemetry/Telemetry.h"

using Halvoren::Logger;
using Halvoren::StreamIdentifier;
using Halvoren::StreamType;
using Halvoren::VideoRoom;
using Halvoren::Backend::BackendAPIService;
using Halvoren::Backend::RoomAccessEntity;

namespace Config = Halvoren::Configuration;

namespace {

constexpr const char* kCategory = "LiveRoom";
constexpr const char* kStreamOnlyRooms = "Rooms.StreamOnlyMode";
constexpr const char* kStreamOnlyRoomId = "room.Id";
constexpr const char* kStreamOnlyRoomHash = "room.Hash";

// A signalling address as it may be logged: no user information, query or fragment, where an
// access token or PIN could travel.
std::string LoggableUrl(const std::string& url)
{
    return QUrl(QString::fromStdString(url))
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString()
        .toStdString();
}

QString Describe(const Halvoren::HTTP::Exception& error)
{
    return QString::fromStdString(error.GetDescription());
}

} // namespace

StreamRoom::StreamRoom() = default;

StreamRoom::~StreamRoom() = default;

// Session.

void StreamRoom::StartInit()
{
    if (IsInitialized()) {
        return;
    }
    const auto remoteApps = Halvoren::Backend::RemoteAppService::Instance();
    connect(remoteApps.get(), &Halvoren::Backend::RemoteAppService::RemoteAppConnected, this,
            &StreamRoom::RemoteAppConnected, Qt::UniqueConnection);
    connect(remoteApps.get(), &Halvoren::Backend::RemoteAppService::RemoteAppDisconnected, this,
            &StreamRoom::RemoteAppDisconnected, Qt::UniqueConnection);
    std::lock_guard lock(initMutex_);
    if (!drawingsManager_) {
        drawingsManager_ = std::make_shared<DrawingsManager>(weak_from_this());
        connect(drawingsManager_.get(), &DrawingsManager::DrawingsEnabledChanged, this,
                &StreamRoom::DrawingsEnabledChanged);
    }
    if (!streamsOrderingHandler_) {
        streamsOrderingHandler_ = std::make_shared<StreamsOrderingHandler>(this);
    }
    if (!frameMetadataManager_) {
        frameMetadataManager_ = std::make_shared<Halvoren::VideoFrameMetadataManager>();
    }
    if (!forensicWatermark_) {
        forensicWatermark_ = std::make_shared<Halvoren::ForensicWatermark>(GetRoomID());
        connect(this, &StreamRoom::RoomIdChanged, forensicWatermark_.get(),
                [this] { forensicWatermark_->SetRoomID(GetRoomID()); });
        connect(this, &StreamRoom::RoomAccessChanged, forensicWatermark_.get(), [this] {
            forensicWatermark_->SetEnabled(roomAccess_ && roomAccess_->IsRoomForensicWatermarkEnabled());
        });
    }
}

std::shared_ptr<Halvoren::ForensicWatermark> StreamRoom::GetForensicWatermark() const
{
    std::lock_guard lock(initMutex_);
    return forensicWatermark_;
}

bool StreamRoom::BeginSession(const std::string& sessionKey, bool presenter)
{
    std::lock_guard lock(initMutex_);
    if (initialized_) {
        const std::string current = presenter ? GetRoomID() : GetRoomHash();
        if (sessionKey.empty() || sessionKey == current) {
            return false;
        }
        initialized_ = false;
    }
    return true;
}

bool StreamRoom::ReadAccount()
{
    const auto account = Halvoren::Backend::AccountService::Instance()->GetAccountInfo();
    if (!account) {
        LOG(Logger::Error, kCategory, "Error getting account information");
        return false;
    }
    SetUserID(account->id);
    SetUserDisplayName(account->displayName);
    SetUserEmail(account->email);
    std::optional<std::string> authType;
    if (account->isUserGuest) {
        authType = "Guest";
    }
    if (account->didUserLogInWithSSO) {
        authType = "SSO";
    }
    if (account->isUserAuthVerified) {
        authType = "Okta";
    }
    if (authType) {
        SetUserAuthType(*authType);
    }
    return true;
}

QFuture<void> StreamRoom::StartInteractive(const std::string& roomHash, const RoomOptions& options)
{
    if (!BeginSession(roomHash, false)) {
        return QtFuture::makeReadyFuture();
    }
    WriteInfo(&RoomInfo::hash, roomHash);
    if (!(roomOptions_ == options)) {
        roomOptions_ = options;
        Q_EMIT RoomModeChanged();
    }
    if (!ReadAccount()) {
        return QtFuture::makeExceptionalFuture<void>(Halvoren::Backend::Exception("No account available", ""));
    }
    const std::weak_ptr<StreamRoom> weak = weak_from_this();
    // The answer is applied on the GUI thread, and only while the room lives: the steps continue on the
    // application, since a room released mid-request would leave a step bound to it unfinished.
    return BackendAPIService::Instance()
        ->GetRoomAccessByHash(roomHash)
        .then(QCoreApplication::instance(),
              [weak](const RoomAccessEntity& response) {
                  const auto self = weak.lock();
                  if (!self) {
                      return;
                  }
                  self->HandleRoomAccessResponse(response);
                  self->CompleteInit();
              })
        .onFailed(QCoreApplication::instance(), [weak](const Halvoren::HTTP::Exception& error) {
            LOG(Logger::Error, kCategory, "Error getting room access information: code=%i, %s",
                error.GetHttpStatusCode(), error.GetDescription().c_str());
            if (const auto self = weak.lock()) {
                Q_EMIT self->InitFailed(Describe(error));
            }
            // The caller learns that the room was not entered.
            error.raise();
        });
}

QFuture<void> StreamRoom::StartPresenter(const Halvoren::GenericJanusVideoRoomParameters& parameters)
{
    if (!BeginSession(parameters.roomId, true)) {
        return QtFuture::makeReadyFuture();
    }
    serverParameters_ = {{}, {}, parameters.signalingUrl, 2};
    genericRoomParameters_ = parameters;
    WriteInfo(&RoomInfo::id, parameters.roomId);
    const RoomOptions options{2, RoomMode::StreamOnly, 0, 25};
    if (!(roomOptions_ == options)) {
        roomOptions_ = options;
        Q_EMIT RoomModeChanged();
    }
    if (!ReadAccount()) {
        return QtFuture::makeExceptionalFuture<void>(Halvoren::Backend::Exception("No account available", ""));
    }
    CompleteInit();
    return QtFuture::makeReadyFuture();
}

void StreamRoom::CompleteInit()
{
    UpdateRoomMode(true);
    if (roomOptions_.type == 0) {
        const std::string roomId = GetRoomID();
        if (!moderationService_) {
            moderationService_ = std::make_shared<Halvoren::Backend::ModerationService>(roomId);
            connect(moderationService_.get(), &Halvoren::Backend::ModerationService::DnDLockdownStatusChanged, this,
                    [this](bool locked) { SetRoomLocked(locked); });
            connect(moderationService_.get(), &Halvoren::Backend::ModerationService::DnDAccessParticipantListChanged,
                    this, &StreamRoom::WaitingParticipantListChanged);
            connect(moderationService_.get(), &Halvoren::Backend::ModerationService::RoomEndSessionAccepted, this,
                    &StreamRoom::RoomEndSessionAccepted);
        }
        {
            std::lock_guard lock(initMutex_);
            if (!recordingManager_ && roomAccess_->IsRoomRecordingEnabled()) {
                if (roomAccess_->IsRoomRecordingV2Enabled()) {
                    recordingManager_ = std::make_shared<Halvoren::RecordingManager>(roomAccess_->UserCanRecord());
                } else {
                    recordingManager_ = std::make_shared<Halvoren::LegacyRecordingManager>();
                }
            }
            if (!pinnedStreamsHandler_) {
                pinnedStreamsHandler_ = std::make_shared<PinnedStreamsBroadcastHandler>(
                    weak_from_this(), streamsOrderingHandler_, recordingManager_);
            }
        }
        if (!chatService_) {
            chatService_ = std::make_shared<Halvoren::Backend::ChatService>(roomId, GetRoomHash(), moderationService_,
                                                                            recordingManager_);
        }
        Halvoren::Backend::AppleTVServiceClient::Instance()->ConnectRoom(roomId, moderationService_);
        const auto remoteInput = Halvoren::RemoteInputHandler::Instance();
        // Granted users only, and never the system's own shortcuts (quit, close, switch away...).
        remoteInput->Init(Halvoren::RemoteInputOptions{true, true});
        remoteInput->SetDelegate(std::weak_ptr<Halvoren::RemoteInputDelegate>(shared_from_this()));
    }
    {
        std::lock_guard lock(initMutex_);
        initialized_ = true;
    }
    Q_EMIT InitCompleted();
}

void StreamRoom::Terminate()
{
    VideoRoom::Instance()->RemoveRoomStatusListener(this);
    std::lock_guard lock(initMutex_);
    initialized_ = false;
    {
        std::lock_guard info(infoMutex_);
        roomInfo_ = {};
    }
    if (!roomAudioDisabled_) {
        roomAudioDisabled_ = true;
        Q_EMIT IsRoomAudioDisabledChanged();
    }
    if (!roomVideoDisabled_) {
        roomVideoDisabled_ = true;
        Q_EMIT IsRoomVideoDisabledChanged();
    }
    std::unordered_map<std::string, std::shared_ptr<StreamItem>> released;
    {
        std::lock_guard streams(streamsMutex_);
        released.swap(streams_);
    }
    frameMetadataManager_.reset();
    videoQualityAdapter_.reset();
    streamsOrderingHandler_.reset();
    pinnedStreamsHandler_.reset();
    if (drawingsManager_) {
        drawingsManager_->disconnect(this);
        disconnect(drawingsManager_.get(), nullptr, this, nullptr);
        drawingsManager_.reset();
    }
    sharedPlaybackManager_.reset();
    sidecarPlaybackManager_.reset();
    ovlPlaybackManager_.reset();
    connectivityStatsClient_.reset();
    if (moderationService_) {
        disconnect(moderationService_.get(), nullptr, this, nullptr);
        moderationService_.reset();
    }
    boxService_.reset();
    frameIOService_.reset();
    Halvoren::Backend::AppleTVServiceClient::Instance()->DisconnectRoom();
    AppIntegrationsProcessMonitor::GetInstance()->DisableMonitoring();
}

bool StreamRoom::IsInitialized() const
{
    std::lock_guard lock(initMutex_);
    return initialized_;
}

// Connection modes.

void StreamRoom::ConnectToRoom()
{
    if (!BackendAPIService::Instance()->IsTemporaryConnectionInfo()) {
        StoreRoomModeInfo();
    }
    if (roomOptions_.type == 2) {
        ConnectToPresenterRoom();
    } else if (roomOptions_.type == 0) {
        ConnectToRoomInteractive();
    }
}

void StreamRoom::StoreRoomModeInfo()
{
    const std::string roomId = GetRoomID();
    if (roomOptions_.mode == RoomMode::StreamOnly) {
        if (!Config::FindStringInArrayProperty(kStreamOnlyRooms, roomId)
            && !Config::AddStringToArrayProperty(kStreamOnlyRooms, roomId)) {
            Config::RemoveProperty(kStreamOnlyRooms);
            Config::AddStringToArrayProperty(kStreamOnlyRooms, roomId);
        }
        Config::SetPropertyString(kStreamOnlyRoomId, roomId);
        Config::SetPropertyString(kStreamOnlyRoomHash, GetRoomHash());
    } else {
        Config::RemoveStringFromArrayProperty(kStreamOnlyRooms, roomId);
    }
}

void StreamRoom::DisableRoomMedia()
{
    SetRoomAudioDisabled(true);
    SetRoomVideoDisabled(true);
}

void StreamRoom::ConnectToRoomInteractive()
{
    DisableRoomMedia();
    const auto backend = BackendAPIService::Instance();
    const auto connectionInfo = backend->GetConnectionInfo();
    const auto authProvider = backend->GetAuthProvider();
    const auto token = authProvider ? authProvider->GetAccessToken() : std::nullopt;
    if (!token) {
        LOG(Logger::Error, kCategory, "No access token");
        return;
    }
    const std::string roomId = GetRoomID();
    const std::weak_ptr<StreamRoom> weak = weak_from_this();
    backend->GetRoomConnectionInfo(roomId)
        .then(QCoreApplication::instance(),
              [weak, roomId, connectionInfo, token](const Halvoren::Backend::RoomConnectionInfo& info) {
                  const auto self = weak.lock();
                  if (!self) {
                      return;
                  }
                  // The handshake carries the account's token: only to where the service's word reaches.
                  const std::string refusal = Halvoren::Backend::SignalingTokenRefusal(info, connectionInfo.hostname);
                  if (!refusal.empty()) {
                      LOG(Logger::Error, kCategory, "Refusing to connect to room ID %s at %s: %s", roomId.c_str(),
                          LoggableUrl(info.signalingUrl).c_str(), refusal.c_str());
                      return;
                  }
                  LOG(Logger::Debug, kCategory, "Connecting to room ID %s using signaling URL %s", roomId.c_str(),
                      LoggableUrl(info.signalingUrl).c_str());
                  self->serverParameters_ = {connectionInfo.hostname, connectionInfo.port, info.signalingUrl, 0};
                  const RoomMode mode = self->GetRoomMode();
                  const int result = self->StartConnection(self->serverParameters_, Halvoren::TokenConnectionParameters{token},
                                                           mode == RoomMode::Conference,
                                                           {mode != RoomMode::StreamOnly, true, true});
                  if (result == -1) {
                      LOG(Logger::Error, kCategory, "Connection failed");
                      return;
                  }
                  LOG(Logger::Info, kCategory, "Successfully connected");
                  Halvoren::Telemetry::SetUpRoomContext(self->GetRoomHash(), self->GetRoomName(),
                                                        self->GetOrganizationID());
              })
        .onFailed(QCoreApplication::instance(), [](const Halvoren::HTTP::Exception& error) {
            LOG(Logger::Error, kCategory, "Error getting room connection information: code=%i, %s",
                error.GetHttpStatusCode(), error.GetDescription().c_str());
        });
}

void StreamRoom::ConnectToPresenterRoom()
{
    DisableRoomMedia();
    LOG(Logger::Debug, kCategory, "Connecting to presenter room ID %s using signaling URL %s", GetRoomID().c_str(),
        LoggableUrl(serverParameters_.signalingUrl).c_str());
    if (StartConnection(serverParameters_, genericRoomParameters_, false, {false, false, false}) == -1) {
        LOG(Logger::Error, kCategory, "Connection failed");
    }
}

int StreamRoom::StartConnection(const Halvoren::ServerConnectionParameters& server,
                                const Halvoren::TokenConnectionParameters& parameters, bool publishPrimaryStream,
                                const Halvoren::SubscriptionOptions& options)
{
    return VideoRoom::Instance()->StartConnection(weak_from_this(), server, parameters, publishPrimaryStream, options);
}

int StreamRoom::StartConnection(const Halvoren::ServerConnectionParameters& server,
                                const Halvoren::GenericJanusVideoRoomParameters& parameters,
                                bool publishPrimaryStream, const Halvoren::SubscriptionOptions& options)
{
    return VideoRoom::Instance()->StartConnection(weak_from_this(), server, parameters, publishPrimaryStream, options);
}

void StreamRoom::RoomConnectionLost()
{
    if (connectionLost_)
        return;
    connectionLost_ = true;
    LOG(Halvoren::Logger::Warning, kCategory, "Room connection lost; reconnecting");
    Q_EMIT ConnectionLostChanged(true);
}

void StreamRoom::RoomConnectionComplete()
{
    if (connectionLost_) {
        connectionLost_ = false;
        LOG(Halvoren::Logger::Info, kCategory, "Room connection restored");
        Q_EMIT ConnectionLostChanged(false);
    }
    // Kicks and mutes of the connection (a new one after every reconnection) reach the room.
    VideoRoom::Instance()->AddRoomStatusListener(this);
    connect(Halvoren::Stream::AudioPlaybackDeviceManager::Instance().get(),
            &Halvoren::Stream::AudioPlaybackDeviceManager::SpeakerDeviceIndexChanged, this,
            &StreamRoom::HasAudioPlaybackDeviceChanged, Qt::UniqueConnection);
    const std::string roomId = GetRoomID();
    const std::string userId = GetUserID();
    {
        std::lock_guard lock(initMutex_);
        if (!connectivityStatsClient_) {
            connectivityStatsClient_ = std::make_shared<Halvoren::Backend::ConnectivityStatsClient>(roomId, userId);
        }
        if (roomAccess_->IsRoomDamBoxEnabled() && !boxService_) {
            boxService_ = std::make_shared<Halvoren::DAMIntegrationService>(Halvoren::DAMIntegrationType::Box);
            frameIOService_ = std::make_shared<Halvoren::DAMIntegrationService>(Halvoren::DAMIntegrationType::FrameIO);
            sidecarPlaybackManager_ = std::make_shared<DAMSidecarPlaybackManager>(
                userId, roomOptions_.mode == RoomMode::StreamOnly,
                std::make_shared<Halvoren::Backend::DAMServiceClient>(roomId));
        }
        if (!sharedPlaybackManager_) {
            sharedPlaybackManager_ = std::make_shared<SharedPlaybackManager>();
            const std::weak_ptr<StreamRoom> weak = weak_from_this();
            sharedPlaybackManager_->SetRoomStreamLookup([weak](const std::string& streamId) {
                const auto self = weak.lock();
                return self && self->GetStream(streamId) != nullptr;
            });
            sharedPlaybackManager_->SetSender([weak](const std::string& text) {
                const auto self = weak.lock();
                return self && self->SendDataChannelMessage(text);
            });
        }
        if (!ovlPlaybackManager_) {
            ovlPlaybackManager_ = std::make_shared<OVLPlaybackManager>();
        }
    }
    AppIntegrationsProcessMonitor::GetInstance()->EnableMonitoring();
}

void StreamRoom::SetRoomMode(RoomMode mode)
{
    if (mode != roomOptions_.mode) {
        roomOptions_.mode = mode;
        Q_EMIT RoomModeChanged();
    }
}

// Room access and information.

void StreamRoom::UpdateRoomInformation()
{
    const std::weak_ptr<StreamRoom> weak = weak_from_this();
    BackendAPIService::Instance()
        ->GetRoomAccessByHash(GetRoomHash())
        .then(QCoreApplication::instance(),
              [weak](const RoomAccessEntity& response) {
                  if (const auto self = weak.lock()) {
                      self->HandleRoomAccessResponse(response);
                  }
              })
        .onFailed(QCoreApplication::instance(), [](const Halvoren::HTTP::Exception& error) {
            LOG(Logger::Error, kCategory, "Error getting room access information: code=%i, %s",
                error.GetHttpStatusCode(), error.GetDescription().c_str());
        });
}

void StreamRoom::HandleRoomAccessResponse(const RoomAccessEntity& response)
{
    switch (response.accessKind) {
    case RoomAccessEntity::AccessKind::Minimal:
        if (!response.minimalRoom) {
            throw Halvoren::Backend::Exception("Room access: invalid response", "403");
        }
        SetRoomInformation(*response.minimalRoom);
        SetRoomAccess(std::make_shared<RoomAccess>());
        break;
    case RoomAccessEntity::AccessKind::Full:
        if (!response.fullRoom || !response.fullUser) {
            throw Halvoren::Backend::Exception("Room access: invalid response", "403");
        }
        SetRoomInformation(*response.fullRoom);
        SetRoomAccess(std::make_shared<RoomAccess>(*response.fullRoom, *response.fullUser));
        UpdateRoomMode(false);
        break;
    case RoomAccessEntity::AccessKind::Anonymous:
        SetRoomAccess(std::make_shared<RoomAccess>());
        throw Halvoren::Backend::Exception("Room access: not logged in", "401");
    }
}

void StreamRoom::SetRoomAccess(std::shared_ptr<RoomAccess> access)
{
    if (!access || *access == *roomAccess_) {
        return;
    }
    const bool mfaBefore = roomAccess_->IsRoomMfaRequired();
    roomAccess_ = std::move(access);
    if (mfaBefore != roomAccess_->IsRoomMfaRequired()) {
        Q_EMIT IsRoomMFAChanged();
    }
    Q_EMIT RoomAccessChanged();
}

void StreamRoom::SetRoomInformation(const RoomAccessEntity::MinimalRoom& room)
{
    if (WriteInfo(&RoomInfo::id, room.id)) {
        Q_EMIT RoomIdChanged();
    }
    SetRoomName(room.displayName.value_or(""));
    SetRoomPublic(room.isPublic);
    SetLobbyParticipantCount(0);
    SetRoomLocked(room.roomState.isDndActive);
    SetRoomLink("https://" + BackendAPIService::Instance()->GetHostname() + "/rooms/" + room.roomHash);
}

void StreamRoom::SetRoomInformation(const RoomAccessEntity::FullRoom& room)
{
    if (WriteInfo(&RoomInfo::id, room.id)) {
        Q_EMIT RoomIdChanged();
    }
    SetRoomOwner(room.creator.displayName);
    SetRoomName(room.displayName.value_or(""));
    SetRoomPublic(room.isPublic);
    // The list may keep those who have left: only those still in the room count.
    int inTheRoom = 0;
    if (room.participants) {
        inTheRoom = static_cast<int>(std::count_if(room.participants->begin(), room.participants->end(),
                                                   [](const auto& participant) { return !participant.leftAt; }));
    }
    SetLobbyParticipantCount(inTheRoom);
    SetRoomLocked(room.roomState.isDndActive);
    SetOrganizationID(room.organizationId);
    SetRoomLink("https://" + BackendAPIService::Instance()->GetHostname() + "/rooms/" + GetRoomHash());
}

void StreamRoom::UpdateRoomMode(bool consultList)
{
    if (roomOptions_.type == 2) {
        return;
    }
    const std::string roomId = GetRoomID();
    const bool listed = consultList && !roomId.empty() && Config::FindStringInArrayProperty(kStreamOnlyRooms, roomId);
    if (roomOptions_.mode == RoomMode::Recording) {
        return;
    }
    if (roomAccess_->UserIsViewerOnly()) {
        ApplyMode(RoomMode::ViewOnly);
    } else if (roomOptions_.mode == RoomMode::StreamOnly || listed) {
        ApplyMode(RoomMode::StreamOnly);
    } else {
        ApplyMode(RoomMode::Conference);
    }
}

void StreamRoom::ApplyMode(RoomMode mode)
{
    SetRoomMode(mode);
}

// Identity.

bool StreamRoom::SetIdentity(std::string StreamRoom::*member, const std::string& value)
{
    std::lock_guard lock(infoMutex_);
    if (this->*member == value) {
        return false;
    }
    this->*member = value;
    if (member == &StreamRoom::userID_) {
        const StreamType type =
            roomOptions_.mode == RoomMode::Recording ? StreamType::RecordingAgent : StreamType::Participant;
        localParticipantStreamID_ = StreamIdentifier(type, value, value, {}).ToString(true);
    }
    return true;
}

void StreamRoom::SetUserID(const std::string& id)
{
    if (SetIdentity(&StreamRoom::userID_, id)) {
        Q_EMIT UserIdChanged();
    }
}

void StreamRoom::SetUserDisplayName(const std::string& name)
{
    if (SetIdentity(&StreamRoom::userDisplayName_, name)) {
        Q_EMIT UserDisplayNameChanged();
    }
}

void StreamRoom::SetUserEmail(const std::string& email)
{
    if (SetIdentity(&StreamRoom::userEmail_, email)) {
        Q_EMIT UserEmailChanged();
    }
}

void StreamRoom::SetUserAuthType(const std::string& type)
{
    if (SetIdentity(&StreamRoom::userAuthType_, type)) {
        Q_EMIT UserAuthTypeChanged();
    }
}

std::string StreamRoom::GetUserID() const
{
    std::lock_guard lock(infoMutex_);
    return userID_;
}

std::string StreamRoom::GetUserDisplayName() const
{
    std::lock_guard lock(infoMutex_);
    return userDisplayName_;
}

std::string StreamRoom::GetUserEmail() const
{
    std::lock_guard lock(infoMutex_);
    return userEmail_;
}

std::string StreamRoom::GetUserAuthType() const
{
    std::lock_guard lock(infoMutex_);
    return userAuthType_;
}

// Room properties.

std::string StreamRoom::ReadInfo(const std::string RoomInfo::*field) const
{
    std::lock_guard lock(infoMutex_);
    return roomInfo_.*field;
}

std::optional<std::string> StreamRoom::WriteInfo(std::string RoomInfo::*field, const std::string& value)
{
    std::lock_guard lock(infoMutex_);
    if (roomInfo_.*field == value) {
        return std::nullopt;
    }
    return std::exchange(roomInfo_.*field, value);
}

std::string StreamRoom::GetRoomID() const { return ReadInfo(&RoomInfo::id); }
std::string StreamRoom::GetRoomHash() const { return ReadInfo(&RoomInfo::hash); }
std::string StreamRoom::GetRoomName() const { return ReadInfo(&RoomInfo::name); }
std::string StreamRoom::GetRoomOwner() const { return ReadInfo(&RoomInfo::owner); }
std::string StreamRoom::GetRoomLink() const { return ReadInfo(&RoomInfo::link); }
std::string StreamRoom::GetOrganizationID() const { return ReadInfo(&RoomInfo::organizationId); }

void StreamRoom::SetRoomName(const std::string& name)
{
    if (const auto previous = WriteInfo(&RoomInfo::name, name)) {
        Q_EMIT RoomNameChanged(*previous, name);
    }
}

void StreamRoom::SetRoomOwner(const std::string& owner)
{
    if (const auto previous = WriteInfo(&RoomInfo::owner, owner)) {
        Q_EMIT RoomOwnerChanged(*previous, owner);
    }
}

void StreamRoom::SetRoomLink(const std::string& link)
{
    if (WriteInfo(&RoomInfo::link, link)) {
        Q_EMIT RoomLinkChanged();
    }
}

void StreamRoom::SetOrganizationID(const std::string& id)
{
    WriteInfo(&RoomInfo::organizationId, id);
}

void StreamRoom::SetLobbyParticipantCount(int count)
{
    {
        std::lock_guard lock(infoMutex_);
        if (lobbyParticipantCount_ == count) {
            return;
        }
        lobbyParticipantCount_ = count;
    }
    Q_EMIT LobbyParticipantCountChanged();
}

int StreamRoom::GetLobbyParticipantCount() const
{
    std::lock_guard lock(infoMutex_);
    return lobbyParticipantCount_;
}

void StreamRoom::SetRoomPublic(bool isPublic)
{
    if (roomInfo_.isPublic != isPublic) {
        roomInfo_.isPublic = isPublic;
        Q_EMIT IsRoomPublicChanged();
    }
}

void StreamRoom::SetRoomLocked(bool locked)
{
    if (roomInfo_.isLocked != locked) {
        roomInfo_.isLocked = locked;
        Q_EMIT IsRoomLockedChanged();
    }
}

bool StreamRoom::RequestRoomLockdownChange(bool locked)
{
    const auto access = roomAccess_;
    if (!access || !access->UserCanEnableDnD()) {
        LOG(Logger::Warning, kCategory, "Not %s the room: no right to switch do-not-disturb",
            locked ? "locking" : "unlocking");
        return false;
    }
    if (!moderationService_) {
        return false;
    }
    moderationService_->DnDRequestLockdownChange(locked);
    SetRoomLocked(locked);
    return true;
}

bool StreamRoom::IsRoomMFA() const
{
    const auto access = roomAccess_;
    return access->IsRoomMfaRequired();
}

int StreamRoom::DnDGetParticipantsWaitingCount() const
{
    return roomInfo_.isLocked && moderationService_ ? moderationService_->DnDGetAccessParticipantListCount() : 0;
}

// Room audio.

void StreamRoom::SetRoomAudioDisabled(bool disabled)
{
    if (roomAudioDisabled_ != disabled) {
        roomAudioDisabled_ = disabled;
        Q_EMIT IsRoomAudioDisabledChanged();
    }
}

void StreamRoom::SetRoomVideoDisabled(bool disabled)
{
    if (roomVideoDisabled_ != disabled) {
        roomVideoDisabled_ = disabled;
        Q_EMIT IsRoomVideoDisabledChanged();
    }
}

void StreamRoom::SetRoomParticipantAudioPlaybackVolume(float volume)
{
    if (participantPlaybackVolume_ != volume) {
        participantPlaybackVolume_ = volume;
        Q_EMIT RoomParticipantAudioPlaybackVolumeChanged();
    }
}

void StreamRoom::SetRoomStreamAudioPlaybackVolume(float volume)
{
    if (streamPlaybackVolume_ != volume) {
        streamPlaybackVolume_ = volume;
        Q_EMIT RoomStreamAudioPlaybackVolumeChanged();
    }
}

void StreamRoom::SetRoomAudioPlaybackMuted(bool muted)
{
    if (roomAudioPlaybackMuted_ != muted) {
        roomAudioPlaybackMuted_ = muted;
        Q_EMIT IsRoomAudioPlaybackMutedChanged();
    }
}

bool StreamRoom::HasAudioPlaybackDevice() const
{
    return Halvoren::Stream::AudioPlaybackDeviceManager::Instance()->HasSelectedDevice();
}

void StreamRoom::SetNoiseSuppression(Halvoren::NoiseSuppressionLevel level)
{
    noiseSuppression_ = level;
    if (const auto stream = GetLocalParticipantStream()) {
        stream->SetNoiseSuppression(level);
    }
}

void StreamRoom::SetPushToTalkKey(const std::string& key)
{
    if (pushToTalkHandler_) {
        pushToTalkHandler_->SetPushToTalkKey(key);
    }
}

// Streams.

void StreamRoom::AddStream(std::shared_ptr<StreamItem> item)
{
    if (!item) {
        return;
    }
    const std::string key = item->GetKey();
    {
        std::lock_guard lock(streamsMutex_);
        if (!streams_.emplace(key, item).second) {
            LOG(Logger::Warning, kCategory, "Attempting to add already existing stream: %s", key.c_str());
            return;
        }
    }
    connect(item.get(), &StreamItem::IsVideoCaptureEnabledChanged, this,
            [this, key] { OnStreamVideoEnabledChanged(key); }, Qt::QueuedConnection);
    connect(item.get(), &StreamItem::IsAudioCaptureEnabledChanged, this,
            [this, key] { OnStreamMicEnabledChanged(key); }, Qt::QueuedConnection);
    connect(item.get(), &StreamItem::IsPoppedOutChanged, this, [this, key] { OnStreamIsPoppedOutChanged(key); },
            Qt::QueuedConnection);
    connect(item.get(), &StreamItem::IsPublisherChanged, this, [this, key] { OnStreamIsPublisherChanged(key); },
            Qt::QueuedConnection);
    OnStreamAdded(item);
}

void StreamRoom::OnStreamAdded(const std::shared_ptr<StreamItem>& item)
{
    if (const auto ordering = GetStreamsOrderingHandler()) {
        ordering->AddStream(item);
    }
    if (item->IsParticipant()) {
        Q_EMIT ParticipantListChanged();
    } else {
        Q_EMIT ContentStreamListChanged();
    }
    if (const auto playback = GetStreamPlaybackManager()) {
        playback->SetUpDataChannelPlaybackInfo(item->GetKey(), item->GetStreamType(), item->GetStreamDirection());
    }
    if (item->GetStreamType() == StreamType::OVL) {
        if (const auto editor = GetOVLPlaybackManager()) {
            editor->StartMetadataObserver(item->GetKey());
        }
    }
}

void StreamRoom::AddOutgoingStream(std::shared_ptr<Halvoren::StreamCapture> capture, const std::string& streamId,
                                   const std::string& name)
{
    LOG(Logger::Debug, kCategory, "Adding outgoing stream: %s", streamId.c_str());
    AddStream(StreamItem::CreateOutgoing(shared_from_this(), streamId, name, std::move(capture)));
}

void StreamRoom::AddIncomingStream(const std::string& streamId)
{
    const StreamIdentifier identifier(streamId, true);
    const bool noPublisher = identifier.type == StreamType::AppleTV || identifier.type == StreamType::Dummy
        || identifier.type == StreamType::RecordingAgent;
    const auto room = VideoRoom::Instance();
    const bool publisher = !noPublisher && room->IsPublisherStream(streamId);
    const std::string name = room->GetIncomingStreamDisplayName(streamId);
    if (const auto item = GetStream(streamId)) {
        LOG(Logger::Debug, kCategory, "Updating incoming stream (%spublisher): %s", publisher ? "" : "!",
            streamId.c_str());
        item->SetIsPublisher(publisher);
        item->SetName(QString::fromStdString(name));
        return;
    }
    LOG(Logger::Debug, kCategory, "Adding incoming stream (%spublisher): %s", publisher ? "" : "!", streamId.c_str());
    AddStream(StreamItem::CreateIncoming(shared_from_this(), streamId, name, publisher));
}

void StreamRoom::OnIncomingStreamAdded(const std::string&) {}

void StreamRoom::AddDummyStream(const std::string& streamId, const std::string& name)
{
    LOG(Logger::Debug, kCategory, "Adding dummy stream: %s", streamId.c_str());
    AddStream(StreamItem::CreateDummy(shared_from_this(), streamId, name));
}

void StreamRoom::RemoveStream(const std::string& streamId)
{
    BeforeStreamRemoved(streamId);
    {
        std::lock_guard lock(streamsMutex_);
        streams_.erase(streamId);
    }
    OnStreamRemoved(streamId);
}

void StreamRoom::BeforeStreamRemoved(const std::string& streamId)
{
    StopDeckLinkOutput(streamId);
    if (videoQualityAdapter_) {
        videoQualityAdapter_->OnParticipantRemoved(streamId);
    }
}

void StreamRoom::OnStreamRemoved(const std::string& streamId)
{
    const StreamIdentifier identifier(streamId, true);
    if (drawingsManager_) {
        drawingsManager_->RemoveParticipantDrawings(streamId);
    }
    if (const auto ordering = GetStreamsOrderingHandler()) {
        ordering->RemoveStream(streamId);
    }
    VideoRoom::Instance()->GetIncomingStreamManager()->ClearStreamState(streamId);
    if (identifier.type == StreamType::Participant) {
        Q_EMIT ParticipantListChanged();
    } else {
        Q_EMIT ContentStreamListChanged();
    }
}

void StreamRoom::OnStreamStopped(const std::string& streamId)
{
    const StreamType type = StreamIdentifier(streamId, true).type;
    if (type == StreamType::OVL) {
        if (const auto editor = GetOVLPlaybackManager()) {
            editor->StopMetadataObserver(streamId);
        }
    } else if (type == StreamType::DAM) {
        if (const auto sidecar = GetSidecarPlaybackManager()) {
            sidecar->StopDAMSidecarStream(streamId);
        }
    }
}

void StreamRoom::StartOutgoingStreams()
{
    const std::string local = GetLocalParticipantStreamID();
    const auto room = VideoRoom::Instance();
    for (const auto& item : GetStreams()) {
        if (item->GetStreamDirection() != Halvoren::StreamDirection::Outgoing || item->GetStreamType() == StreamType::DAM
            || item->GetKey() == local) {
            continue;
        }
        if (const auto* settings = room->GetOutgoingStreamManager()->GetStreamSettings(item->GetKey())) {
            room->StartOutgoingStream(*settings, item->GetKey());
        }
    }
}

Halvoren::BasicStreamSettings StreamRoom::ApplyPrimaryOutgoingStreamSettings()
{
    // Settings the stream already has (a reconnection) stand; a first join takes the saved devices.
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    const std::string streamId = GetLocalParticipantStreamID();
    if (!outgoing->GetStreamSettings(streamId)) {
        outgoing->ApplyStreamSettings(streamId, MainDeviceSettingsController::LoadStreamSettingsFromConfig());
    }
    const auto* settings = outgoing->GetStreamSettings(streamId);
    return settings ? settings->GetBasicSettings() : Halvoren::BasicStreamSettings{};
}

void StreamRoom::HandleVideoFrame(const std::string& streamId, const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    std::shared_ptr<StreamItem> item;
    {
        std::lock_guard lock(streamsMutex_);
        const auto found = streams_.find(streamId);
        if (found == streams_.end()) {
            return;
        }
        item = found->second;
    }
    item->SetCurrentFrame(frame);
}

void StreamRoom::HandleAudioSegment(const std::string& streamId, const void* samples, int bitsPerSample,
                                    int sampleRate, size_t channels, size_t frames, int64_t timestamp)
{
    if (const auto item = GetStream(streamId)) {
        item->HandleAudioSegment(samples, bitsPerSample, sampleRate, channels, frames, timestamp);
    }
}

void StreamRoom::ProcessVideoSourceInfo(const Halvoren::VideoSourceInfo& info)
{
    if (const auto item = GetStream(info.streamId)) {
        item->SetSourceName(QString::fromStdString(info.sourceName));
        item->SetSourceFrameRate(info.frameRate);
    }
}

std::shared_ptr<StreamItem> StreamRoom::GetStream(const std::string& streamId)
{
    std::lock_guard lock(streamsMutex_);
    const auto found = streams_.find(streamId);
    return found == streams_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<StreamItem>> StreamRoom::GetStreams()
{
    std::lock_guard lock(streamsMutex_);
    std::vector<std::shared_ptr<StreamItem>> items;
    items.reserve(streams_.size());
    for (const auto& [key, item] : streams_) {
        items.push_back(item);
    }
    return items;
}

bool StreamRoom::HasStream(const std::string& streamId)
{
    std::lock_guard lock(streamsMutex_);
    return streams_.contains(streamId);
}

std::shared_ptr<StreamItem> StreamRoom::GetActiveSpeaker()
{
    return GetStream(GetActiveSpeakerID());
}

std::shared_ptr<StreamItem> StreamRoom::GetPrimaryStream()
{
    return GetStream(GetPrimaryStreamID());
}

std::string StreamRoom::GetLocalParticipantStreamID() const
{
    std::lock_guard lock(infoMutex_);
    return localParticipantStreamID_;
}

std::shared_ptr<StreamItem> StreamRoom::GetLocalParticipantStream()
{
    return GetStream(GetLocalParticipantStreamID());
}

std::shared_ptr<StreamItem> StreamRoom::GetDAMStream(const std::string& coreId)
{
    std::lock_guard lock(streamsMutex_);
    for (const auto& [key, item] : streams_) {
        const StreamIdentifier identifier = item->GetID();
        if (identifier.type == StreamType::DAM && identifier.coreID == coreId) {
            return item;
        }
    }
    return nullptr;
}

std::shared_ptr<StreamItem> StreamRoom::GetParticipantStreamForUser(const std::string& userId)
{
    std::lock_guard lock(streamsMutex_);
    for (const auto& [key, item] : streams_) {
        const StreamIdentifier identifier = item->GetID();
        if (identifier.type == StreamType::Participant && identifier.ownerID == userId) {
            return item;
        }
    }
    return nullptr;
}

bool StreamRoom::HasDAMStream(const std::string& streamId, Halvoren::DAMIntegrationType type)
{
    const auto sidecar = GetSidecarPlaybackManager();
    const auto record = sidecar ? sidecar->GetDAMPlaybackInfo(streamId) : nullptr;
    return record && record->integrationType == type;
}

std::string StreamRoom::GetDisplayNameForUser(const std::string& userId)
{
    if (userId == GetUserID()) {
        return GetUserDisplayName();
    }
    const auto stream = GetParticipantStreamForUser(userId);
    return stream ? stream->GetName().toStdString() : std::string();
}

std::string StreamRoom::GetDisplayNameOfStreamOwner(const std::string& streamId)
{
    return GetDisplayNameForUser(StreamIdentifier(streamId, true).ownerID);
}

bool StreamRoom::IsStreamOwnedByUser(const StreamIdentifier& identifier)
{
    // An asset stream is captured by every client; its record names who started it.
    if (identifier.type == StreamType::DAM) {
        const auto sidecar = GetSidecarPlaybackManager();
        if (const auto record = sidecar ? sidecar->GetDAMPlaybackInfo(identifier.ToString(true)) : nullptr) {
            return record->ownerId == GetUserID();
        }
    }
    return identifier.ownerID == GetUserID();
}

namespace {
template <typename Predicate>
int CountStreams(const std::unordered_map<std::string, std::shared_ptr<StreamItem>>& streams, Predicate predicate)
{
    int count = 0;
    for (const auto& [key, item] : streams) {
        count += predicate(*item) ? 1 : 0;
    }
    return count;
}
} // namespace

int StreamRoom::GetContentStreamCount()
{
    std::lock_guard lock(streamsMutex_);
    return CountStreams(streams_, [](const StreamItem& item) { return item.IsContentStream(); });
}

int StreamRoom::GetParticipantCount()
{
    std::lock_guard lock(streamsMutex_);
    return CountStreams(streams_, [](const StreamItem& item) { return item.IsParticipant(); });
}

int StreamRoom::GetActiveParticipantCount()
{
    std::lock_guard lock(streamsMutex_);
    return CountStreams(streams_, [](const StreamItem& item) { return item.IsParticipant() && item.IsPublisher(); });
}

int StreamRoom::GetViewerCount()
{
    std::lock_guard lock(streamsMutex_);
    return CountStreams(streams_, [](const StreamItem& item) { return !item.IsPublisher(); });
}

void StreamRoom::OnStreamVideoEnabledChanged(const std::string& streamId)
{
    if (streamId == GetLocalParticipantStreamID()) {
        VideoRoom::Instance()->GetIncomingStreamManager()->BroadcastLocalState();
    }
}

void StreamRoom::OnStreamMicEnabledChanged(const std::string& streamId)
{
    OnStreamVideoEnabledChanged(streamId);
}

void StreamRoom::OnStreamIsPoppedOutChanged(const std::string&) {}

void StreamRoom::OnStreamIsPublisherChanged(const std::string&) {}

bool StreamRoom::RemoveStreamForRoom(const std::string& streamId)
{
    // A control can be reached from QML whatever the user may do: the right is checked here.
    if (!roomAccess_->UserCanKickFromRoom()) {
        LOG(Logger::Warning, kCategory, "Not removing %s from the room: no right to remove participants",
            streamId.c_str());
        return false;
    }
    KickFromRoom(streamId);
    return true;
}

bool StreamRoom::MuteStreamForRoom(const std::string& streamId)
{
    if (!roomAccess_->UserCanMuteAll()) {
        LOG(Logger::Warning, kCategory, "Not muting %s for the room: no right to mute participants", streamId.c_str());
        return false;
    }
    MuteParticipant(streamId);
    return true;
}

bool StreamRoom::MuteAllForRoom()
{
    const auto access = roomAccess_;
    if (!access || !access->UserCanMuteAll()) {
        LOG(Logger::Warning, kCategory, "Not muting everyone: no right to mute participants");
        return false;
    }
    MuteEveryone();
    return true;
}

bool StreamRoom::EndRoomSession()
{
    const auto access = roomAccess_;
    if (!access || !access->UserCanEndSession()) {
        LOG(Logger::Warning, kCategory, "Not ending the session: no right to remove participants");
        return false;
    }
    return moderationService_ && moderationService_->EndRoomSession();
}

std::vector<std::string> StreamRoom::StreamsRemovedAtSessionEnd(const std::vector<std::string>& adminIds)
{
    const std::set<std::string> admins(adminIds.begin(), adminIds.end());
    const std::string self = GetUserID();
    std::vector<std::string> removed;
    // Cameras and shares alike: everything a non-admin brought goes with them.
    for (const auto& item : GetStreams()) {
        const std::string& owner = item->GetID().ownerID;
        if (owner != self && !admins.count(owner)) {
            removed.push_back(item->GetKey());
        }
    }
    return removed;
}

void StreamRoom::RoomEndSessionAccepted(const std::vector<std::string>& adminIds)
{
    const std::vector<std::string> removed = StreamsRemovedAtSessionEnd(adminIds);
    LOG(Logger::Info, kCategory, "Session ended for everyone: %zu streams of non-admins go", removed.size());
    Q_EMIT SessionEndedForOthers();
    QTimer::singleShot(endSessionDelayMs, this, [weak = weak_from_this(), removed] {
        if (const auto room = weak.lock()) {
            for (const auto& id : removed) {
                room->RemoveStreamForRoom(id);
            }
        }
    });
}

void StreamRoom::KickFromRoom(const std::string& streamId)
{
    VideoRoom::Instance()->KickFromRoom(streamId);
}

void StreamRoom::MuteParticipant(const std::string& streamId)
{
    VideoRoom::Instance()->MuteParticipant(streamId);
}

void StreamRoom::MuteEveryone()
{
    VideoRoom::Instance()->MuteAll();
}

void StreamRoom::StartDeckLinkOutput(const std::string& streamId, unsigned long long deviceId,
                                     Halvoren::DeckLinkConnectionType connection, Halvoren::DeckLinkSDILinkConfig link,
                                     Halvoren::DeckLinkDisplayMode mode, Halvoren::VideoColorCharacteristics color,
                                     bool allowApproximateGamma, bool useTessaline)
{
    const auto item = GetStream(streamId);
    if (!item) {
        return;
    }
    std::shared_ptr<Halvoren::DeckLinkOutputDevice> device;
    Halvoren::DeckLinkManager::Instance()->StartOutput(streamId, deviceId, connection, link, mode, color,
                                                      allowApproximateGamma, useTessaline, device);
    if (device) {
        item->SetDeckLinkOutputDevice(device);
    }
}

void StreamRoom::StopDeckLinkOutput(const std::string& streamId)
{
    const auto item = GetStream(streamId);
    if (!item) {
        return;
    }
    if (const auto device = item->GetDeckLinkOutputDevice()) {
        item->DisableDeckLinkOutput();
        Halvoren::DeckLinkManager::Instance()->StopOutput(device);
    }
}

// Data channel and state broadcasts.

void StreamRoom::OnDataChannelOpened(const std::string&, bool open)
{
    if (!open) {
        return;
    }
    if (drawingsManager_) {
        drawingsManager_->BroadcastLocalDrawingsDelayed();
    }
    const auto room = VideoRoom::Instance();
    room->GetIncomingStreamManager()->BroadcastLocalStateDelayed();
    room->GetOutgoingStreamManager()->BroadcastStreamsMetadata();
}

void StreamRoom::OnDataChannelMessage(const Halvoren::DataChannelMessage& message)
{
    Q_EMIT DataChannelMessageReceived(message);
    if (drawingsManager_) {
        drawingsManager_->ProcessDataChannelMessage(message);
    }
    if (const auto playback = GetStreamPlaybackManager()) {
        playback->ProcessDataChannelMessage(message);
    }
    if (videoQualityAdapter_) {
        videoQualityAdapter_->OnDataChannelMessage(message);
    }
    if (const auto pinned = GetPinnedStreamsHandler()) {
        pinned->ProcessDataChannelMessage(message);
    }
    Halvoren::RemoteInputHandler::Instance()->HandleMessage(message);
}

void StreamRoom::BroadcastLocalStreamState()
{
    const auto stream = GetLocalParticipantStream();
    if (!stream) {
        return;
    }
    const bool audio = stream->IsAudioCaptureEnabled(false) && stream->HasAudioSource();
    const bool video = stream->IsVideoCaptureEnabled(false) && stream->HasVideoSource();
    nlohmann::json body{{"message", {{"isAudioEnabled", audio}, {"isVideoEnabled", video}}},
                        {"streamId", stream->GetKey()}};
    for (const char* type : {Halvoren::DataChannelMessageType::kStreamStateBroadcast,
                             Halvoren::DataChannelMessageType::kStreamStateBroadcastLegacy}) {
        body["type"] = type;
        SendDataChannelMessage(DrawingsJson::Dump(body));
    }
}

void StreamRoom::SetUpLocalParticipantStreamProcessing()
{
    const std::string id = GetLocalParticipantStreamID();
    if (id.empty()) {
        return;
    }
    videoQualityAdapter_ = std::make_shared<Halvoren::VideoQualityAdapter>(id, Halvoren::VideoQualityAdaptation{1, 240, 786432});
    const auto record = VideoRoom::Instance()->GetOutgoingStreamManager()->GetStream(id);
    if (record && record->capture) {
        record->capture->SetVideoQualityAdapter(videoQualityAdapter_);
        record->capture->SetLocalMirroringEnabled(true);
    }
}

void StreamRoom::SetDrawingsToolState(const DrawingsToolState& state, bool save)
{
    if (!drawingsManager_) {
        return;
    }
    const bool otherTool = drawingsManager_->GetDrawingsToolState().selectedShape != state.selectedShape;
    drawingsManager_->SetDrawingsToolState(state, save);
    if (otherTool) {
        Q_EMIT DrawingToolChanged();
    }
}

DrawingsToolState StreamRoom::GetDrawingsToolState() const
{
    return drawingsManager_ ? drawingsManager_->GetDrawingsToolState() : DrawingsToolState{};
}

bool StreamRoom::DrawingsEnabled() const
{
    return drawingsManager_ && roomAccess_->IsRoomDrawingsEnabled() && drawingsManager_->IsLocalDrawingEnabled();
}

bool StreamRoom::IsLocalDrawingEnabled() const
{
    return drawingsManager_ && drawingsManager_->IsLocalDrawingEnabled();
}

void StreamRoom::ClearUserDrawings()
{
    if (drawingsManager_) {
        drawingsManager_->ClearCanvas();
    }
}

bool StreamRoom::SendDataChannelMessage(const std::string& text)
{
    return VideoRoom::Instance()->SendDataChannelMessage(text);
}

std::string StreamRoom::GetConnectionUserID()
{
    return VideoRoom::Instance()->GetUserID();
}

// Service forwards.

void StreamRoom::OnConnectivityStatsUpdate(const Halvoren::Backend::ConnectivityStatsEntity& stats)
{
    if (const auto client = GetConnectivityStatsClient()) {
        client->SetLocalStats(stats);
    }
}

void StreamRoom::RecordingStateChanged(bool recording, int64_t startTime)
{
    if (const auto manager = GetRecordingManager()) {
        manager->RecordingStateChanged(recording, startTime);
    }
}

void StreamRoom::RecordingAgentPresenceChanged(bool present)
{
    if (const auto manager = GetRecordingManager()) {
        manager->AgentPresenceChanged(present);
    }
}

std::shared_ptr<StreamsOrderingHandler> StreamRoom::GetStreamsOrderingHandler() const
{
    std::lock_guard lock(initMutex_);
    return streamsOrderingHandler_;
}

std::shared_ptr<Halvoren::Backend::ConnectivityStatsClient> StreamRoom::GetConnectivityStatsClient() const
{
    std::lock_guard lock(initMutex_);
    return connectivityStatsClient_;
}

std::shared_ptr<Halvoren::RecordingManagerInterface> StreamRoom::GetRecordingManager() const
{
    std::lock_guard lock(initMutex_);
    return recordingManager_;
}

std::shared_ptr<PinnedStreamsBroadcastHandler> StreamRoom::GetPinnedStreamsHandler() const
{
    std::lock_guard lock(initMutex_);
    return pinnedStreamsHandler_;
}

std::shared_ptr<Halvoren::VideoFrameMetadataManager> StreamRoom::GetVideoFrameMetadataManager() const
{
    std::lock_guard lock(initMutex_);
    return frameMetadataManager_;
}

std::shared_ptr<SharedPlaybackManager> StreamRoom::GetStreamPlaybackManager() const
{
    std::lock_guard lock(initMutex_);
    return sharedPlaybackManager_;
}

std::shared_ptr<DAMSidecarPlaybackManager> StreamRoom::GetSidecarPlaybackManager() const
{
    std::lock_guard lock(initMutex_);
    return sidecarPlaybackManager_;
}

std::shared_ptr<OVLPlaybackManager> StreamRoom::GetOVLPlaybackManager() const
{
    std::lock_guard lock(initMutex_);
    return ovlPlaybackManager_;
}

std::shared_ptr<Halvoren::DAMIntegrationService> StreamRoom::GetBoxService() const
{
    std::lock_guard lock(initMutex_);
    return boxService_;
}

std::shared_ptr<Halvoren::DAMIntegrationService> StreamRoom::GetFrameIOService() const
{
    std::lock_guard lock(initMutex_);
    return frameIOService_;
}

void StreamRoom::RemoveAllDAMStreams()
{
    if (const auto sidecar = GetSidecarPlaybackManager()) {
        sidecar->StopAllLocalDAMSidecarStreams();
    }
}

void StreamRoom::BoxAppAuthorized()
{
    if (const auto service = GetBoxService()) {
        service->UpdateAccountInfo();
    }
    Q_EMIT BoxAuthorized();
}

void StreamRoom::FrameIOAppAuthorized()
{
    if (const auto service = GetFrameIOService()) {
        service->UpdateAccountInfo();
    }
    Q_EMIT FrameIOAuthorized();
}
