#include "modules/LiveRoom/LiveRoom.h"

#include <cmath>
#include <optional>
#include <utility>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "ItemIncubation.h"
#include "QmlItems.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "log/Logger.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsModalController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Playback/OVLPlaybackManager.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "modules/Recordings/StartRecordingModalController.h"
#include "modules/StreamModals/AppleTV/AppleTVRequestModalController.h"
#include "modules/StreamModals/KLT/KLTModalController.h"
#include "backend/AppleTVServiceClient.h"
#include "AppServices.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "modules/LobbyView/LobbyController.h"

#include "modules/Room/DeleteOnOwnThread.h"
#include "modules/PushToTalkWarning/PushToTalkWarningController.h"
#include "modules/Room/PushToTalkHandler.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/LiveRoom/StreamSwitches.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "modules/StreamModals/File/FileStreamModalController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "modules/Room/RoomAccess.h"
#include "room/stream/ScreenCapturePreview.h"
#include "capture/StreamSettings.h"
#include "room/OutgoingStreamManager.h"
#include "windows/ScreenshareOverlay/ScreenshareControlsViewController.h"
#include "windows/ScreenshareOverlay/ScreenshareOverlayView.h"

#include <QThread>
#include "backend/ModerationService.h"
#include "backend/RecordingManagerInterface.h"
#include "MainWindowServices.h"
#include "windows/VulkanWindow/VulkanWindow.h"
#include "modules/ModalDialogs/RemoteControlDialogController.h"
#include "room/input/RemoteInputHandler.h"
#include "windows/StreamWindow/StreamWindow.h"
#include "windows/ThumbnailsWindow/ThumbnailsWindow.h"

std::shared_ptr<LiveRoom> LiveRoom::Create()
{
    return std::shared_ptr<LiveRoom>(new LiveRoom(), DeleteOnOwnThread());
}

LiveRoom::LiveRoom()
{
    FollowStageLayout(&stageLayout_);
    // In a grid of tiles a speaker outside the shown ones trades places with the one that spoke least
    // recently; the strip beside the stage keeps its order, the stage shows the speaker.
    connect(this, &StreamRoom::ActiveSpeakerChanged, this,
            [this](const std::string& speaker, const std::string& previous) {
                const ThumbnailsController* strip = liveRoomView_ ? liveRoomView_->GetThumbnailsController() : nullptr;
                if (!strip || strip->GetThumbnailsLayout() != ThumbnailsLayout::Grid)
                    return;
                if (const auto ordering = GetStreamsOrderingHandler())
                    ordering->OnActiveSpeakerChanged(speaker, previous);
            });
    for (auto change : {&StreamRoom::ParticipantListChanged, &StreamRoom::ContentStreamListChanged}) {
        connect(this, change, this, &LiveRoom::ScreenChanged);
    }
    connect(this, &StreamRoom::RoomNameChanged, this, &LiveRoom::ScreenChanged);
    // Told while it lasts (the notice stays until the room is back), and told when it is over.
    connect(this, &StreamRoom::ConnectionLostChanged, this, [this](bool lost) {
        // Nothing is known of the others meanwhile: their tiles and rows say so instead of showing
        // their last picture and state as live. Their new subscriptions tell their own from then on.
        for (const auto& item : GetStreams())
            if (item->GetStreamDirection() == Halvoren::StreamDirection::Incoming)
                item->SetHasConnectionIssues(lost);
        const auto window = mainWindow_.lock();
        if (!window)
            return;
        if (lost)
            window->ShowToast({Toast::Type::Warning, QStringLiteral("Connection lost"),
                               QStringLiteral("Reconnecting to the room\u2026"), true},
                              true);
        else
            window->ShowToast({Toast::Type::Success, {}, QStringLiteral("Connection restored"), false}, true);
    });
}

LiveRoom::~LiveRoom()
{
    GUI::DropItem(lobbyView_);
    GUI::DropItem(liveRoomView_);
}

void LiveRoom::CreateLobbyView(const std::weak_ptr<MainWindowServices>& window, bool enterWhenReady,
                               const std::optional<Halvoren::AudioPlaybackSettings>& playback)
{
    mainWindow_ = window;
    SetUserEmail(Halvoren::Configuration::GetPropertyString("email", ""));
    SetUserDisplayName(Halvoren::Configuration::GetPropertyString("displayName", ""));
    GUI::DropItem(lobbyView_);
    CreateMainDeviceSettingsController(false, playback);
    InitLobbyView(LobbyController::Create(window), enterWhenReady);
    // The live room screen is made meanwhile, a slice at a time, so that it is ready when the
    // connection completes instead of being made only then.
    if (!liveRoomView_ && !preparedLiveRoomView_)
        preparedLiveRoomView_ = LiveRoomViewController::Prepare(window, std::static_pointer_cast<LiveRoom>(shared_from_this()));
}

void LiveRoom::InitLobbyView(LobbyController* lobby, bool enterWhenReady)
{
    lobbyView_ = lobby;
    if (!lobby)
        return;
    lobby->Init();
    if (!enterWhenReady)
        return;
    if (IsInitialized()) {
        lobby->requestEnterRoom();
        return;
    }
    lobby->SetViewState(LobbyController::ViewState::LoadingRoom);
    // Once: a later InitCompleted (a room started again) asks nothing more.
    disconnect(enterWhenReady_);
    enterWhenReady_ = connect(
        this, &StreamRoom::InitCompleted, this,
        [this] {
            disconnect(enterWhenReady_);
            if (lobbyView_)
                lobbyView_->requestEnterRoom();
        },
        Qt::QueuedConnection);
}

void LiveRoom::FollowStart(const QFuture<void>& start)
{
    if (lobbyView_)
        lobbyView_->FollowStart(start);
}

LobbyController* LiveRoom::GetLobbyView() const
{
    return lobbyView_;
}

