#include "modules/LiveRoom/LiveRoom.h"

#include <QGuiApplication>
#include <QScreen>

#include "ItemIncubation.h"
#include "room/VideoRoom.h"
#include "log/Logger.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsModalController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "HalvorenApp.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "modules/LobbyView/LobbyController.h"

#include "modules/Room/DeleteOnOwnThread.h"
#include "modules/PushToTalkWarning/PushToTalkWarningController.h"
#include "modules/Room/PushToTalkHandler.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "windows/MainWindow/MainWindow.h"
#include "windows/StreamWindow/StreamWindow.h"
#include "windows/ThumbnailsWindow/ThumbnailsWindow.h"

namespace {

// Out of the scene at once, deleted once the events in flight that may reach it are done.
void DropItem(QQuickItem* item)
{
    if (!item)
        return;
    item->setVisible(false);
    item->setParentItem(nullptr);
    item->setParent(nullptr);
    item->deleteLater();
}

} // namespace

std::shared_ptr<LiveRoom> LiveRoom::Create()
{
    return std::shared_ptr<LiveRoom>(new LiveRoom(), DeleteOnOwnThread());
}

LiveRoom::LiveRoom()
{
    connect(&stageLayout_, &MainViewerLayoutController::ActiveSpeakerChanged, this, &StreamRoom::ActiveSpeakerChanged);
    connect(&stageLayout_, &MainViewerLayoutController::PrimaryStreamChanged, this, &StreamRoom::PrimaryStreamChanged);
    // A speaker outside the shown thumbnails trades places with the one that spoke least recently.
    connect(this, &StreamRoom::ActiveSpeakerChanged, this,
            [this](const std::string& speaker, const std::string& previous) {
                if (const auto ordering = GetStreamsOrderingHandler())
                    ordering->OnActiveSpeakerChanged(speaker, previous);
            });
    for (auto change : {&StreamRoom::ParticipantListChanged, &StreamRoom::ContentStreamListChanged}) {
        connect(this, change, this, &LiveRoom::ScreenChanged);
    }
    connect(this, &StreamRoom::RoomNameChanged, this, &LiveRoom::ScreenChanged);
}

LiveRoom::~LiveRoom()
{
    DropItem(lobbyView_);
    DropItem(liveRoomView_);
}

void LiveRoom::CreateLobbyView(const std::weak_ptr<MainWindow>& window, bool enterWhenReady,
                               const std::optional<Halvoren::AudioPlaybackSettings>& playback)
{
    mainWindow_ = window;
    SetUserEmail(Halvoren::Configuration::GetPropertyString("email", ""));
    SetUserDisplayName(Halvoren::Configuration::GetPropertyString("displayName", ""));
    DropItem(lobbyView_);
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
    if (auto* app = HalvorenApp::Instance())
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

void LiveRoom::ShowDeviceSettingsModal()
{
    CloseDeviceSettingsModal();
    const auto window = mainWindow_.lock();
    deviceSettingsModal_ = MainDeviceSettingsModalController::OpenModal(window, window ? window->GetRoot() : nullptr);
}

void LiveRoom::CloseDeviceSettingsModal()
{
    MainDeviceSettingsModalController* modal = deviceSettingsModal_;
    deviceSettingsModal_.clear();
    if (!modal)
        return;
    modal->setVisible(false);
    modal->setParentItem(nullptr);
    modal->setParent(nullptr);
    modal->deleteLater();
}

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
    DropItem(lobbyView_);
    lobbyView_.clear();
}

void LiveRoom::CreateLiveRoomView(const std::weak_ptr<MainWindow>& window)
{
    mainWindow_ = window;
    DropItem(liveRoomView_);
    liveRoomView_ = LiveRoomViewController::Create(window, std::static_pointer_cast<LiveRoom>(shared_from_this()),
                                                   std::move(preparedLiveRoomView_));
    // Push-to-talk reads its key when made; the reminder of the key is offered in conference rooms only.
    pushToTalkHandler_ = std::make_unique<PushToTalkHandler>([window]() -> QQuickItem* {
        const auto main = window.lock();
        return main ? main->GetActiveFocusItem() : nullptr;
    });
    if (const auto own = GetLocalParticipantStream())
        pushToTalkHandler_->SetStream(own);
    const std::string key = Halvoren::Configuration::GetPropertyString(Halvoren::Configuration::PushToTalkConfigKey, {});
    if (!key.empty() && GetRoomMode() == RoomMode::Conference)
        PushToTalkWarningController::Create(window.lock(), key);
    // Received audio and video stay off from the connection's start until the room is shown.
    SetRoomAudioDisabled(false);
    SetRoomVideoDisabled(false);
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
    for (auto& [id, window] : std::exchange(streamWindows_, {}))
        window->hide();
    AttachThumbnailsView();
    // The screens show this session only.
    DeleteLobbyView();
    DropPreparedLiveRoomView();
    DropItem(liveRoomView_);
    liveRoomView_.clear();
    CloseDeviceSettingsModal();
    if (deviceSettings_)
        deviceSettings_->terminate();
    // Before the base releases the sidecar's playback manager, which these requests go through.
    RemoveAllDAMStreams();
    stageLayout_.Stop();
    StreamRoom::Terminate();
    pushToTalkHandler_.reset();
}

