// The room's session: its parts, its start (interactive or presenter), its end, the connection and
// its modes, the services the session makes and what the core's calls into the room reach (streams
// coming and going, the data channel, the room's audio switches). GUI thread, backend answers
// continued there; the service getters may be called from any thread and take initMutex_.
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
#include "modules/Room/RoomDataChannel.h"
#include "modules/Room/RoomDrawings.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomMediaParticipants.h"
#include "modules/Room/RoomModeration.h"
#include "modules/Room/RoomSession.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamMediaHandOff.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "room/ConnectivityStatsClient.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/LegacyRecordingManager.h"
#include "room/RecordingManager.h"
#include "room/VideoRoom.h"
#include "room/stream/VideoQualityAdapter.h"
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
// Keys in the saved configuration: a list of room IDs to be entered as stream-only, then the ID
// and hash of the last such room. Under a renamed key, what earlier runs saved is no longer found.
constexpr const char* kStreamOnlyRooms = "Rooms.StreamOnlyMode";
constexpr const char* kStreamOnlyRoomId = "room.Id";
constexpr const char* kStreamOnlyRoomHash = "room.Hash";

// A signalling address as it may be logged: no user information, query or fragment, where an
// access token or PIN could travel.
std::string LoggableUrl(const std::string& url)
{
    // Scheme, host, port and path remain, which is enough to tell from a log which server was
    // meant.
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

// Members are initialised in the order the class declares them, not the order written here.
// information_ and roomStreams_ are dereferenced for the parts that follow, and moderation_ for
// endSessionDelayMs, so they have to be declared ahead of their users. The lambdas handed to the
// parts capture the room as a plain pointer, which holds because the room owns those parts.
StreamRoom::StreamRoom()
    : information_(std::make_unique<RoomInformation>()),
      roomStreams_(std::make_unique<RoomStreamList>(*information_)),
      moderation_(std::make_unique<RoomModeration>(
          *information_, *roomStreams_,
          RoomModeration::Actions{[this](const std::string& id) { KickFromRoom(id); },
                                  [this](const std::string& id) { MuteParticipant(id); }, [this] { MuteEveryone(); }})),
      drawings_(std::make_unique<RoomDrawings>(*information_)),
      dataChannel_(std::make_unique<RoomDataChannel>(
          *roomStreams_, RoomDataChannel::Link{[this](const std::string& text) { return SendDataChannelMessage(text); },
                                               [this] { return GetConnectionUserID(); }})),
      mediaParticipants_(std::make_shared<RoomMediaParticipants>(*information_)),
      session_(std::make_unique<RoomSession>(RoomSession::Operations{
          [this] { return IsInitialized(); }, [this] { ConnectToRoom(); }, [this](RoomMode mode) { SetRoomMode(mode); },
          [this] { UpdateRoomInformation(); }})),
      media_(std::make_unique<StreamMediaHandOff>(*this)),
      endSessionDelayMs(moderation_->endSessionDelayMs)
{
    // Both steps only make connections and store functions. Nothing here may call
    // shared_from_this, since no shared pointer owns the room until its constructor has returned;
    // the item links call it later, when they are used.
    PassOnSignals();
    LinkItems();
}

// Defined here, where the included headers make the parts complete types, as std::unique_ptr needs
// in order to delete them.
StreamRoom::~StreamRoom() = default;

// Connects signal to signal, so that whoever listens to the room hears what its parts announce
// without knowing the parts. A new signal of RoomInformation that the room should repeat needs its
// own line here.
void StreamRoom::PassOnSignals()
{
    const RoomInformation* info = information_.get();
    connect(info, &RoomInformation::UserIdChanged, this, &StreamRoom::UserIdChanged);
    connect(info, &RoomInformation::UserAuthTypeChanged, this, &StreamRoom::UserAuthTypeChanged);
    connect(info, &RoomInformation::UserDisplayNameChanged, this, &StreamRoom::UserDisplayNameChanged);
    connect(info, &RoomInformation::UserEmailChanged, this, &StreamRoom::UserEmailChanged);
    connect(info, &RoomInformation::RoomIdChanged, this, &StreamRoom::RoomIdChanged);
    connect(info, &RoomInformation::RoomNameChanged, this, &StreamRoom::RoomNameChanged);
    connect(info, &RoomInformation::RoomOwnerChanged, this, &StreamRoom::RoomOwnerChanged);
    connect(info, &RoomInformation::RoomLinkChanged, this, &StreamRoom::RoomLinkChanged);
    connect(info, &RoomInformation::RoomModeChanged, this, &StreamRoom::RoomModeChanged);
    connect(info, &RoomInformation::RoomAccessChanged, this, &StreamRoom::RoomAccessChanged);
    connect(info, &RoomInformation::IsRoomMFAChanged, this, &StreamRoom::IsRoomMFAChanged);
    connect(info, &RoomInformation::IsRoomLockedChanged, this, &StreamRoom::IsRoomLockedChanged);
    connect(info, &RoomInformation::IsRoomPublicChanged, this, &StreamRoom::IsRoomPublicChanged);
    connect(info, &RoomInformation::LobbyParticipantCountChanged, this, &StreamRoom::LobbyParticipantCountChanged);
    connect(moderation_.get(), &RoomModeration::WaitingParticipantListChanged, this,
            &StreamRoom::WaitingParticipantListChanged);
    connect(moderation_.get(), &RoomModeration::SessionEndedForOthers, this, &StreamRoom::SessionEndedForOthers);
    // The live room announces list changes of its own on the room.
    connect(this, &StreamRoom::ParticipantListChanged, roomStreams_.get(), &RoomStreamList::ParticipantListChanged);
    // These connections run from the room to its parts, the reverse of those above. Connecting the
    // same signal back from the list to the room as well would make the two call each other
    // without end.
    connect(this, &StreamRoom::ContentStreamListChanged, roomStreams_.get(), &RoomStreamList::ContentStreamListChanged);
    connect(this, &StreamRoom::PrimaryStreamChanged, roomStreams_.get(), &RoomStreamList::PrimaryStreamChanged);
    // The session part hears how the start went through the room's own signals, which CompleteInit
    // and the failure branch of StartInteractive emit.
    connect(this, &StreamRoom::InitCompleted, session_.get(), &RoomSession::InitCompleted);
    connect(this, &StreamRoom::InitFailed, session_.get(), &RoomSession::InitFailed);
}

// Gathers the parts for views that take them one by one. The last entry is the room itself as a
// LiveSession and is null when this room is not one. The room must already be owned by a shared
// pointer, or shared_from_this throws.
RoomParts StreamRoom::GetParts()
{
    return {GetInformation(), GetStreamList(), GetModeration(), GetDrawings(), GetDataChannel(), GetServices(),
            GetOwnMedia(),    GetStage(),      GetOwnership(),  GetSession(),
            std::dynamic_pointer_cast<LiveSession>(shared_from_this())};
}

// Fills in the functions through which the stream items reach the room. They capture the room as a
// plain pointer, so they must not be called once it is gone; holding the room during the call is
// up to the item.
void StreamRoom::LinkItems()
{
    StreamItemRoom::Links links;
    links.information = [this] { return GetInformation(); };
    links.drawings = [this] { return GetDrawings(); };
    links.dataChannel = [this] { return GetDataChannel(); };
    links.services = [this] { return Hand<RoomServices>(this); };
    links.whole = [this] { return shared_from_this(); };
    links.parts = [this] { return GetParts(); };
    links.activeSpeaker = [this] { return GetActiveSpeakerID(); };
    links.primaryStream = [this] { return GetPrimaryStreamID(); };
    // The ordering handler exists from StartInit until Terminate. Outside that time a stream
    // counts as not pinned, and the pin function below does nothing.
    links.isPinned = [this](const std::string& streamId) {
        const auto ordering = GetStreamsOrderingHandler();
        return ordering && ordering->IsStreamPinned(streamId);
    };
    links.pin = [this](const std::string& streamId, bool pinned) {
        const auto ordering = GetStreamsOrderingHandler();
        if (!ordering) {
            return;
        }
        if (pinned) {
            ordering->PinStream(streamId);
        } else {
            ordering->UnpinStream(streamId);
        }
    };
    links.isPlaybackMuted = [this] { return IsRoomAudioPlaybackMuted(); };
    links.mutePlayback = [this](bool muted) { SetRoomAudioPlaybackMuted(muted); };
    links.remove = [this](const std::string& streamId) { moderation_->RemoveStreamForRoom(streamId); };
    links.muteForAll = [this](const std::string& streamId) { moderation_->MuteStreamForRoom(streamId); };
    // The item is the receiver of these connections, so Qt drops them when either the item or the
    // room is destroyed. One change of a room switch, such as the playback mute, thereby makes
    // each following item announce its own matching property.
    links.follow = [this](StreamItem& item) {
        connect(this, &StreamRoom::HasAudioPlaybackDeviceChanged, &item, &StreamItem::HasAudioPlaybackDeviceChanged);
        connect(this, &StreamRoom::IsRoomAudioPlaybackMutedChanged, &item, &StreamItem::IsAudioPlaybackEnabledChanged);
        connect(this, &StreamRoom::IsRoomAudioDisabledChanged, &item, &StreamItem::IsAudioCaptureEnabledChanged);
        connect(this, &StreamRoom::IsRoomVideoDisabledChanged, &item, &StreamItem::IsVideoCaptureEnabledChanged);
        connect(this, &StreamRoom::ActiveSpeakerChanged, &item, &StreamItem::UpdateActiveSpeaker);
        connect(this, &StreamRoom::RoomAccessChanged, &item, &StreamItem::RoomAccessChanged);
        // An item that starts to follow while there is no ordering handler hears no pin changes,
        // even if a handler is made afterwards.
        if (const auto ordering = GetStreamsOrderingHandler()) {
            connect(ordering.get(), &StreamsOrderingHandler::StreamsChanged, &item, &StreamItem::IsPinnedChanged);
        }
    };
    SetItemLinks(std::move(links));
}

// Session.

void StreamRoom::StartInit()
{
    // Prepares what a session needs before the room's access is known; StartInteractive or
    // StartPresenter then completes it. It may run again as long as the room is not initialised:
    // the connections are unique and the handlers are made only where missing.
    if (IsInitialized()) {
        return;
    }
    const auto remoteApps = Halvoren::Backend::RemoteAppService::Instance();
    // Qt::UniqueConnection keeps a second run from doubling the signal. It works because both ends
    // are member functions; Qt cannot recognise a repeated lambda, which is why the lambdas below
    // sit behind a null check.
    connect(remoteApps.get(), &Halvoren::Backend::RemoteAppService::RemoteAppConnected, this,
            &StreamRoom::RemoteAppConnected, Qt::UniqueConnection);
    connect(remoteApps.get(), &Halvoren::Backend::RemoteAppService::RemoteAppDisconnected, this,
            &StreamRoom::RemoteAppDisconnected, Qt::UniqueConnection);
    std::lock_guard lock(initMutex_);
    drawings_->Start({GetInformation(), GetStreamList(), GetDataChannel()});
    // The handler asks the room who owns a stream through a plain pointer to it.
    if (!streamsOrderingHandler_) {
        streamsOrderingHandler_ = std::make_shared<StreamsOrderingHandler>(
            *roomStreams_, [this](const StreamIdentifier& stream) { return IsStreamOwnedByUser(stream); });
    }
    if (!frameMetadataManager_) {
        frameMetadataManager_ = std::make_shared<Halvoren::VideoFrameMetadataManager>();
    }
    // Made once per session together with its connections, so that a repeated StartInit does not
    // connect the lambdas twice.
    if (!forensicWatermark_) {
        forensicWatermark_ = std::make_shared<Halvoren::ForensicWatermark>(GetRoomID());
        // The watermark is the context object of this lambda, which reads the member again when it
        // runs. The member therefore has to be set whenever the signal can arrive; Terminate cuts
        // the connection before it clears the member.
        connect(this, &StreamRoom::RoomIdChanged, forensicWatermark_.get(),
                [this] { forensicWatermark_->SetRoomID(GetRoomID()); });
        connect(this, &StreamRoom::RoomAccessChanged, forensicWatermark_.get(), [this] {
            // Until an access answer has been stored there is no access object, and the watermark
            // is then set to disabled.
            const auto access = information_->GetRoomAccess();
            forensicWatermark_->SetEnabled(access && access->IsRoomForensicWatermarkEnabled());
        });
        // The blocked tiles say what is wrong; the person is told once per failed fetch.
        connect(forensicWatermark_.get(), &Halvoren::ForensicWatermark::FetchFailed, this, [this] {
            // Only a LiveSession can show a toast; in another kind of room the failure passes
            // without one.
            if (auto* live = dynamic_cast<LiveSession*>(this)) {
                live->ShowErrorToast(QStringLiteral("Forensic watermarking failed"));
            }
        });
    }
}

std::shared_ptr<Halvoren::ForensicWatermark> StreamRoom::GetForensicWatermark() const
{
    // The caller gets its own shared pointer, so the watermark stays valid for it even if
    // Terminate clears the member right afterwards.
    std::lock_guard lock(initMutex_);
    return forensicWatermark_;
}

// Tells whether a start should go ahead. In a room initialised with hash "a", starting with "a" or
// with an empty key returns false and leaves the session alone, while "b" clears the flag and
// returns true. A room that is not initialised returns true for any key.
bool StreamRoom::BeginSession(const std::string& sessionKey, bool presenter)
{
    std::lock_guard lock(initMutex_);
    if (initialized_) {
        // Each kind of start compares the key it stores itself: StartPresenter keeps the room ID,
        // StartInteractive the hash.
        const std::string current = presenter ? GetRoomID() : GetRoomHash();
        if (sessionKey.empty() || sessionKey == current) {
            return false;
        }
        initialized_ = false;
    }
    return true;
}

// Copies the signed-in account into the room's information. It returns false without touching that
// information when there is no account, and both starts then give up before CompleteInit.
bool StreamRoom::ReadAccount()
{
    const auto account = Halvoren::Backend::AccountService::Instance()->GetAccountInfo();
    if (!account) {
        LOG(Logger::Error, kCategory, "Error getting account information");
        return false;
    }
    information_->SetUserID(account->id);
    information_->SetUserDisplayName(account->displayName);
    information_->SetUserEmail(account->email);
    // The checks run from weakest to strongest and a later one overwrites an earlier one. An
    // account that is both logged in with SSO and verified ends as "Okta". With no flag set, the
    // stored type is left as it was.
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
        information_->SetUserAuthType(*authType);
    }
    return true;
}