void LiveRoom::ShowSupportModal()
{
    const auto window = mainWindow_.lock();
    if (AppServices* app = window ? window->GetApplication() : nullptr)
        app->ShowSupportChatModal(GetRoomName(), GetRoomHash());
}

void LiveRoom::CreateMainDeviceSettingsController(bool modalLayout,
                                                  const std::optional<Halvoren::AudioPlaybackSettings>& playback)
{
    const bool wasOpened = deviceSettings_ && deviceSettings_->IsModalLayout();
    auto settings = std::make_shared<MainDeviceSettingsController>(std::static_pointer_cast<LiveRoom>(shared_from_this()),
                                                                   modalLayout, playback);
    {
        std::lock_guard lock(deviceSettingsMutex_);
        std::swap(deviceSettings_, settings);
    }
    // The replaced settings end their preview as they go, outside the lock.
    settings.reset();
    if (wasOpened != modalLayout)
        Q_EMIT MainDeviceSettingsOpenedChanged();
}

void LiveRoom::ShowStartRecordingModal()
{
    CloseStartRecordingModal();
    const auto window = mainWindow_.lock();
    if (!window || !liveRoomView_)
        return;
    const auto access = GetRoomAccess();
    startRecordingModal_ = access && access->IsRoomRecordingV2Enabled()
                               ? StartRecordingModalController::CreateV2(window, liveRoomView_)
                               : StartRecordingModalController::CreateLegacy(window, liveRoomView_);
}

void LiveRoom::CloseStartRecordingModal()
{
    GUI::DropItem(std::exchange(startRecordingModal_, nullptr));
}

StartRecordingModalController* LiveRoom::GetStartRecordingModal() const
{
    return startRecordingModal_.data();
}

KLTModalController* LiveRoom::GetKLTModal() const
{
    return kltModal_.data();
}

void LiveRoom::StartRecordingRequest(const Halvoren::RecordingSettingsEntity& settings)
{
    if (const auto recording = GetRecordingManager())
        recording->StartRequest(settings);
    else
        LOG(Halvoren::Logger::Warning, "LiveRoom", "Not recording: the room records nothing");
}

void LiveRoom::ShowKLTModal()
{
    // One at a time, as every modal of the room: an earlier one left open would be out of the room's
    // reach, on screen until the view goes.
    CloseKLTModal();
    const auto window = mainWindow_.lock();
    if (!window || !liveRoomView_)
        return;
    kltModal_ = KLTModalController::Create(window, liveRoomView_);
}

void LiveRoom::CloseKLTModal()
{
    GUI::DropItem(std::exchange(kltModal_, nullptr));
}

void LiveRoom::ShowAppleTVAttachModal()
{
    CloseAppleTVModal(AppleTVModal::Attach, true);
    if (mainWindow_.expired() || !liveRoomView_)
        return;
    auto* modal = AppleTVAttachModalController::Create(mainWindow_, liveRoomView_, GetRoomID(),
                                                       AppleTVAttachPresentationType::Room);
    if (!modal)
        return;
    connect(modal, &AppleTVAttachModalController::CloseAppleTVModal, this,
            [this](AppleTVModal kind) { CloseAppleTVModal(kind, false); });
    appleTVModal_ = modal;
    appleTVModalKind_ = AppleTVModal::Attach;
}

void LiveRoom::ShowAppleTVApproveModal(const std::string& deviceCodeId, const std::string& deviceName)
{
    CloseAppleTVModal(AppleTVModal::Request, true);
    if (mainWindow_.expired() || !liveRoomView_)
        return;
    auto* modal = AppleTVRequestModalController::Create(mainWindow_, liveRoomView_, deviceCodeId, deviceName);
    if (!modal)
        return;
    connect(modal, &AppleTVRequestModalController::CloseAppleTVModal, this,
            [this](AppleTVModal kind) { CloseAppleTVModal(kind, false); });
    appleTVModal_ = modal;
    appleTVModalKind_ = AppleTVModal::Request;
}

void LiveRoom::CloseAppleTVModal(AppleTVModal kind, bool force)
{
    if (!appleTVModal_ || (!force && kind != appleTVModalKind_))
        return;
    GUI::DropItem(std::exchange(appleTVModal_, nullptr));
}

void LiveRoom::ShowAppleTVStatusModal(const std::string&, bool approved)
{
    const auto window = mainWindow_.lock();
    if (!window)
        return;
    if (approved)
        window->ShowToast({Toast::Type::Success, {}, QStringLiteral("Your Apple TV is connected"), false}, false);
    else
        window->ShowToast({Toast::Type::Error, QStringLiteral("Request denied"), QStringLiteral("Please check with your room admin"), false},
                          false);
}

void LiveRoom::ShowDeviceSettingsModal()
{
    CloseDeviceSettingsModal();
    const auto window = mainWindow_.lock();
    deviceSettingsModal_ = MainDeviceSettingsModalController::OpenModal(
        window, std::static_pointer_cast<LiveRoom>(shared_from_this()), window ? window->GetRoot() : nullptr);
}

void LiveRoom::CloseDeviceSettingsModal()
{
    GUI::DropItem(std::exchange(deviceSettingsModal_, nullptr));
}

void LiveRoom::ShowFileStreamModal(Halvoren::StreamType type, bool displayFileName, const std::string& location,
                                   const std::string& displayName)
{
    CloseFileStreamModal();
    const auto window = mainWindow_.lock();
    if (!window)
        return;
    QQuickItem* parent = liveRoomView_ ? static_cast<QQuickItem*>(liveRoomView_.data()) : window->GetRoot();
    fileStreamModal_ = FileStreamModalController::Create(window, parent, type == Halvoren::StreamType::URL,
                                                         displayFileName, location, displayName);
}

void LiveRoom::CloseFileStreamModal()
{
    FileStreamModalController* modal = fileStreamModal_;
    fileStreamModal_.clear();
    StreamModals::CloseModal(modal);
}

FileStreamModalController* LiveRoom::GetFileStreamModal() const { return fileStreamModal_; }

