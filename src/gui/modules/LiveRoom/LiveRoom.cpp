// The live room's session: its making and ending, the connection's course (start, completion, a
// missing room), the set-top device, moderation and recording hook-ups, and the moderation's calls
// (kicked, muted, a remote-control request). GUI thread: the core's room-level calls arrive there.
#include "modules/LiveRoom/LiveRoom.h"

#include <utility>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include "ItemIncubation.h"
#include "QmlItems.h"
#include "log/Logger.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "backend/AppleTVServiceClient.h"
#include "AppServices.h"
#include "modules/LobbyView/LobbyController.h"

#include "modules/Room/DeleteOnOwnThread.h"
#include "modules/StreamModals/MainDeviceSettings/DeviceSettingsPreviewRoute.h"
#include "modules/StreamModals/SourcePreview/SourcePreviewRegistry.h"
#include "modules/Room/PushToTalkHandler.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "modules/Room/RoomAccess.h"

#include "backend/ModerationService.h"
#include "backend/RecordingManagerInterface.h"
#include "MainWindowServices.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/Playback/OVLPlaybackManager.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/ModalDialogs/RemoteControlDialogController.h"
#include "room/input/RemoteInputHandler.h"
#include "windows/StreamWindow/StreamWindow.h"

std::shared_ptr<LiveRoom> LiveRoom::Create()
{
    return std::shared_ptr<LiveRoom>(new LiveRoom(), DeleteOnOwnThread());
}

LiveRoom::LiveRoom()
    : sourcePreviews_(std::make_unique<SourcePreviewRegistry>()),
      deviceSettingsRoute_(std::make_unique<DeviceSettingsPreviewRoute>(*this))
{
    // The capture preview of the device settings first, then the source modals' previews.
    AddPreviewFrameRoute(deviceSettingsRoute_.get());
    AddPreviewFrameRoute(sourcePreviews_.get());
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

void LiveRoom::ShowSupportModal()
{
    if (AppServices* app = GUI::ApplicationOf(mainWindow_))
        app->ShowSupportChatModal(GetRoomName(), GetRoomHash());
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

void LiveRoom::ShowErrorToast(const QString& message)
{
    if (const auto window = mainWindow_.lock())
        window->ShowToast(ToastNotification{Toast::Type::Error, QString(), message, false}, false);
}

void LiveRoom::RoomDoesNotExist()
{
    Q_EMIT RoomMissing();
    if (const auto window = mainWindow_.lock())
        window->HandleRoomConnectionFailure(GetRoomOptions().type);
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

namespace {

// The main window among the application's windows (embedded in the shell it is no top-level one); GUI
// thread.
MainWindowServices* ApplicationMainWindow()
{
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (auto* services = dynamic_cast<MainWindowServices*>(window))
            return services;
    }
    return nullptr;
}

} // namespace

void LiveRoom::RequestControlPermission(const std::string& inputId, const std::string& userId)
{
    // Only a participant of the room may ask; anyone else would be shown as nobody and could be let in.
    if (!GetParticipantStreamForUser(userId)) {
        LOG(Halvoren::Logger::Warning, "LiveRoom", "Control request for %s refused: user %s has no participant stream",
            inputId.c_str(), userId.c_str());
        return;
    }
    const auto window = mainWindow_.lock();
    // A room started before its screens were made belongs to the application's main window all the same.
    MainWindowServices* asking = window ? window.get() : ApplicationMainWindow();
    RemoteControlDialogController* dialogs = asking ? asking->RemoteControlDialogs() : nullptr;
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
    // The name the service gives the account, never one the participant chose for itself.
    std::string name = Halvoren::RemoteInputHandler::Instance()->RequesterName(userId);
    if (name.empty())
        name = "Unknown";
    dialogs->RequestControlPermission(name).then(QCoreApplication::instance(), answered);
}

int LiveRoom::AddSourcePreview(SourcePreview* preview) { return sourcePreviews_->AddSourcePreview(preview); }

void LiveRoom::DeleteSourcePreview(int handle) { sourcePreviews_->DeleteSourcePreview(handle); }

bool LiveRoom::HasSourcePreviewForDevice(int deviceId) { return sourcePreviews_->HasSourcePreviewForDevice(deviceId); }

void LiveRoom::SourcePreviewQuitAll() { sourcePreviews_->QuitAll(); }

void LiveRoom::SetScreenCapturePreview(std::shared_ptr<Halvoren::ScreenCapturePreview> preview)
{
    sourcePreviews_->SetScreenCapturePreview(std::move(preview));
}

std::shared_ptr<Halvoren::ScreenCapturePreview> LiveRoom::GetScreenCapturePreview() const
{
    return sourcePreviews_->GetScreenCapturePreview();
}