// Stores the hash and options, reads the account and asks the backend for the room's access. The
// session is complete only when the answer has been applied; the returned future finishes after
// that step.
QFuture<void> StreamRoom::StartInteractive(const std::string& roomHash, const RoomOptions& options)
{
    if (!BeginSession(roomHash, false)) {
        // A session that is already running counts as success: the future is ready at once and
        // InitCompleted is not emitted again.
        return QtFuture::makeReadyFuture();
    }
    information_->SetRoomHash(roomHash);
    information_->SetRoomOptions(options);
    if (!ReadAccount()) {
        // Here the failure reaches the caller through the future alone; InitFailed is kept for a
        // failed request.
        return QtFuture::makeExceptionalFuture<void>(Halvoren::Backend::Exception("No account available", ""));
    }
    const std::weak_ptr<StreamRoom> weak = weak_from_this();
    // The answer is applied on the GUI thread, and only while the room lives: the steps continue on the
    // application, since a room released mid-request would leave a step bound to it unfinished.
    return BackendAPIService::Instance()
        ->GetRoomAccessByHash(roomHash)
        .then(QCoreApplication::instance(),
              [weak](const RoomAccessEntity& response) {
                  // The strong pointer keeps the room alive through both calls. If the room is
                  // gone, the step ends normally and the future still finishes without an error.
                  const auto self = weak.lock();
                  if (!self) {
                      return;
                  }
                  // The answer must be applied first, since CompleteInit reads the access object,
                  // from UpdateRoomMode onwards, without checking that it is there.
                  self->HandleRoomAccessResponse(response);
                  self->CompleteInit();
              })
        .onFailed(QCoreApplication::instance(), [weak](const Halvoren::HTTP::Exception& error) {
            // This handler takes only HTTP exceptions; Qt passes an exception of another type on
            // through the returned future, without this log line or InitFailed.
            LOG(Logger::Error, kCategory, "Error getting room access information: code=%i, %s",
                error.GetHttpStatusCode(), error.GetDescription().c_str());
            if (const auto self = weak.lock()) {
                Q_EMIT self->InitFailed(Describe(error));
            }
            // The caller learns that the room was not entered.
            error.raise();
        });
}