std::shared_ptr<MainDeviceSettingsController> LiveRoom::GetPreviewTarget() const
{
    std::lock_guard lock(deviceSettingsMutex_);
    return deviceSettings_;
}

std::shared_ptr<MainDeviceStateController> LiveRoom::GetMainDeviceStateController()
{
    if (!deviceState_) {
        deviceState_ = std::make_shared<MainDeviceStateController>();
        deviceState_->SetLiveRoom(std::static_pointer_cast<LiveRoom>(shared_from_this()));
        if (!GetLocalParticipantStreamID().empty())
            deviceState_->SetStream(GetStream(GetLocalParticipantStreamID()));
    }
    return deviceState_;
}

LiveRoomViewController* LiveRoom::GetLiveRoomView() const
{
    return liveRoomView_;
}

void LiveRoom::DeleteLobbyView()
{
    GUI::DropItem(lobbyView_);
    lobbyView_.clear();
}

void LiveRoom::CreateLiveRoomView(const std::weak_ptr<MainWindowServices>& window)
{
    mainWindow_ = window;
    GUI::DropItem(liveRoomView_);
    // Received video and sound stay off from the connection's start until the room is shown. Pictures
    // come first, while the screen is put up unseen: by the entry fade's start its tiles hold them, and
    // its first frame shows them rather than its second.
    SetRoomVideoDisabled(false);
    liveRoomView_ = LiveRoomViewController::Create(window, std::static_pointer_cast<LiveRoom>(shared_from_this()),
                                                   std::move(preparedLiveRoomView_));
    // Push-to-talk reads its key when made; the reminder of the key is offered in conference rooms only.
    pushToTalkHandler_ = std::make_unique<PushToTalkHandler>([window]() -> QQuickItem* {
        const auto main = window.lock();
        return main ? main->GetWindow()->GetActiveFocusItem() : nullptr;
    });
    if (const auto own = GetLocalParticipantStream())
        pushToTalkHandler_->SetStream(own);
    const std::string key = Halvoren::Configuration::GetPropertyString(Halvoren::Configuration::PushToTalkConfigKey, {});
    if (!key.empty() && GetRoomMode() == RoomMode::Conference)
        PushToTalkWarningController::Create(window.lock(), key);
    SetRoomAudioDisabled(false);
}

void LiveRoom::DropPreparedLiveRoomView()
{
    preparedLiveRoomView_.reset();
}

bool LiveRoom::IsLiveRoomViewMadeAhead() const
{
    return preparedLiveRoomView_ && preparedLiveRoomView_->IsDone();
}

QStringList LiveRoom::GetStreamLines()
{
    std::vector<std::string> order;
    if (const auto ordering = GetStreamsOrderingHandler()) {
        for (const auto& entry : ordering->GetOrderedStreams()) {
            order.push_back(entry.streamId);
        }
    }
    QStringList lines;
    for (const auto& id : order) {
        if (const auto item = GetStream(id)) {
            // Others' names are shown as plain text by the screen.
            lines.append(item->GetName() + QStringLiteral(" \u2014 ")
                         + QString::fromStdString(GetDisplayNameOfStreamOwner(id)));
        }
    }
    return lines;
}

void LiveRoom::Terminate()
{
    CloseAllScreenshareOverlays();
    for (auto& [id, window] : std::exchange(streamWindows_, {}))
        window->hide();
    QuitDetachedThumbnailsView();
    // The screens show this session only.
    DeleteLobbyView();
    DropPreparedLiveRoomView();
    CloseStartRecordingModal();
    CloseKLTModal();
    CloseAppleTVModal(AppleTVModal::Attach, true);
    CloseIntegrationsModals();
    disconnect(Halvoren::Backend::AppleTVServiceClient::Instance().get(), nullptr, this, nullptr);
    // The screen's stage controller goes with the screen: it decides nothing more.
    if (viewStageLayout_)
        viewStageLayout_->Stop();
    GUI::DropItem(liveRoomView_);
    liveRoomView_.clear();
    CloseDeviceSettingsModal();
    CloseFileStreamModal();
    if (deviceSettings_)
        deviceSettings_->terminate();
    // Before the base releases the sidecar's playback manager, which these requests go through.
    RemoveAllDAMStreams();
    stageLayout_.Stop();
    stageStarted_ = false;
    {
        std::lock_guard lock(stageIdsMutex_);
        activeSpeakerId_.clear();
        primaryStreamId_.clear();
    }
    StreamRoom::Terminate();
    SourcePreviewQuitAll();
    SetScreenCapturePreview(nullptr);
    std::shared_ptr<MainDeviceSettingsController> settings;
    {
        std::lock_guard lock(deviceSettingsMutex_);
        settings = std::move(deviceSettings_);
    }
    pushToTalkHandler_.reset();
}

void LiveRoom::CompleteInit()
{
    StreamRoom::CompleteInit();
    // The set-top device requests and answers reach whichever room is bound to the service.
    const auto appleTV = Halvoren::Backend::AppleTVServiceClient::Instance();
    connect(appleTV.get(), &Halvoren::Backend::AppleTVServiceClient::OnDeviceLoginRequested, this,
            &LiveRoom::ShowAppleTVApproveModal, Qt::UniqueConnection);
    connect(appleTV.get(), &Halvoren::Backend::AppleTVServiceClient::OnDeviceLoginApproved, this,
            &LiveRoom::ShowAppleTVStatusModal, Qt::UniqueConnection);
    if (const auto moderation = GetModerationService()) {
        connect(moderation.get(), &Halvoren::Backend::ModerationService::RoomSessionEnded, this, [this] {
            if (const auto window = mainWindow_.lock())
                window->RoomSessionEnded();
        });
    }
    if (const auto recording = GetRecordingManager()) {
        connect(recording.get(), &Halvoren::RecordingManagerInterface::RecordingStatusChanged, this,
                [this](Halvoren::RecordingStatus status) {
                    Q_EMIT RecordingStatusChanged();
                    if (liveRoomView_ && IsRecordingStatusShown(status, GetRoomAccess().get()))
                        liveRoomView_->ShowRecordingStatus(static_cast<int>(status));
                });
    }
    GetMainDeviceStateController();
}