void LiveRoom::CompleteInit()
{
    StreamRoom::CompleteInit();
    GetMainDeviceStateController();
}

void LiveRoom::RoomConnectionComplete()
{
    StreamRoom::RoomConnectionComplete();
    stageLayout_.Init(shared_from_this());
    if (const auto ordering = GetStreamsOrderingHandler())
        ordering->SetMainViewerLayoutController(&stageLayout_);
    // Content already shown when the stage starts takes it, as content that joins later does.
    for (const auto& item : GetStreams())
        stageLayout_.OnStreamAdded(item);
    // The stage chooses what it shows now; its first tick would leave it empty for up to a second.
    stageLayout_.UpdateActiveSpeakerState();
    Q_EMIT RoomConnected();
    if (const auto window = mainWindow_.lock())
        window->LoadLiveRoomView();
}

void LiveRoom::AddStream(std::shared_ptr<StreamItem> item)
{
    if (item) {
        connect(item.get(), &StreamItem::NameChanged, this, &LiveRoom::ScreenChanged);
    }
    if (const auto ordering = GetStreamsOrderingHandler()) {
        connect(ordering.get(), &StreamsOrderingHandler::StreamsChanged, this, &LiveRoom::ScreenChanged,
                Qt::UniqueConnection);
    }
    StreamRoom::AddStream(std::move(item));
}

void LiveRoom::RemoveStream(const std::string& streamId)
{
    if (const auto found = streamWindows_.find(streamId); found != streamWindows_.end()) {
        std::shared_ptr<StreamWindow> window = std::move(found->second);
        streamWindows_.erase(found);
        window->hide();
        QMetaObject::invokeMethod(
            this, [window] {}, Qt::QueuedConnection);
    }
    StreamRoom::RemoveStream(streamId);
}

void LiveRoom::OnStreamAdded(const std::shared_ptr<StreamItem>& item)
{
    StreamRoom::OnStreamAdded(item);
    stageLayout_.OnStreamAdded(item);
    if (item && item->GetID() == GetLocalParticipantStreamID()) {
        GetMainDeviceStateController()->SetStream(item);
        if (pushToTalkHandler_)
            pushToTalkHandler_->SetStream(item);
    }
}

void LiveRoom::OnStreamRemoved(const std::string& streamId)
{
    StreamRoom::OnStreamRemoved(streamId);
    stageLayout_.OnStreamRemoved(streamId);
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
    // The device settings' preview goes to the settings that started it, even while newer ones start theirs.
    if (streamId == MainDeviceSettingsController::GetCaptureStreamID()) {
        return [weak = std::weak_ptr<MainDeviceSettingsController>(GetPreviewTarget())](
                   std::shared_ptr<Halvoren::VideoFrameBuffer> frame) {
            if (const auto settings = weak.lock())
                settings->SetCurrentVideoFrame(frame);
        };
    }
    return [weak = weak_from_this(), streamId](std::shared_ptr<Halvoren::VideoFrameBuffer> frame) {
        if (const auto room = weak.lock()) {
            room->HandleVideoFrame(streamId, frame);
        }
    };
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
    if (const auto item = GetStream(streamId)) {
        item->SetHasConnectionIssues(hasConnectionIssues);
    }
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
    // The question comes with the play bar's own screen; until then nobody is let in.
    LOG(Halvoren::Logger::Info, "LiveRoom", "Control request for %s from %s not granted: nothing asks the user yet",
        inputId.c_str(), GetDisplayNameForUser(userId).c_str());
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
    if (item && item->IsPoppedOut()) {
        if (streamWindows_.count(streamId))
            return;
        auto window = StreamWindow::Create(std::static_pointer_cast<LiveRoom>(shared_from_this()));
        window->SetContent(item);
        window->Show();
        streamWindows_.emplace(streamId, std::move(window));
        return;
    }
    const auto found = streamWindows_.find(streamId);
    if (found == streamWindows_.end())
        return;
    std::shared_ptr<StreamWindow> window = std::move(found->second);
    streamWindows_.erase(found);
    window->hide();
    // Released after the current event: this may run inside the window's own close.
    QMetaObject::invokeMethod(
        this, [window] {}, Qt::QueuedConnection);
}

void LiveRoom::ShowDetachedThumbnailsView(ThumbnailsLayout layout, QSize attachedSize)
{
    AttachThumbnailsView();
    thumbnailsWindow_ = ThumbnailsWindow::Create(std::static_pointer_cast<LiveRoom>(shared_from_this()), layout);
    QScreen* screen = nullptr;
    if (const auto window = mainWindow_.lock())
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect area(QPoint(), attachedSize);
        area.moveCenter(screen->availableGeometry().center());
        thumbnailsWindow_->setGeometry(area);
    }
    thumbnailsWindow_->Show();
}

void LiveRoom::AttachThumbnailsView()
{
    if (!thumbnailsWindow_)
        return;
    std::shared_ptr<ThumbnailsWindow> window = std::move(thumbnailsWindow_);
    window->hide();
    // Released after the current event: this may run inside one of the window's own events.
    QMetaObject::invokeMethod(
        this, [window] {}, Qt::QueuedConnection);
}