// Starts a room whose connection parameters are supplied by the caller, so no access request is
// made and the session is complete when this returns. Only the parameters' room ID identifies the
// room; the hash is not set here.
QFuture<void> StreamRoom::StartPresenter(const Halvoren::GenericJanusVideoRoomParameters& parameters)
{
    if (!BeginSession(parameters.roomId, true)) {
        return QtFuture::makeReadyFuture();
    }
    // Host and port stay empty, since only the signalling address is known. ConnectToPresenterRoom
    // uses this record and the parameters below later, so both must be stored before ConnectToRoom
    // is called.
    serverParameters_ = {{}, {}, parameters.signalingUrl, 2};
    genericRoomParameters_ = parameters;
    information_->StoreRoomID(parameters.roomId);
    // Type 2 steers the later steps: UpdateRoomMode leaves the mode at StreamOnly, CompleteInit
    // skips the interactive services, and ConnectToRoom takes the presenter way.
    information_->SetRoomOptions(RoomOptions{2, RoomMode::StreamOnly, 0, 25});
    if (!ReadAccount()) {
        return QtFuture::makeExceptionalFuture<void>(Halvoren::Backend::Exception("No account available", ""));
    }
    CompleteInit();
    return QtFuture::makeReadyFuture();
}

// The last step of either start. It settles the mode, makes the interactive room's services, sets
// the flag and only then signals. StartInit should have run before, because the handlers made here
// are given what it prepared.
void StreamRoom::CompleteInit()
{
    // The saved list is consulted here, at the start of a session, so a room left as stream-only
    // opens that way again.
    UpdateRoomMode(true);
    if (information_->GetRoomOptions().type == 0) {
        const std::string roomId = GetRoomID();
        // Moderation starts before its service is fetched on the next line, as the chat and the
        // Apple TV client below are given that service.
        moderation_->Start(roomId);
        const auto moderationService = moderation_->GetService();
        const auto access = information_->GetRoomAccess();
        {
            std::lock_guard lock(initMutex_);
            // One manager at most is made. With recording enabled and V2 not, it is the legacy
            // one; with recording disabled the pointer stays null whatever V2 says, and the
            // pinned-streams handler and the chat are given null.
            if (!recordingManager_ && access->IsRoomRecordingEnabled()) {
                if (access->IsRoomRecordingV2Enabled()) {
                    recordingManager_ = std::make_shared<Halvoren::RecordingManager>(access->UserCanRecord());
                } else {
                    recordingManager_ = std::make_shared<Halvoren::LegacyRecordingManager>();
                }
            }
            if (!pinnedStreamsHandler_) {
                // The room owns this handler, so it passes itself weakly; a strong pointer could
                // make the two keep each other alive. The ordering handler is handed over as it
                // stands now, which would be null without StartInit.
                pinnedStreamsHandler_ = std::make_shared<PinnedStreamsBroadcastHandler>(
                    weak_from_this(), streamsOrderingHandler_, recordingManager_);
            }
        }
        // Made after the recording manager, because it takes that pointer at construction.
        if (!chatService_) {
            chatService_ = std::make_shared<Halvoren::Backend::ChatService>(roomId, GetRoomHash(), moderationService,
                                                                            recordingManager_);
        }
        Halvoren::Backend::AppleTVServiceClient::Instance()->ConnectRoom(roomId, moderationService);
        const auto remoteInput = Halvoren::RemoteInputHandler::Instance();
        // Granted users only, and never the system's own shortcuts (quit, close, switch away...).
        remoteInput->Init(Halvoren::RemoteInputOptions{true, true});
        // The input handler is a shared instance that is not tied to this room's life, so it gets
        // the room as a weak pointer, here and in the refresh function below.
        remoteInput->SetDelegate(std::weak_ptr<Halvoren::RemoteInputDelegate>(shared_from_this()));
        remoteInput->SetVouchRefresh([weak = weak_from_this()](std::function<void()> done) {
            if (const auto self = weak.lock()) {
                self->mediaParticipants_->ReadVouched(std::move(done));
            } else {
                // The caller waits for this function to go on, so it must be called even when
                // there is no room left to read the participants.
                done();
            }
        });
    }
    {
        // The flag is set only after the services above exist, so whoever sees IsInitialized
        // return true from here on finds them made.
        std::lock_guard lock(initMutex_);
        initialized_ = true;
    }
    // Emitted after the lock is released, so that slots connected directly do not run while the
    // room holds initMutex_.
    Q_EMIT InitCompleted();
}

