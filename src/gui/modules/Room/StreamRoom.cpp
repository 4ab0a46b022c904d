// The room's session: its start (interactive or presenter), its end, the connection and its modes,
// and the services the session makes. GUI thread, backend answers continued there; the service
// getters may be called from any thread and take initMutex_.
#include "modules/Room/StreamRoom.h"

#include <QCoreApplication>
#include <QUrl>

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
#include "backend/TokenDestination.h"
#include "config/Configuration.h"
#include "display/VideoFrameMetadataHandler.h"
#include "log/Logger.h"
#include "modules/AssetLibrary/DAMIntegrationService.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Playback/OVLPlaybackManager.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/Room/DrawingsManager.h"
#include "modules/Room/ForensicWatermark.h"
#include "modules/Room/LiveSession.h"
#include "modules/Room/PinnedStreamsBroadcastHandler.h"
#include "modules/Room/PushToTalkHandler.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamMediaHandOff.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "room/ConnectivityStatsClient.h"
#include "room/LegacyRecordingManager.h"
#include "room/RecordingManager.h"
#include "room/VideoRoom.h"
#include "room/stream/VideoQualityAdapter.h"
#include "telemetry/Telemetry.h"

using Halvoren::Logger;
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

StreamRoom::StreamRoom() : media_(std::make_unique<StreamMediaHandOff>(*this)) {}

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
        // The blocked tiles say what is wrong; the person is told once per failed fetch.
        connect(forensicWatermark_.get(), &Halvoren::ForensicWatermark::FetchFailed, this, [this] {
            if (auto* live = dynamic_cast<LiveSession*>(this)) {
                live->ShowErrorToast(QStringLiteral("Forensic watermarking failed"));
            }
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
        remoteInput->SetVouchRefresh([weak = weak_from_this()](std::function<void()> done) {
            if (const auto self = weak.lock()) {
                self->ReadVouchedParticipants(std::move(done));
            } else {
                done();
            }
        });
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
    WithdrawOwnMediaParticipant();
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
    if (forensicWatermark_) {
        // Tiles may hold it a while longer; the ended session no longer steers it.
        disconnect(this, nullptr, forensicWatermark_.get(), nullptr);
        disconnect(forensicWatermark_.get(), nullptr, this, nullptr);
        forensicWatermark_.reset();
    }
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
                  const std::string refusal = Halvoren::Backend::SignalingTokenRefusal(info, connectionInfo);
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
    LOG(Logger::Debug, kCategory, "Connecting to Rodazuvur room ID %s using signaling URL %s", GetRoomID().c_str(),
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
    if (roomOptions_.type == 0) {
        ClaimOwnMediaParticipant();
    }
}

void StreamRoom::SetRoomMode(RoomMode mode)
{
    if (mode != roomOptions_.mode) {
        roomOptions_.mode = mode;
        Q_EMIT RoomModeChanged();
    }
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

// Services made by the session.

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

// Media, handed to the room's media part.

void StreamRoom::AddPreviewFrameRoute(PreviewFrameRoute* route) { media_->AddPreviewFrameRoute(route); }

Halvoren::VideoRoomDelegate::VideoFrameCallback StreamRoom::GetVideoFrameCallback(const std::string& streamId)
{
    return media_->GetVideoFrameCallback(streamId);
}

Halvoren::VideoRoomDelegate::AudioSampleCallback StreamRoom::GetAudioSampleCallback(const std::string& streamId)
{
    return media_->GetAudioSampleCallback(streamId);
}

Halvoren::VideoRoomDelegate::AudioLevelsCallback StreamRoom::GetAudioLevelsCallback(const std::string&)
{
    return {};
}

void StreamRoom::HandleVideoFrame(const std::string& streamId, const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    media_->HandleVideoFrame(streamId, frame);
}

void StreamRoom::HandleAudioSegment(const std::string& streamId, const void* samples, int bitsPerSample,
                                    int sampleRate, size_t channels, size_t frames, int64_t timestamp)
{
    media_->HandleAudioSegment(streamId, samples, bitsPerSample, sampleRate, channels, frames, timestamp);
}

void StreamRoom::ProcessVideoSourceInfo(const Halvoren::VideoSourceInfo& info) { media_->ProcessVideoSourceInfo(info); }

void StreamRoom::StartOutgoingStreams() { media_->StartOutgoingStreams(); }

Halvoren::BasicStreamSettings StreamRoom::ApplyPrimaryOutgoingStreamSettings()
{
    return media_->ApplyPrimaryOutgoingStreamSettings();
}

void StreamRoom::SetUpLocalParticipantStreamProcessing()
{
    if (auto adapter = media_->SetUpLocalParticipantStreamProcessing())
        videoQualityAdapter_ = std::move(adapter);
}

void StreamRoom::StartDeckLinkOutput(const std::string& streamId, unsigned long long deviceId,
                                     Halvoren::DeckLinkConnectionType connection, Halvoren::DeckLinkSDILinkConfig link,
                                     Halvoren::DeckLinkDisplayMode mode, Halvoren::VideoColorCharacteristics color,
                                     bool allowApproximateGamma, bool useTessaline)
{
    media_->StartDeckLinkOutput(streamId, deviceId, connection, link, mode, color, allowApproximateGamma, useTessaline);
}

void StreamRoom::StopDeckLinkOutput(const std::string& streamId) { media_->StopDeckLinkOutput(streamId); }