void LiveRoom::FollowStageLayout(MainViewerLayoutController* layout)
{
    connect(layout, &MainViewerLayoutController::ActiveSpeakerChanged, this,
            [this](const std::string& speaker, const std::string& previous) {
                {
                    std::lock_guard lock(stageIdsMutex_);
                    activeSpeakerId_ = speaker;
                }
                Q_EMIT ActiveSpeakerChanged(speaker, previous);
            });
    connect(layout, &MainViewerLayoutController::PrimaryStreamChanged, this,
            [this](const std::string& primary, const std::string& previous) {
                {
                    std::lock_guard lock(stageIdsMutex_);
                    primaryStreamId_ = primary;
                }
                Q_EMIT PrimaryStreamChanged(primary, previous);
            });
}

std::string LiveRoom::GetActiveSpeakerID() const
{
    std::lock_guard lock(stageIdsMutex_);
    return activeSpeakerId_;
}

std::string LiveRoom::GetPrimaryStreamID() const
{
    std::lock_guard lock(stageIdsMutex_);
    return primaryStreamId_;
}

void LiveRoom::StartStageLayout(MainViewerLayoutController& stage, const std::string& locked)
{
    stage.Init(shared_from_this());
    if (const auto ordering = GetStreamsOrderingHandler())
        ordering->SetMainViewerLayoutController(&stage);
    // Content already shown when the stage starts takes it, as content that joins later does.
    for (const auto& item : GetStreams())
        stage.OnStreamAdded(item);
    if (!locked.empty())
        stage.LockStreamToActiveSpeaker(locked, false, false);
    // The stage chooses what it shows now; its first tick would leave it empty for up to a second.
    stage.UpdateActiveSpeakerState();
}

void LiveRoom::AdoptStageLayout(MainViewerLayoutController* layout)
{
    MainViewerLayoutController* previous = GetStageLayout();
    if (!layout || layout == previous)
        return;
    // Carried over as they stand, not stored again as the user's choice.
    layout->ForceMainViewerLayout(previous->GetMainViewerLayout());
    layout->ForceMaxThumbnailsCount(previous->GetMaxThumbnailsCount());
    const std::string locked = previous->GetLockedStreamID();
    disconnect(previous, nullptr, this, nullptr);
    previous->Stop();
    viewStageLayout_ = layout;
    FollowStageLayout(layout);
    // Gone with its screen: the session's own decides again, from the room as it is then.
    connect(layout, &QObject::destroyed, this, [this] {
        if (viewStageLayout_)
            return;
        stageLayout_.Stop();
        disconnect(&stageLayout_, nullptr, this, nullptr);
        FollowStageLayout(&stageLayout_);
        if (stageStarted_)
            StartStageLayout(stageLayout_, {});
        Q_EMIT StageLayoutChanged();
    });
    if (stageStarted_)
        StartStageLayout(*layout, locked);
    Q_EMIT StageLayoutChanged();
}

int LiveRoom::StartConnection(const Halvoren::ServerConnectionParameters& server,
                              const Halvoren::TokenConnectionParameters& parameters, bool publishPrimaryStream,
                              const Halvoren::SubscriptionOptions& options)
{
    const int result = StreamRoom::StartConnection(server, parameters, publishPrimaryStream, options);
    // The join waits on the network for a while now (the handshakes, the subscriptions), which runs
    // off this thread: the screen made ahead is finished meanwhile, rather than at the join's end,
    // where the room's first pictures would wait for it. Queued, behind the call's own replies.
    if (result != -1)
        QTimer::singleShot(0, this, [this] {
            if (preparedLiveRoomView_)
                preparedLiveRoomView_->Finish();
        });
    return result;
}

void LiveRoom::RoomConnectionComplete()
{
    StreamRoom::RoomConnectionComplete();
    // The playback managers' failures are told in the room's window.
    const std::shared_ptr<SharedPlaybackManagerInterface> managers[] = {GetSidecarPlaybackManager(),
                                                                       GetStreamPlaybackManager(),
                                                                       GetOVLPlaybackManager()};
    for (const auto& manager : managers) {
        if (!manager)
            continue;
        connect(manager.get(), &SharedPlaybackManagerInterface::FailureToShow, this,
                [this](int toastType, const QString& message) {
                    if (const auto window = mainWindow_.lock())
                        window->ShowToast(ToastNotification{static_cast<Toast::Type>(toastType), {}, message, false}, false);
                }, Qt::UniqueConnection);
    }
    stageStarted_ = true;
    StartStageLayout(*GetStageLayout(), {});
    Q_EMIT RoomConnected();
    if (const auto window = mainWindow_.lock())
        window->LoadLiveRoomView();
}

void LiveRoom::AddStream(std::shared_ptr<StreamItem> item)
{
    if (!item || GetStream(item->GetKey()))
        return;
    const StreamSwitches switches =
        ChooseStreamSwitches(GetRoomMode(), item->IsLocalParticipant(), IsStreamOwnedByUser(item->GetID()),
                             item->GetStreamType(), mainStreamCameraEnabled_, mainStreamMicEnabled_,
                             mainStreamSpeakerEnabled_);
    if (!switches.add)
        return;
    if (switches.setUpLocalProcessing)
        SetUpLocalParticipantStreamProcessing();
    if (switches.videoCapture)
        item->SetVideoCaptureEnabled(*switches.videoCapture);
    if (switches.audioCapture)
        item->SetAudioCaptureEnabled(*switches.audioCapture);
    if (switches.audioPlayback)
        item->SetAudioPlaybackEnabled(*switches.audioPlayback);
    connect(item.get(), &StreamItem::NameChanged, this, &LiveRoom::ScreenChanged);
    if (const auto ordering = GetStreamsOrderingHandler()) {
        connect(ordering.get(), &StreamsOrderingHandler::StreamsChanged, this, &LiveRoom::ScreenChanged,
                Qt::UniqueConnection);
    }
    try {
        StreamRoom::AddStream(std::move(item));
    } catch (const std::exception& error) {
        LOG(Halvoren::Logger::Error, "LiveRoom", "Error adding stream: %s", error.what());
        ShowErrorToast(QStringLiteral("Error adding stream to room"));
    }
}