// Ends the session and lets go of what it made, while the room object and its own parts stay. The
// outside connections are cut first, then the information is cleared, the items are taken out and
// the services released. Callers still holding a shared pointer to a service keep that service
// alive.
void StreamRoom::Terminate()
{
    // The counterpart of AddRoomStatusListener in RoomConnectionComplete. The core is given a
    // plain pointer there, so it has to be taken back when the session ends.
    VideoRoom::Instance()->RemoveRoomStatusListener(this);
    // Runs before ClearRoomInformation, while information_, which mediaParticipants_ was built on,
    // still describes the session.
    mediaParticipants_->WithdrawOwn();
    std::lock_guard lock(initMutex_);
    initialized_ = false;
    information_->ClearRoomInformation();
    // Audio and video return to disabled, the state in which a connection also starts; listeners
    // hear of it only if the switch was on the other side.
    if (!roomAudioDisabled_) {
        roomAudioDisabled_ = true;
        Q_EMIT IsRoomAudioDisabledChanged();
    }
    if (!roomVideoDisabled_) {
        roomVideoDisabled_ = true;
        Q_EMIT IsRoomVideoDisabledChanged();
    }
    // The local map holds the items until the method returns. The list is empty from here on, yet
    // the items still exist while the services below are released, and their last references are
    // not dropped in the middle of that.
    const std::unordered_map<std::string, std::shared_ptr<StreamItem>> released = roomStreams_->TakeAll();
    frameMetadataManager_.reset();
    videoQualityAdapter_.reset();
    streamsOrderingHandler_.reset();
    pinnedStreamsHandler_.reset();
    if (forensicWatermark_) {
        // Tiles may hold it a while longer; the ended session no longer steers it.
        disconnect(this, nullptr, forensicWatermark_.get(), nullptr);
        // Both directions are cut before the member is cleared. The lambdas from StartInit read
        // forensicWatermark_ when they run, so with a tile still holding the object a later room
        // signal would otherwise reach a null pointer.
        disconnect(forensicWatermark_.get(), nullptr, this, nullptr);
        forensicWatermark_.reset();
    }
    drawings_->Stop();
    sharedPlaybackManager_.reset();
    sidecarPlaybackManager_.reset();
    ovlPlaybackManager_.reset();
    connectivityStatsClient_.reset();
    moderation_->Stop();
    boxService_.reset();
    frameIOService_.reset();
    Halvoren::Backend::AppleTVServiceClient::Instance()->DisconnectRoom();
    // Undoes EnableMonitoring, which RoomConnectionComplete calls.
    AppIntegrationsProcessMonitor::GetInstance()->DisableMonitoring();
}

// True from the end of CompleteInit until Terminate, or until BeginSession accepts a different
// room. It says nothing about the connection, which is made later.
bool StreamRoom::IsInitialized() const
{
    std::lock_guard lock(initMutex_);
    return initialized_;
}

// Connection modes.

void StreamRoom::ConnectToRoom()
{
    // With temporary connection information, the room's mode is not written to the saved
    // configuration.
    if (!BackendAPIService::Instance()->IsTemporaryConnectionInfo()) {
        StoreRoomModeInfo();
    }
    // The options set by the start choose the way: type 2 is the presenter room and type 0 the
    // interactive one. For another type no connection is made.
    const int32_t type = information_->GetRoomOptions().type;
    if (type == 2) {
        ConnectToPresenterRoom();
    } else if (type == 0) {
        ConnectToRoomInteractive();
    }
}

// Remembers how this room was entered, for UpdateRoomMode at the next start. Entering in a mode
// other than StreamOnly takes the room off the list again; the separately saved last room stays as
// it is.
void StreamRoom::StoreRoomModeInfo()
{
    const std::string roomId = GetRoomID();
    if (GetRoomMode() == RoomMode::StreamOnly) {
        // A room already on the list is not added twice. If adding fails, the whole property is
        // removed and begun again with this room alone, which drops the other rooms but remembers
        // the current one.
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

// Both ways of connecting call this first, so an attempt begins with the room's audio and video
// switched off whatever was set before.
void StreamRoom::DisableRoomMedia()
{
    SetRoomAudioDisabled(true);
    SetRoomVideoDisabled(true);
}

// Asks the backend where the room's signalling is and connects there with the account's token.
// Several failures end in the log only, so a caller cannot tell from the return of this method
// whether a connection follows.
void StreamRoom::ConnectToRoomInteractive()
{
    DisableRoomMedia();
    const auto backend = BackendAPIService::Instance();
    // Host, port and token are taken before the request and copied into the answer's handler. The
    // address in the answer is thus judged against the connection the request was made for, even
    // if the account's state changes in between.
    const auto connectionInfo = backend->GetConnectionInfo();
    const auto authProvider = backend->GetAuthProvider();
    // A missing provider and a provider without a token are treated alike: nothing is requested.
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
                  // An empty text means that there is no objection. Otherwise the text is the
                  // reason, and the method ends before the token is passed to StartConnection.
                  if (!refusal.empty()) {
                      LOG(Logger::Error, kCategory, "Refusing to connect to room ID %s at %s: %s", roomId.c_str(),
                          LoggableUrl(info.signalingUrl).c_str(), refusal.c_str());
                      return;
                  }
                  LOG(Logger::Debug, kCategory, "Connecting to room ID %s using signaling URL %s", roomId.c_str(),
                      LoggableUrl(info.signalingUrl).c_str());
                  self->serverParameters_ = {connectionInfo.hostname, connectionInfo.port, info.signalingUrl, 0};
                  const RoomMode mode = self->GetRoomMode();
                  // Only Conference publishes the own primary stream, and only StreamOnly clears
                  // the first subscription option. Conference gives publish true and first option
                  // true, ViewOnly gives false and true, StreamOnly gives false and false.
                  const int result = self->StartConnection(self->serverParameters_, Halvoren::TokenConnectionParameters{token},
                                                           mode == RoomMode::Conference,
                                                           {mode != RoomMode::StreamOnly, true, true});
                  if (result == -1) {
                      LOG(Logger::Error, kCategory, "Connection failed");
                      return;
                  }
                  LOG(Logger::Info, kCategory, "Successfully connected");
                  // Reached only when StartConnection did not return -1, so a failed attempt
                  // leaves the telemetry's room context as it was.
                  Halvoren::Telemetry::SetUpRoomContext(self->GetRoomHash(), self->GetRoomName(),
                                                        self->information_->GetOrganizationID());
              })
        .onFailed(QCoreApplication::instance(), [](const Halvoren::HTTP::Exception& error) {
            // The failure is not raised again as in StartInteractive, because nobody holds the
            // future of this chain.
            LOG(Logger::Error, kCategory, "Error getting room connection information: code=%i, %s",
                error.GetHttpStatusCode(), error.GetDescription().c_str());
        });
}