void LiveRoom::RemoveStream(const std::string& streamId)
{
    // The user's own camera stays for the whole session.
    if (streamId == GetLocalParticipantStreamID())
        return;
    try {
        StreamRoom::RemoveStream(streamId);
    } catch (const std::exception& error) {
        LOG(Halvoren::Logger::Error, "LiveRoom", "Error removing stream: %s", error.what());
        ShowErrorToast(QStringLiteral("Error removing stream from room"));
    }
}

void LiveRoom::BeforeStreamRemoved(const std::string& streamId)
{
    StreamRoom::BeforeStreamRemoved(streamId);
    const auto item = GetStream(streamId);
    if (!item)
        return;
    if (item->IsLocalParticipant() && pushToTalkHandler_)
        pushToTalkHandler_->SetStream(nullptr);
    if (item->IsPoppedOut())
        item->SetPoppedOut(false);
    // The queued pop-out change finds no stream any more: its window goes here.
    RemoveStreamPopout(streamId);
}

void LiveRoom::OnStreamIsPublisherChanged(const std::string& streamId)
{
    StreamRoom::OnStreamIsPublisherChanged(streamId);
    const auto item = GetStream(streamId);
    if (!item) {
        LOG(Halvoren::Logger::Warning, "LiveRoom", "No stream found on publisher state changed: %s", streamId.c_str());
        return;
    }
    LOG(Halvoren::Logger::Debug, "LiveRoom", "Stream publisher state changed to %spublisher: %s",
        item->IsPublisher() ? "" : "!", streamId.c_str());
    if (item->IsParticipant())
        Q_EMIT ParticipantListChanged();
    else
        Q_EMIT ContentStreamListChanged();
    if (item->IsPublisher() && item->IsContentStream())
        LockStreamToActiveSpeaker(streamId, false);
}

void LiveRoom::OnStreamVideoEnabledChanged(const std::string& streamId)
{
    StreamRoom::OnStreamVideoEnabledChanged(streamId);
    if (streamId != GetLocalParticipantStreamID())
        return;
    if (const auto local = GetLocalParticipantStream())
        mainStreamCameraEnabled_ = local->IsVideoCaptureEnabled(false);
}

void LiveRoom::OnStreamMicEnabledChanged(const std::string& streamId)
{
    StreamRoom::OnStreamMicEnabledChanged(streamId);
    if (streamId != GetLocalParticipantStreamID())
        return;
    if (const auto local = GetLocalParticipantStream())
        mainStreamMicEnabled_ = local->IsAudioCaptureEnabled(false);
}

void LiveRoom::SetMainStreamCameraEnabled(bool on)
{
    if (const auto local = GetLocalParticipantStream())
        local->SetVideoCaptureEnabled(on);
    else
        mainStreamCameraEnabled_ = on;
}

void LiveRoom::SetMainStreamMicEnabled(bool on)
{
    if (const auto local = GetLocalParticipantStream())
        local->SetAudioCaptureEnabled(on);
    else
        mainStreamMicEnabled_ = on;
}

void LiveRoom::SetMainStreamSpeakerEnabled(bool on)
{
    if (const auto local = GetLocalParticipantStream())
        local->SetAudioPlaybackEnabled(on);
    else
        mainStreamSpeakerEnabled_ = on;
}

bool LiveRoom::IsMainStreamCameraEnabled(bool ownOnly)
{
    const auto local = GetLocalParticipantStream();
    return local ? local->IsVideoCaptureEnabled(ownOnly) : mainStreamCameraEnabled_;
}

bool LiveRoom::IsMainStreamMicEnabled(bool ownOnly)
{
    const auto local = GetLocalParticipantStream();
    return local ? local->IsAudioCaptureEnabled(ownOnly) : mainStreamMicEnabled_;
}

bool LiveRoom::IsMainStreamSpeakerEnabled(bool ownOnly)
{
    const auto local = GetLocalParticipantStream();
    return local ? local->IsAudioPlaybackEnabled(ownOnly) : mainStreamSpeakerEnabled_;
}

void LiveRoom::ShowErrorToast(const QString& message)
{
    if (const auto window = mainWindow_.lock())
        window->ShowToast(ToastNotification{Toast::Type::Error, QString(), message, false}, false);
}

void LiveRoom::OnStreamAdded(const std::shared_ptr<StreamItem>& item)
{
    StreamRoom::OnStreamAdded(item);
    GetStageLayout()->OnStreamAdded(item);
    if (item && item->GetID() == GetLocalParticipantStreamID()) {
        GetMainDeviceStateController()->SetStream(item);
        if (pushToTalkHandler_)
            pushToTalkHandler_->SetStream(item);
    }
    // An own screen share gets its overlay.
    if (item && liveRoomView_ && item->GetStreamDirection() != Halvoren::StreamDirection::Incoming &&
        item->GetStreamType() == Halvoren::StreamType::Screenshare) {
        const auto manager = Halvoren::VideoRoom::Instance()->GetOutgoingStreamManager();
        const auto record = manager ? manager->GetStream(item->GetKey()) : nullptr;
        if (const auto* settings = record ? dynamic_cast<const Halvoren::ScreenshareSettings*>(record->settings.get()) : nullptr)
            CreateScreenshareOverlay(record->streamId, *settings);
    }
}

void LiveRoom::OnStreamRemoved(const std::string& streamId)
{
    CloseScreenshareOverlay(streamId);
    StreamRoom::OnStreamRemoved(streamId);
    GetStageLayout()->OnStreamRemoved(streamId);
    if (deviceState_ && deviceState_->GetStream() && streamId == GetLocalParticipantStreamID())
        deviceState_->SetStream(nullptr);
}

void LiveRoom::RoomDoesNotExist()
{
    Q_EMIT RoomMissing();
    if (const auto window = mainWindow_.lock())
        window->HandleRoomConnectionFailure(GetRoomOptions().type);
}

Halvoren::VideoRoomDelegate::VideoFrameCallback LiveRoom::GetVideoFrameCallback(const std::string& streamId)
{
    // The route is chosen once, when the core wires the stream: the common one takes no lock of ours.
    using Frame = std::shared_ptr<Halvoren::VideoFrameBuffer>;
    auto weak = std::weak_ptr<LiveRoom>(std::static_pointer_cast<LiveRoom>(shared_from_this()));
    // The device settings' preview goes to the settings the room has when the frame comes: the GUI
    // thread may replace them meanwhile, so each frame takes its own reference under their lock.
    if (streamId == MainDeviceSettingsController::GetCaptureStreamID()) {
        return [weak](Frame frame) {
            const auto room = weak.lock();
            if (const auto settings = room ? room->GetPreviewTarget() : nullptr)
                settings->SetCurrentVideoFrame(frame);
        };
    }
    bool toSourcePreview = false;
    bool toScreenPreview = false;
    {
        std::lock_guard lock(previewMutex_);
        toSourcePreview = std::any_of(sourcePreviews_.begin(), sourcePreviews_.end(), [&](const PreviewEntry& entry) {
            return entry.preview && entry.preview->GetStreamID() == streamId;
        });
        toScreenPreview = !toSourcePreview && screenCapturePreview_ && screenCapturePreview_->IsCaptureAvailable(streamId);
    }
    if (toSourcePreview) {
        return [weak, streamId](Frame frame) {
            if (const auto room = weak.lock())
                room->HandlePreviewVideoFrame(streamId, frame);
        };
    }
    if (toScreenPreview) {
        return [weak, streamId](Frame frame) {
            const auto room = weak.lock();
            if (!room)
                return;
            std::lock_guard lock(room->previewMutex_);
            if (room->screenCapturePreview_)
                room->screenCapturePreview_->UpdateFrame(streamId, std::move(frame));
        };
    }
    return [weak, streamId](Frame frame) {
        if (const auto room = weak.lock())
            room->HandleVideoFrame(streamId, frame);
    };
}

int LiveRoom::AddSourcePreview(SourcePreview* preview)
{
    if (!preview)
        return -1;
    std::lock_guard lock(previewMutex_);
    const int handle = nextPreviewHandle_++;
    sourcePreviews_.push_back({handle, preview});
    return handle;
}

void LiveRoom::DeleteSourcePreview(int handle)
{
    std::lock_guard lock(previewMutex_);
    std::erase_if(sourcePreviews_, [handle](const PreviewEntry& entry) { return entry.handle == handle; });
}

bool LiveRoom::HasSourcePreviewForDevice(int deviceId)
{
    std::lock_guard lock(previewMutex_);
    return std::any_of(sourcePreviews_.begin(), sourcePreviews_.end(), [deviceId](const PreviewEntry& entry) {
        return entry.preview && entry.preview->GetDeviceID() == deviceId;
    });
}

void LiveRoom::HandlePreviewVideoFrame(const std::string& streamId, const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    std::lock_guard lock(previewMutex_);
    std::vector<SourcePreview*> given;
    for (const auto& entry : sourcePreviews_) {
        SourcePreview* preview = entry.preview.data();
        if (!preview || std::find(given.begin(), given.end(), preview) != given.end())
            continue;
        if (preview->GetStreamID() == streamId) {
            preview->SetCurrentVideoFrame(frame);
            given.push_back(preview);
        }
    }
}

void LiveRoom::SourcePreviewQuitAll()
{
    std::lock_guard lock(previewMutex_);
    for (const auto& entry : sourcePreviews_) {
        if (entry.preview)
            entry.preview->setParent(nullptr);
    }
    sourcePreviews_.clear();
}

void LiveRoom::SetScreenCapturePreview(std::shared_ptr<Halvoren::ScreenCapturePreview> preview)
{
    std::shared_ptr<Halvoren::ScreenCapturePreview> previous;
    {
        std::lock_guard lock(previewMutex_);
        previous = std::exchange(screenCapturePreview_, std::move(preview));
    }
}

void LiveRoom::CreateScreenshareOverlay(const std::string& streamId, const Halvoren::ScreenshareSettings& settings)
{
    const std::shared_ptr<LiveRoom> self = std::static_pointer_cast<LiveRoom>(weak_from_this().lock());
    if (!self)
        return;
    const auto kind = settings.params.sourceType == Halvoren::Stream::kScreenshareSourceWindow
                          ? Halvoren::Stream::kScreenshareSourceWindow
                          : Halvoren::Stream::kScreenshareSourceScreen;
    auto overlay = ScreenshareOverlayView::Create(streamId, self, kind, settings.params.video.sourceID);
    if (auto previous = std::exchange(screenshareOverlays_[streamId], std::move(overlay)))
        previous->close();
}