// Uses what StartPresenter stored, so there is no request and no token. Nothing is published and
// the three subscription options are off.
void StreamRoom::ConnectToPresenterRoom()
{
    DisableRoomMedia();
    LOG(Logger::Debug, kCategory, "Connecting to Rodazuvur room ID %s using signaling URL %s", GetRoomID().c_str(),
        LoggableUrl(serverParameters_.signalingUrl).c_str());
    if (StartConnection(serverParameters_, genericRoomParameters_, false, {false, false, false}) == -1) {
        LOG(Logger::Error, kCategory, "Connection failed");
    }
}

// The two overloads differ only in how the connection identifies itself, by token or by the
// supplied room parameters. Both give the core a weak pointer, so a connection does not keep the
// room alive, and both return -1 on failure.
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

// Announces an outage once. If the core reports the loss three times before the connection
// returns, listeners get a single ConnectionLostChanged(true), followed by one false from
// RoomConnectionComplete.
void StreamRoom::RoomConnectionLost()
{
    if (connectionLost_)
        return;
    connectionLost_ = true;
    LOG(Halvoren::Logger::Warning, kCategory, "Room connection lost; reconnecting");
    Q_EMIT ConnectionLostChanged(true);
}

// Runs after the first connection and after each reconnection, so its steps must bear repetition:
// the signal connection is unique and the services are made only if missing. State held by a
// service therefore survives a reconnection.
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
    const auto access = information_->GetRoomAccess();
    {
        std::lock_guard lock(initMutex_);
        if (!connectivityStatsClient_) {
            connectivityStatsClient_ = std::make_shared<Halvoren::Backend::ConnectivityStatsClient>(roomId, userId);
        }
        // boxService_ stands for all three objects. They are made together here and released
        // together in Terminate, so checking one is enough; a change that makes or clears only one
        // of them would break this.
        if (access->IsRoomDamBoxEnabled() && !boxService_) {
            boxService_ = std::make_shared<Halvoren::DAMIntegrationService>(Halvoren::DAMIntegrationType::Box);
            frameIOService_ = std::make_shared<Halvoren::DAMIntegrationService>(Halvoren::DAMIntegrationType::FrameIO);
            sidecarPlaybackManager_ = std::make_shared<DAMSidecarPlaybackManager>(
                userId, GetRoomMode() == RoomMode::StreamOnly,
                std::make_shared<Halvoren::Backend::DAMServiceClient>(roomId));
        }
        if (!sharedPlaybackManager_) {
            sharedPlaybackManager_ = std::make_shared<SharedPlaybackManager>();
            // The room owns the playback manager, so its functions hold the room weakly. Once the
            // room is gone, the lookup finds no stream and the sender reports false.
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
    // Only an interactive room claims its own media participants.
    if (information_->GetRoomOptions().type == 0) {
        mediaParticipants_->ClaimOwn();
    }
}

// The mode lives in information_; the room's RoomModeChanged comes from there through
// PassOnSignals.
void StreamRoom::SetRoomMode(RoomMode mode)
{
    information_->SetRoomMode(mode);
}

// Works out the mode from the user's rights, the current mode and, if asked, the saved list. A
// viewer-only user gets ViewOnly even in a listed room; next comes StreamOnly, if it is already
// set or the room is listed; the rest is Conference.
void StreamRoom::UpdateRoomMode(bool consultList)
{
    // A presenter room keeps the mode it was started with.
    if (information_->GetRoomOptions().type == 2) {
        return;
    }
    const std::string roomId = GetRoomID();
    // At a start in Conference mode, a listed room turns to StreamOnly. A later refresh passes
    // false, so an old list entry cannot change the mode in the middle of a session.
    const bool listed = consultList && !roomId.empty() && Config::FindStringInArrayProperty(kStreamOnlyRooms, roomId);
    // A recording session keeps its mode whatever the rights or the list say.
    if (GetRoomMode() == RoomMode::Recording) {
        return;
    }
    // The access object is read unchecked, so an access answer must have been applied before this
    // is called for an interactive room.
    if (information_->GetRoomAccess()->UserIsViewerOnly()) {
        ApplyMode(RoomMode::ViewOnly);
    } else if (GetRoomMode() == RoomMode::StreamOnly || listed) {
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
    // This and the getters below copy the shared pointer under the lock. The caller may use the
    // service after the lock is released, and even after Terminate, but has to check for null, as
    // a service exists only from the step of the session that makes it.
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
    // Null where the room's access does not enable recording, and in a presenter room, for which
    // CompleteInit makes no manager.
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
    // Null until the first connection is complete, so streams and messages that arrive earlier
    // pass it by.
    std::lock_guard lock(initMutex_);
    return sharedPlaybackManager_;
}

std::shared_ptr<DAMSidecarPlaybackManager> StreamRoom::GetSidecarPlaybackManager() const
{
    // Made only if the room's access enables Box; the same holds for the two integration services
    // below.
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

std::shared_ptr<Halvoren::Backend::ModerationService> StreamRoom::GetModerationService() const
{
    // moderation_ keeps this service, so initMutex_ is not taken here.
    return moderation_->GetService();
}

void StreamRoom::UseModerationService(std::shared_ptr<Halvoren::Backend::ModerationService> service)
{
    moderation_->UseService(std::move(service));
}

// Room access and information.

void StreamRoom::UpdateRoomInformation()
{
    // Asks for the access again during a session. Unlike StartInteractive it does not complete a
    // start, and a failure is only logged, leaving the earlier access in force.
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
    // The mode is worked out again only if the answer was accepted. In a start, CompleteInit
    // follows and repeats this with the saved list.
    if (information_->ApplyAccessResponse(response)) {
        UpdateRoomMode(false);
    }
}

bool StreamRoom::DrawingsEnabled() const { return drawings_->DrawingsEnabled(); }
void StreamRoom::BroadcastLocalStreamState() { dataChannel_->BroadcastLocalStreamState(); }

// Room audio.

void StreamRoom::SetRoomAudioDisabled(bool disabled)
{
    // This and the setters below signal only when the value changes, so a view that writes back
    // the value it was just told does not start a loop. The new value is stored first, and slots
    // already read it.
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
    // The volumes are compared exactly and stored as given; no range is applied here.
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
    // Asked of the device manager each time and not stored. RoomConnectionComplete connects the
    // manager's device change to the signal, so that listeners know when to ask again.
    return Halvoren::Stream::AudioPlaybackDeviceManager::Instance()->HasSelectedDevice();
}

void StreamRoom::SetNoiseSuppression(Halvoren::NoiseSuppressionLevel level)
{
    // The level is kept even when there is no local stream at the moment; an existing one gets it
    // at once.
    noiseSuppression_ = level;
    if (const auto stream = GetLocalParticipantStream()) {
        stream->SetNoiseSuppression(level);
    }
}

void StreamRoom::SetPushToTalkKey(const std::string& key)
{
    // Without a handler the key is not kept for later.
    if (pushToTalkHandler_) {
        pushToTalkHandler_->SetPushToTalkKey(key);
    }
}

// Streams: the core's reports, the list kept by the stream list, the room's reactions.

void StreamRoom::AddStream(std::shared_ptr<StreamItem> item)
{
    // A null item, or one the list refuses, ends here, before any connection is made or any list
    // change announced.
    if (!item || !roomStreams_->Insert(item)) {
        return;
    }
    const std::string key = item->GetKey();
    // These connections are queued, so the room reacts from the event loop and not in the middle
    // of the item's own change. The lambdas capture the key and not the item: they do not keep it
    // alive, and the item may already be removed when they run.
    connect(item.get(), &StreamItem::IsVideoCaptureEnabledChanged, this,
            [this, key] { OnStreamVideoEnabledChanged(key); }, Qt::QueuedConnection);
    connect(item.get(), &StreamItem::IsAudioCaptureEnabledChanged, this,
            [this, key] { OnStreamMicEnabledChanged(key); }, Qt::QueuedConnection);
    connect(item.get(), &StreamItem::IsPoppedOutChanged, this, [this, key] { OnStreamIsPoppedOutChanged(key); },
            Qt::QueuedConnection);
    connect(item.get(), &StreamItem::IsPublisherChanged, this, [this, key] { OnStreamIsPublisherChanged(key); },
            Qt::QueuedConnection);
    // Comes last, when the item is in the list and connected, because the signals sent from there
    // lead listeners to look it up.
    OnStreamAdded(item);
}

void StreamRoom::OnStreamAdded(const std::shared_ptr<StreamItem>& item)
{
    // The ordering handler learns of the stream before the list change is announced, so a listener
    // that reads the order in response finds the new stream in it.
    if (const auto ordering = GetStreamsOrderingHandler()) {
        ordering->AddStream(item);
    }
    if (item->IsParticipant()) {
        Q_EMIT ParticipantListChanged();
    } else {
        Q_EMIT ContentStreamListChanged();
    }
    // There is no playback manager before the first connection is complete; a stream added earlier
    // is not set up here.
    if (const auto playback = GetStreamPlaybackManager()) {
        playback->SetUpDataChannelPlaybackInfo(item->GetKey(), item->GetStreamType(), item->GetStreamDirection());
    }
    if (item->GetStreamType() == StreamType::OVL) {
        // OnStreamStopped ends this observer when the core reports the stream stopped.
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

// Serves both a new stream and news about a known one. For a known ID the existing item is updated
// and kept, so views holding it go on showing the same object.
void StreamRoom::AddIncomingStream(const std::string& streamId)
{
    const StreamIdentifier identifier(streamId, true);
    // Streams of these three types never count as publishers, and the core is not even asked about
    // them.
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

// The order matters: the first step still needs the item in the list, while the last one runs when
// it is gone and works from the ID alone.
void StreamRoom::RemoveStream(const std::string& streamId)
{
    BeforeStreamRemoved(streamId);
    roomStreams_->Erase(streamId);
    OnStreamRemoved(streamId);
}

void StreamRoom::BeforeStreamRemoved(const std::string& streamId)
{
    // Stopping the output looks up the item to find its device, so after the item was erased the
    // device would not be found.
    StopDeckLinkOutput(streamId);
    if (videoQualityAdapter_) {
        videoQualityAdapter_->OnParticipantRemoved(streamId);
    }
}

void StreamRoom::OnStreamRemoved(const std::string& streamId)
{
    // The item is no longer available, so the type is read from the stream ID to decide which list
    // change to announce.
    const StreamIdentifier identifier(streamId, true);
    if (const auto drawings = drawings_->GetDrawingsManager()) {
        drawings->RemoveParticipantDrawings(streamId);
    }
    // As when adding, the order is updated before the signal, so listeners do not find the removed
    // stream in it.
    if (const auto ordering = GetStreamsOrderingHandler()) {
        ordering->RemoveStream(streamId);
    }
    // Clears what the core keeps about the stream's state, so that a later stream with the same ID
    // does not start with old values.
    VideoRoom::Instance()->GetIncomingStreamManager()->ClearStreamState(streamId);
    if (identifier.type == StreamType::Participant) {
        Q_EMIT ParticipantListChanged();
    } else {
        Q_EMIT ContentStreamListChanged();
    }
}

void StreamRoom::OnStreamStopped(const std::string& streamId)
{
    // Only these two types have something to end here; for the others the report has no effect.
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

std::shared_ptr<StreamItem> StreamRoom::GetActiveSpeaker()
{
    return GetStream(GetActiveSpeakerID());
}

std::shared_ptr<StreamItem> StreamRoom::GetPrimaryStream()
{
    return GetStream(GetPrimaryStreamID());
}

bool StreamRoom::HasDAMStream(const std::string& streamId, Halvoren::DAMIntegrationType type)
{
    const auto sidecar = GetSidecarPlaybackManager();
    // No sidecar manager, no record for the key and a record of another integration all give
    // false.
    const auto record = sidecar ? sidecar->GetDAMPlaybackInfo(streamId) : nullptr;
    return record && record->integrationType == type;
}

std::string StreamRoom::GetDisplayNameOfStreamOwner(const std::string& streamId)
{
    // The owner's ID is part of the stream ID, so this also answers for a stream without an item.
    return GetDisplayNameForUser(StreamIdentifier(streamId, true).ownerID);
}

bool StreamRoom::IsStreamOwnedByUser(const StreamIdentifier& identifier)
{
    // An asset stream is captured by every client; its record names who started it.
    if (identifier.type == StreamType::DAM) {
        const auto sidecar = GetSidecarPlaybackManager();
        // If the ID names "u1" as owner but the record says "u2", the stream belongs to "u2".
        // Without a manager or a record the check falls through to the owner in the ID.
        if (const auto record = sidecar ? sidecar->GetDAMPlaybackInfo(identifier.ToString(true)) : nullptr) {
            return record->ownerId == GetUserID();
        }
    }
    return identifier.ownerID == GetUserID();
}

void StreamRoom::OnStreamVideoEnabledChanged(const std::string& streamId)
{
    // Only a change of the local participant's stream is sent to the others; a remote stream's
    // change came from elsewhere and is not echoed.
    if (streamId == GetLocalParticipantStreamID()) {
        VideoRoom::Instance()->GetIncomingStreamManager()->BroadcastLocalState();
    }
}

void StreamRoom::OnStreamMicEnabledChanged(const std::string& streamId)
{
    // Camera and microphone share one path, since the broadcast is of the whole local state.
    OnStreamVideoEnabledChanged(streamId);
}

void StreamRoom::OnStreamIsPoppedOutChanged(const std::string&) {}

void StreamRoom::OnStreamIsPublisherChanged(const std::string&) {}

// Data channel.

void StreamRoom::OnDataChannelOpened(const std::string&, bool open)
{
    // Only opening matters: whoever has just become reachable missed what was sent before, so
    // drawings, local state and stream metadata are sent again.
    if (!open) {
        return;
    }
    if (const auto drawings = drawings_->GetDrawingsManager()) {
        drawings->BroadcastLocalDrawingsDelayed();
    }
    const auto room = VideoRoom::Instance();
    room->GetIncomingStreamManager()->BroadcastLocalStateDelayed();
    room->GetOutgoingStreamManager()->BroadcastStreamsMetadata();
}

void StreamRoom::OnDataChannelMessage(const Halvoren::DataChannelMessage& message)
{
    // Each message is offered to every consumer that exists, and none can keep it from the next. A
    // consumer therefore has to ignore messages that are not meant for it.
    dataChannel_->Receive(message);
    if (const auto drawings = drawings_->GetDrawingsManager()) {
        drawings->ProcessDataChannelMessage(message);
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

void StreamRoom::ParticipantListUpdated(const std::vector<std::string>&)
{
    if (information_->GetRoomOptions().type == 0) {
        // The names passed in are not used; the list is read anew. Nobody waits for the end here,
        // so ReadVouched has to accept an empty function.
        mediaParticipants_->ReadVouched({});
    }
}

bool StreamRoom::SendDataChannelMessage(const std::string& text)
{
    return VideoRoom::Instance()->SendDataChannelMessage(text);
}

std::string StreamRoom::GetConnectionUserID()
{
    // The ID is the one the core's connection reports, not the account ID that ReadAccount stored.
    return VideoRoom::Instance()->GetUserID();
}

// The core room's moderation.

void StreamRoom::KickFromRoom(const std::string& streamId)
{
    // moderation_ reaches this and the two methods below through the actions it was given in the
    // constructor.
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

// Service forwards.

void StreamRoom::OnConnectivityStatsUpdate(const Halvoren::Backend::ConnectivityStatsEntity& stats)
{
    // Statistics that arrive before the first connection is complete, or after Terminate, are
    // dropped.
    if (const auto client = GetConnectivityStatsClient()) {
        client->SetLocalStats(stats);
    }
}

void StreamRoom::RecordingStateChanged(bool recording, int64_t startTime)
{
    // Without a recording manager the report is dropped and not kept for a later one.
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

void StreamRoom::RemoveAllDAMStreams()
{
    if (const auto sidecar = GetSidecarPlaybackManager()) {
        sidecar->StopAllLocalDAMSidecarStreams();
    }
}

void StreamRoom::BoxAppAuthorized()
{
    // The account is asked to refresh before the signal goes out. The signal is sent even when the
    // room has no such service, so listeners must not take it as proof that there is one.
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