void LiveRoom::CloseScreenshareOverlay(const std::string& streamId)
{
    QMetaObject::invokeMethod(this, [this, streamId] {
        const auto it = screenshareOverlays_.find(streamId);
        if (it == screenshareOverlays_.end())
            return;
        const std::shared_ptr<ScreenshareOverlayView> overlay = std::move(it->second);
        screenshareOverlays_.erase(it);
        overlay->close();
    }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void LiveRoom::CloseAllScreenshareOverlays()
{
    QMetaObject::invokeMethod(this, [this] {
        for (auto& [id, overlay] : std::exchange(screenshareOverlays_, {}))
            overlay->close();
    }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

std::shared_ptr<ScreenshareOverlayView> LiveRoom::GetScreenshareOverlay(const std::string& streamId) const
{
    const auto it = screenshareOverlays_.find(streamId);
    return it == screenshareOverlays_.end() ? nullptr : it->second;
}

std::shared_ptr<Halvoren::ScreenCapturePreview> LiveRoom::GetScreenCapturePreview() const
{
    std::lock_guard lock(previewMutex_);
    return screenCapturePreview_;
}

Halvoren::VideoRoomDelegate::AudioSampleCallback LiveRoom::GetAudioSampleCallback(const std::string& streamId)
{
    return [weak = weak_from_this(), streamId](const void* samples, int bits, int rate, size_t channels,
                                                size_t frames, int64_t timestamp) {
        if (const auto room = weak.lock()) {
            room->HandleAudioSegment(streamId, samples, bits, rate, channels, frames, timestamp);
        }
    };
}

Halvoren::VideoRoomDelegate::AudioLevelsCallback LiveRoom::GetAudioLevelsCallback(const std::string&)
{
    return {};
}

void LiveRoom::OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues)
{
    bool video = mainStreamCameraEnabled_;
    bool audio = mainStreamMicEnabled_;
    if (const auto item = GetStream(streamId)) {
        item->SetHasConnectionIssues(hasConnectionIssues);
        video = item->IsVideoCaptureEnabled(false);
        audio = item->IsAudioCaptureEnabled(false);
    }
    if (!hasConnectionIssues)
        return;
    LOG(Halvoren::Logger::Info, "LiveRoom", "Connection trouble, restarting: %s", streamId.c_str());
    if (streamId == GetLocalParticipantStreamID()) {
        RenegotiateOutboundPeerConnection(streamId);
    } else {
        Halvoren::StreamComponentConfiguration configuration;
        configuration.video = video;
        configuration.audio = audio;
        RestartInboundPeerConnection(streamId, configuration);
    }
}

void LiveRoom::RestartInboundPeerConnection(const std::string& streamId,
                                            const Halvoren::StreamComponentConfiguration& configuration)
{
    Halvoren::VideoRoom::Instance()->RestartInboundPeerConnection(streamId, configuration);
}

void LiveRoom::RenegotiateOutboundPeerConnection(const std::string& streamId)
{
    Halvoren::VideoRoom::Instance()->RenegotiateOutboundPeerConnection(streamId, false);
}

void LiveRoom::SetWindowFullScreen(bool fullScreen)
{
    if (const auto window = mainWindow_.lock())
        window->SetFullScreen(fullScreen);
}

void LiveRoom::SetFullScreenPlaybackMode(const std::string& streamId, bool fullScreen)
{
    // In a grid the stream has no stage to fill: it takes one.
    if (fullScreen && !streamId.empty() && !GetStageLayout()->IsActiveSpeakerLayout()) {
        GetStageLayout()->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
        GetStageLayout()->LockStreamToActiveSpeaker(streamId, false, true);
    }
    if (liveRoomView_) {
        // The tile whose bar went full screen leaves it too, whichever bar ended it.
        const ThumbnailsController* strip = liveRoomView_->GetThumbnailsController();
        StreamController* tile = !fullScreen && !streamId.empty() && strip ? strip->GetStreamController(streamId) : nullptr;
        if (PlayBarController* bar = tile ? tile->GetPlayBarController() : nullptr)
            bar->SetFullScreen(false);
        liveRoomView_->SetPlayBarFullScreenMode(fullScreen);
    }
    QMetaObject::invokeMethod(
        this, [this, fullScreen] { SetWindowFullScreen(fullScreen); }, Qt::QueuedConnection);
}

void LiveRoom::OnKickedFromRoom()
{
    Q_EMIT KickedFromRoom();
    if (const auto window = mainWindow_.lock())
        window->KickedFromRoom(GetRoomName());
}

void LiveRoom::OnMuted()
{
    if (pushToTalkHandler_) {
        pushToTalkHandler_->OnMuted();
    }
    if (const auto window = mainWindow_.lock())
        window->ShowToast(ToastNotification{Toast::Type::Warning, QStringLiteral("Info"),
                                            QStringLiteral("The room admin muted you"), false},
                          false);
    // The room's moderation muted this user: the microphone goes off, which the tool bar and the
    // own tile show.
    const auto local = GetLocalParticipantStream();
    if (local && local->HasAudioSource() && local->IsAudioCaptureEnabled(true)) {
        LOG(Halvoren::Logger::Info, "LiveRoom", "Muted by the room's moderation: the microphone is off");
        local->SetAudioCaptureEnabled(false);
    }
}

void LiveRoom::RequestControlPermission(const std::string& inputId, const std::string& userId)
{
    // Only a participant of the room may ask; anyone else would be shown as nobody and could be let in.
    if (!GetParticipantStreamForUser(userId)) {
        LOG(Halvoren::Logger::Warning, "LiveRoom", "Control request for %s refused: user %s has no participant stream",
            inputId.c_str(), userId.c_str());
        return;
    }
    auto window = mainWindow_.lock();
    if (!window) {
        // A room started before its screens were made belongs to its owner's window all the same.
        window = owningWindow_.lock();
    }
    RemoteControlDialogController* dialogs = window ? window->RemoteControlDialogs() : nullptr;
    if (!dialogs) {
        // Nobody can be asked: nobody is let in.
        LOG(Halvoren::Logger::Warning, "RemoteApp", "Control request for %s not put to the user: no dialog to ask with",
            inputId.c_str());
        return;
    }
    // The answer grants or refuses; a request replaced by a newer one, or dialogs gone, does neither.
    // Nor does an answer after the room has gone. The application is the context: Qt 6.4 asserts on a
    // context gone before the answer.
    const auto answered = [self = QPointer(this), userId](bool accepted) {
        if (!self)
            return;
        const auto handler = Halvoren::RemoteInputHandler::Instance();
        if (accepted) {
            handler->GrantControlPermission(userId);
        } else {
            handler->RevokeControlPermission(userId);
        }
    };
    dialogs->RequestControlPermission(GetDisplayNameForUser(userId)).then(QCoreApplication::instance(), answered);
}

std::shared_ptr<StreamWindow> LiveRoom::GetStreamWindow(const std::string& streamId) const
{
    const auto found = streamWindows_.find(streamId);
    return found == streamWindows_.end() ? nullptr : found->second;
}

void LiveRoom::OnStreamIsPoppedOutChanged(const std::string& streamId)
{
    StreamRoom::OnStreamIsPoppedOutChanged(streamId);
    const std::shared_ptr<StreamItem> item = GetStream(streamId);
    if (!item || !item->IsPoppedOut()) {
        RemoveStreamPopout(streamId);
        return;
    }
    auto window = StreamWindow::Create(std::static_pointer_cast<LiveRoom>(shared_from_this()));
    window->SetContent(item);
    window->Show();
    // A window the stream had already goes: its replacement shows the same stream.
    std::shared_ptr<StreamWindow> previous = std::exchange(streamWindows_[streamId], std::move(window));
    if (previous) {
        previous->hide();
        QMetaObject::invokeMethod(
            this, [previous] {}, Qt::QueuedConnection);
    }
}

void LiveRoom::RemoveStreamPopout(std::string streamId)
{
    QMetaObject::invokeMethod(
        this,
        [this, streamId = std::move(streamId)] {
            const auto found = streamWindows_.find(streamId);
            if (found == streamWindows_.end())
                return;
            std::shared_ptr<StreamWindow> window = std::move(found->second);
            streamWindows_.erase(found);
            window->hide();
        },
        Qt::QueuedConnection);
}

void LiveRoom::ShowDetachedThumbnailsView(ThumbnailsLayout layout, QSize attachedSize)
{
    AttachThumbnailsView();
    thumbnailsWindow_ = ThumbnailsWindow::Create(std::static_pointer_cast<LiveRoom>(shared_from_this()), layout);
    QScreen* screen = nullptr;
    if (const auto window = mainWindow_.lock())
        screen = window->GetWindow()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        thumbnailsWindow_->setGeometry(
            QRect(DetachedThumbnailsOrigin(screen->availableGeometry(), attachedSize), attachedSize));
    if (const auto window = mainWindow_.lock())
        thumbnailsWindow_->SetKeptClear(MainWindowToolBarArea(*window->GetWindow()));
    if (!detachedThumbnailsHeldBack_)
        thumbnailsWindow_->Show();
}

QRect LiveRoom::MainWindowToolBarArea(const QWindow& window)
{
    // The tool bar's row along the bottom of the room screen, in screen coordinates.
    constexpr int kToolBarHeight = 100;
    const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
    return QRect(frame.left(), frame.bottom() + 1 - kToolBarHeight, frame.width(), kToolBarHeight);
}

void LiveRoom::holdBackDetachedThumbnails(bool heldBack)
{
    detachedThumbnailsHeldBack_ = heldBack;
    if (!thumbnailsWindow_)
        return;
    if (heldBack)
        thumbnailsWindow_->hide();
    else
        thumbnailsWindow_->Show();
}

QPoint LiveRoom::DetachedThumbnailsOrigin(const QRect& available, QSize strip)
{
    return {static_cast<int>(std::trunc((available.width() - strip.width()) * 0.5 + available.x())),
            static_cast<int>(std::trunc((available.height() - strip.height()) * 0.5 + available.y()))};
}

void LiveRoom::AttachThumbnailsView()
{
    QuitDetachedThumbnailsView();
    if (liveRoomView_) {
        liveRoomView_->SetThumbnailsHidden(false);
        liveRoomView_->SetThumbnailsClosed(false);
    }
}

void LiveRoom::QuitDetachedThumbnailsView()
{
    if (!thumbnailsWindow_)
        return;
    std::shared_ptr<ThumbnailsWindow> window = std::move(thumbnailsWindow_);
    window->hide();
    // Released after the current event: this may run inside one of the window's own events.
    QMetaObject::invokeMethod(
        this, [window] {}, Qt::QueuedConnection);
}

void LiveRoom::ShowDetachedThumbnailsView(ThumbnailsLayout layout)
{
    // Another layout for a window already shown: the new one takes the place the person gave the old.
    std::optional<QPoint> place;
    if (thumbnailsWindow_ && thumbnailsWindow_->isVisible())
        place = thumbnailsWindow_->position();
    QuitDetachedThumbnailsView();
    if (!liveRoomView_ || mainWindow_.expired())
        return;
    GetStageLayout()->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    const ThumbnailsController* strip = liveRoomView_->GetThumbnailsController();
    const QSize size = strip ? QSize(qRound(strip->width()), qRound(strip->height())) : QSize(800, 300);
    ShowDetachedThumbnailsView(layout, size.isEmpty() ? QSize(800, 300) : size);
    if (place && thumbnailsWindow_)
        thumbnailsWindow_->setPosition(*place);
    if (GetStageLayout()->GetMainViewerLayout() != MainViewerLayout::Grid)
        liveRoomView_->SetThumbnailsHidden(true);
    liveRoomView_->SetThumbnailsClosed(false);
}

void LiveRoom::SetThumbnailsHidden(bool hidden, bool closed)
{
    if (closed)
        QuitDetachedThumbnailsView();
    if (!liveRoomView_)
        return;
    // The grid is the stage itself: it stays.
    const bool grid = GetStageLayout()->GetMainViewerLayout() == MainViewerLayout::Grid;
    liveRoomView_->SetThumbnailsHidden(grid ? false : hidden);
    liveRoomView_->SetThumbnailsClosed(grid ? false : closed);
}

void LiveRoom::ToggleParticipantList()
{
    if (liveRoomView_)
        ToggleParticipantList(!liveRoomView_->IsParticipantListOpened());
}

void LiveRoom::ToggleParticipantList(bool open)
{
    if (liveRoomView_ && liveRoomView_->IsParticipantListOpened() != open)
        liveRoomView_->SetParticipantListOpened(open);
}
