// The live room's session: its making and ending, the connection's course (start, completion, a
// missing room), the set-top device, moderation and recording hook-ups, the moderation's calls (kicked,
// muted, a remote-control request), and the room's calls handed to its parts: the stage, the screens,
// the streams and the windows, with what needs more than one of them (a stream added or removed, the
// strip detached, a play bar's full screen). GUI thread: the core's room-level calls arrive there.
#include "modules/LiveRoom/LiveRoom.h"

#include <exception>
#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include "ItemIncubation.h"
#include "QmlItems.h"
#include "log/Logger.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/LiveRoom/LiveRoomScreens.h"
#include "modules/LiveRoom/LiveRoomStage.h"
#include "modules/LiveRoom/LiveRoomStreams.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/LiveRoom/LiveRoomWindows.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/PushToTalkWarning/PushToTalkWarningController.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "capture/StreamSettings.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "backend/AppleTVServiceClient.h"
#include "modules/LobbyView/LobbyController.h"

#include "modules/Room/DeleteOnOwnThread.h"
#include "modules/Room/PointerOverTiles.h"
#include "modules/Room/RoomSession.h"
#include "modules/StreamModals/MainDeviceSettings/DeviceSettingsPreviewRoute.h"
#include "modules/StreamModals/SourcePreview/SourcePreviewRegistry.h"
#include "modules/RoomDialogs/RoomDialogs.h"
#include "room/stream/ScreenCapturePreview.h"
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
#include "modules/Room/LiveScreenRequests.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "room/input/RemoteInputHandler.h"
#include "windows/StreamWindow/StreamWindow.h"
#include "windows/ThumbnailsWindow/ThumbnailsWindow.h"
#include "windows/VulkanWindow/VulkanWindow.h"

// The dialogs are bound here rather than in the constructor: until a shared pointer owns the room,
// weak_from_this() is empty and BindDialogs would do nothing. Rooms have to be made through this
// function, as later calls such as CreateLobbyView use shared_from_this(), which throws on a room
// without an owner.
std::shared_ptr<LiveRoom> LiveRoom::Create()
{
    // The deleter has to be handed over with the raw pointer, which std::make_shared does not
    // allow.
    std::shared_ptr<LiveRoom> room(new LiveRoom(), DeleteOnOwnThread());
    room->BindDialogs();
    return room;
}

// Makes the dialogs first and delegates, so that the base class and this class's own member share
// one and the same RoomDialogs.
LiveRoom::LiveRoom()
    : LiveRoom(RoomDialogs::Create())
{
}

// Builds the parts and then wires them together. Members are initialised in the order of their
// declaration, not of this list, so dialogs_ must stay declared before screens_, which
// dereferences it. The parts receive a room that is still being built: in their constructors they
// may keep the reference, but must not rely on members initialised after them.
LiveRoom::LiveRoom(const std::shared_ptr<RoomDialogs>& dialogs)
    : LiveSession(dialogs),
      stage_(std::make_unique<LiveRoomStage>(*this, this)),
      dialogs_(dialogs),
      screens_(std::make_unique<LiveRoomScreens>(*this, *dialogs_, this)),
      windows_(std::make_unique<LiveRoomWindows>(this)),
      streams_(std::make_unique<LiveRoomStreams>(
          *this, LiveRoomStreams::Restarts{
                     [this](const std::string& streamId, const Halvoren::StreamComponentConfiguration& configuration) {
                         // The two callbacks are how the streams part reaches the peer
                         // connections. They capture the bare room pointer, which holds because
                         // the room owns streams_ and so outlives it.
                         RestartInboundPeerConnection(streamId, configuration);
                     },
                     [this](const std::string& streamId) { RenegotiateOutboundPeerConnection(streamId); }})),
      sourcePreviews_(std::make_unique<SourcePreviewRegistry>()),
      deviceSettingsRoute_(std::make_unique<DeviceSettingsPreviewRoute>(*this))
{
    // The capture preview of the device settings first, then the source modals' previews.
    AddPreviewFrameRoute(deviceSettingsRoute_.get());
    AddPreviewFrameRoute(sourcePreviews_.get());
    // The stage's announcements are the room's.
    connect(stage_.get(), &LiveRoomStage::ActiveSpeakerChanged, this, &StreamRoom::ActiveSpeakerChanged);
    // Forwarded signal to signal, so a listener connects to the room and need not know the stage.
    // The room listens to its own ActiveSpeakerChanged further down.
    connect(stage_.get(), &LiveRoomStage::PrimaryStreamChanged, this, &StreamRoom::PrimaryStreamChanged);
    connect(stage_.get(), &LiveRoomStage::LayoutChanged, this, &LiveRoom::StageLayoutChanged);
    // The screen-share modal's thumbnails get a fresh, empty preview while it is open.
    connect(dialogs_.get(), &RoomDialogs::ScreenCapturePreviewWanted, this, [this](bool wanted) {
        // Closing the modal clears the preview, so the next opening starts from a new one and not
        // from the last picture.
        if (!wanted)
            SetScreenCapturePreview(nullptr);
        else
            sourcePreviews_->MakeScreenCapturePreview();
    });
    // In a grid of tiles a speaker outside the shown ones trades places with the one that spoke least
    // recently; the strip beside the stage keeps its order, the stage shows the speaker.
    connect(this, &StreamRoom::ActiveSpeakerChanged, this,
            [this](const std::string& speaker, const std::string& previous) {
                // The view is looked up at each change of speaker and not captured, as the screen
                // may not be made yet or may be gone again. Without a view or a strip no tiles are
                // reordered.
                const LiveRoomViewController* view = GetLiveRoomView();
                const ThumbnailsController* strip = view ? view->GetThumbnailsController() : nullptr;
                if (!strip || strip->GetThumbnailsLayout() != ThumbnailsLayout::Grid)
                    return;
                if (const auto ordering = GetStreamsOrderingHandler())
                    ordering->OnActiveSpeakerChanged(speaker, previous);
            });
    // The two signals have the same signature, so one loop can hold pointers to both.
    // ScreenChanged gathers what alters the screen's content: these lists, the room's name and,
    // from AddStream on, the streams' names and their order.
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
        // The window is held weakly and may be gone. The tiles have been marked by then, so what
        // is skipped without a window is just the toast.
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
    LinkScreen();
    FollowScreenRequests();
}

// Connects the screen's requests to the room and its dialogs. Lambdas stand where the target is
// overloaded (ShowDetachedThumbnailsView, ToggleParticipantList): they pick the overload by the
// arguments they pass.
void LiveRoom::FollowScreenRequests()
{
    const LiveScreenRequests* requests = GetLiveScreenRequests().get();
    connect(requests, &LiveScreenRequests::DetachThumbnailsRequested, this,
            [this](ThumbnailsLayout layout) { ShowDetachedThumbnailsView(layout); });
    connect(requests, &LiveScreenRequests::AttachThumbnailsRequested, this, &LiveRoom::AttachThumbnailsView);
    connect(requests, &LiveScreenRequests::QuitDetachedThumbnailsRequested, this, &LiveRoom::QuitDetachedThumbnailsView);
    connect(requests, &LiveScreenRequests::HideThumbnailsRequested, this, &LiveRoom::SetThumbnailsHidden);
    connect(requests, &LiveScreenRequests::ToggleParticipantListRequested, this,
            [this] { ToggleParticipantList(); });
    connect(requests, &LiveScreenRequests::ShowParticipantListRequested, this,
            [this](bool open) { ToggleParticipantList(open); });
    connect(requests, &LiveScreenRequests::FullScreenPlaybackRequested, this, &LiveRoom::SetFullScreenPlaybackMode);
    // From here on the receiver is the dialogs object, not the room. These connections therefore
    // end with the dialogs, and disconnecting the room as a receiver would not remove them.
    connect(requests, &LiveScreenRequests::DeckLinkOutputModalRequested, dialogs_.get(),
            &RoomDialogs::ShowDeckLinkOutputModal);
    connect(requests, &LiveScreenRequests::AppleTVAttachModalRequested, dialogs_.get(),
            &RoomDialogs::ShowAppleTVAttachModal);
    connect(requests, &LiveScreenRequests::SupportModalRequested, dialogs_.get(), &RoomDialogs::ShowSupportModal);
}

// Gives the screen host callbacks instead of the objects themselves. Each is evaluated when
// called, so the host gets the stage layout and stream lines of that moment, and asking for the
// dialogs through here also binds them to the room again.
void LiveRoom::LinkScreen()
{
    LiveRoomScreenHost::Links links;
    links.stageLayout = [this] { return GetStageLayout(); };
    links.adoptStageLayout = [this](MainViewerLayoutController* layout) { AdoptStageLayout(layout); };
    links.dialogs = [this] { return GetRoomDialogs(); };
    links.streamLines = [this] { return GetStreamLines(); };
    SetScreenLinks(std::move(links));
}

LiveRoom::~LiveRoom()
{
    // Done in the destructor's body, where every member still exists. Left to the members' own
    // destruction, the screens could go after the stage, the windows or the streams that they may
    // still ask for.
    screens_->DropScreens();
}

// Binds before handing out, so whoever gets the dialogs through here finds them attached to this
// room, even if an earlier binding came too soon to succeed.
std::shared_ptr<RoomDialogs> LiveRoom::GetRoomDialogs()
{
    BindDialogs();
    return dialogs_;
}

void LiveRoom::BindDialogs()
{
    // Locking the weak pointer gives null while the room is being constructed or destroyed, and
    // the binding is then skipped. shared_from_this() would throw in the same situation.
    if (const auto self = weak_from_this().lock())
        dialogs_->SetSession(std::static_pointer_cast<LiveRoom>(self));
}

std::shared_ptr<MainDeviceSettingsController> LiveRoom::GetPreviewTarget() const
{
    return dialogs_->GetPreviewTarget();
}

// Takes the session down from the outside in: the extra windows, the screens and their modals, the
// set-top service's connections, the live screen, the playback streams and the stage, then the
// base session, and last the previews and the device settings. The steps depend on that order, so
// a new one belongs beside the part it ends.
void LiveRoom::Terminate()
{
    CloseAllScreenshareOverlays();
    windows_->HideStreamWindows();
    QuitDetachedThumbnailsView();
    // The screens show this session only.
    DeleteLobbyView();
    // This is the live room view made ahead of the join; one already on show is dropped further
    // down by DropLiveRoomView.
    DropPreparedLiveRoomView();
    dialogs_->CloseStartRecordingModal();
    dialogs_->CloseKLTModal();
    dialogs_->CloseAppleTVModal(AppleTVModal::Attach, true);
    dialogs_->CloseIntegrationsModals();
    // The service is a shared instance that goes on after this room, so its signals must be cut
    // here. It takes two calls because a disconnect names one receiver, and CompleteInit connects
    // the service to the dialogs rather than to the room.
    disconnect(Halvoren::Backend::AppleTVServiceClient::Instance().get(), nullptr, this, nullptr);
    disconnect(Halvoren::Backend::AppleTVServiceClient::Instance().get(), nullptr, dialogs_.get(), nullptr);
    // The screen's stage controller goes with the screen: it decides nothing more.
    stage_->StopAdopted();
    screens_->DropLiveRoomView();
    // The view was dropped on the line before, so the dialogs must forget it before the remaining
    // modals are closed.
    dialogs_->SetView(nullptr);
    dialogs_->CloseDeviceSettingsModal();
    dialogs_->CloseFileStreamModal();
    dialogs_->TerminateDeviceSettings();
    // Before the base releases the sidecar's playback manager, which these requests go through.
    RemoveAllDAMStreams();
    // The counterpart of the Start in RoomConnectionComplete. It comes before the base ends the
    // session, while the room's streams can still be asked for.
    stage_->Stop();
    StreamRoom::Terminate();
    SourcePreviewQuitAll();
    SetScreenCapturePreview(nullptr);
    // Takes the settings out of the dialogs and keeps them alive until this function returns. The
    // dialogs hold them no longer, and this reference is let go after the previews have quit and
    // the push-to-talk handler is gone.
    const std::shared_ptr<MainDeviceSettingsController> settings = dialogs_->TakeDeviceSettings();
    // From here the handler is null again, as it was before CreateLiveRoomView. OnMuted,
    // OnStreamAdded and BeforeStreamRemoved test for that.
    pushToTalkHandler_.reset();
}

// Hooks the room up to the services once the base has finished its own part, which has to come
// first. The moderation service and the recording manager may each be absent, in which case their
// connections are left out.
void LiveRoom::CompleteInit()
{
    StreamRoom::CompleteInit();
    // The set-top device requests and answers reach whichever room is bound to the service.
    const auto appleTV = Halvoren::Backend::AppleTVServiceClient::Instance();
    // The unique connection keeps a repeated call from showing a modal twice for one signal. Qt
    // can recognise the repetition because the slot is a member function and not a lambda.
    connect(appleTV.get(), &Halvoren::Backend::AppleTVServiceClient::OnDeviceLoginRequested, dialogs_.get(),
            &RoomDialogs::ShowAppleTVApproveModal, Qt::UniqueConnection);
    connect(appleTV.get(), &Halvoren::Backend::AppleTVServiceClient::OnDeviceLoginApproved, dialogs_.get(),
            &RoomDialogs::ShowAppleTVStatusModal, Qt::UniqueConnection);
    if (const auto moderation = GetModerationService()) {
        // The window is locked when the signal arrives, not now, so a window set or replaced later
        // by CreateLobbyView or CreateLiveRoomView is the one that is told.
        connect(moderation.get(), &Halvoren::Backend::ModerationService::RoomSessionEnded, this, [this] {
            if (const auto window = mainWindow_.lock())
                window->GetScreenRequests().RoomSessionEnded();
        });
    }
    if (const auto recording = GetRecordingManager()) {
        connect(recording.get(), &Halvoren::RecordingManagerInterface::RecordingStatusChanged, this,
                [this](Halvoren::RecordingStatus status) {
                    // Sent for every status, before any filtering: the filter below decides only
                    // about the notice on the screen. With Starting in a room not accessed yet,
                    // listeners still hear of the change while the view shows nothing.
                    Q_EMIT GetSession()->RecordingStatusChanged();
                    LiveRoomViewController* view = GetLiveRoomView();
                    if (view && IsRecordingStatusShown(status, GetRoomAccess().get()))
                        view->ShowRecordingStatus(static_cast<int>(status));
                });
    }
    BindDialogs();
    // Called for its effect, the result being dropped, and after the binding so that the dialogs
    // already know their session.
    dialogs_->GetMainDeviceStateController();
}

int LiveRoom::StartConnection(const Halvoren::ServerConnectionParameters& server,
                              const Halvoren::TokenConnectionParameters& parameters, bool publishPrimaryStream,
                              const Halvoren::SubscriptionOptions& options)
{
    // Of the results, -1 alone is treated as a failure, and then no finishing of the screen is
    // scheduled. Any other value is passed back to the caller unchanged as well. The timer has the
    // room as its context, so a room destroyed before the event loop runs again gets no call.
    const int result = StreamRoom::StartConnection(server, parameters, publishPrimaryStream, options);
    // The join waits on the network for a while now (the handshakes, the subscriptions), which runs
    // off this thread: the screen made ahead is finished meanwhile, rather than at the join's end,
    // where the room's first pictures would wait for it. Queued, behind the call's own replies.
    if (result != -1)
        QTimer::singleShot(0, this, [this] { screens_->FinishPreparedLiveRoomView(); });
    return result;
}

// Runs in a fixed order: the base completes the connection, the stage starts, RoomConnected is
// emitted, and then the window is asked to show the live room. Listeners of RoomConnected can thus
// count on a started stage, but not on a visible screen.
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
    stage_->Start();
    Q_EMIT RoomConnected();
    if (const auto window = mainWindow_.lock())
        window->GetScreenRequests().ShowLiveRoom();
}

// Without a window the message is dropped; callers that need a trace of the failure write it to
// the log themselves, as AddStream and RemoveStream do.
void LiveRoom::ShowErrorToast(const QString& message)
{
    if (const auto window = mainWindow_.lock())
        window->ShowToast(ToastNotification{Toast::Type::Error, QString(), message, false}, false);
}

void LiveRoom::RoomDoesNotExist()
{
    // The signal goes out whether or not there is a window; the window's request comes second and
    // carries the type from the room's options.
    Q_EMIT RoomMissing();
    if (const auto window = mainWindow_.lock())
        window->GetScreenRequests().RoomConnectionFailed(GetRoomOptions().type);
}

void LiveRoom::OnKickedFromRoom()
{
    Q_EMIT KickedFromRoom();
    if (const auto window = mainWindow_.lock())
        window->GetScreenRequests().KickedFromRoom(GetRoomName());
}

void LiveRoom::OnMuted()
{
    // The handler exists from CreateLiveRoomView until Terminate, while a mute may arrive outside
    // that span.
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
    // Nothing is switched or logged when there is no own stream, when it has no audio source, or
    // when its capture is already off. The toast above is shown in those cases too.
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
    // MainWindowServices is an interface beside QWindow, so the dynamic cast looks at the window's
    // real class and gives null for windows that do not implement it. The first match is returned,
    // and null if no window matches.
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (auto* services = dynamic_cast<MainWindowServices*>(window))
            return services;
    }
    return nullptr;
}

} // namespace

// Puts a participant's request for remote control to the user. It returns before the answer is
// known: the dialog gives a future, and the continuation grants or revokes the permission later.
// If the participant or the dialog is missing, it logs a warning and changes no permission.
void LiveRoom::RequestControlPermission(const std::string& inputId, const std::string& userId)
{
    // Only a participant of the room may ask; anyone else would be shown as nobody and could be let in.
    if (!GetParticipantStreamForUser(userId)) {
        LOG(Halvoren::Logger::Warning, "LiveRoom", "Control request for %s refused: user %s has no participant stream",
            inputId.c_str(), userId.c_str());
        return;
    }
    // This shared pointer must stay in scope to the end of the function, because the raw pointer
    // taken from it below is used until the last line.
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
        // The guarded pointer turns null when the room is destroyed. The user's ID is captured by
        // copy, since the caller's string may be gone by the time the answer comes.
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
    // An account without a known name is still put to the user, under a fixed word in place of an
    // empty name.
    if (name.empty())
        name = "Unknown";
    // The continuation runs in the application object's thread, which is the GUI thread. That
    // context outlives the room, so it cannot hold back a late answer; the check of the guarded
    // pointer inside the continuation does that.
    dialogs->RequestControlPermission(name).then(QCoreApplication::instance(), answered);
}

int LiveRoom::AddSourcePreview(SourcePreview* preview) { return sourcePreviews_->AddSourcePreview(preview); }

void LiveRoom::DeleteSourcePreview(int handle) { sourcePreviews_->DeleteSourcePreview(handle); }

bool LiveRoom::HasSourcePreviewForDevice(int deviceId) { return sourcePreviews_->HasSourcePreviewForDevice(deviceId); }

void LiveRoom::SourcePreviewQuitAll() { sourcePreviews_->QuitAll(); }

// Null is a valid argument and clears the preview: the constructor's handler passes it when the
// share modal closes, and Terminate at the end of the session.
void LiveRoom::SetScreenCapturePreview(std::shared_ptr<Halvoren::ScreenCapturePreview> preview)
{
    sourcePreviews_->SetScreenCapturePreview(std::move(preview));
}

std::shared_ptr<Halvoren::ScreenCapturePreview> LiveRoom::GetScreenCapturePreview() const
{
    return sourcePreviews_->GetScreenCapturePreview();
}

// A room without a recording manager counts as idle, so callers need no check of their own.
Halvoren::RecordingStatus LiveRoom::GetRecordingStatus() const
{
    const auto recording = GetRecordingManager();
    return recording ? recording->GetStatus() : Halvoren::RecordingStatus::Idle;
}

// Decides whether a status gets a notice on the screen. Starting with null access gives false,
// Starting with access that has V2 recording enabled gives true, and any other status gives true
// without looking at the access.
bool LiveRoom::IsRecordingStatusShown(Halvoren::RecordingStatus status, const RoomAccess* access)
{
    // The older recordings say nothing while they start; a room not accessed yet is taken as one.
    if (status == Halvoren::RecordingStatus::Starting)
        return access && access->IsRoomRecordingV2Enabled();
    return true;
}

// The screens.

void LiveRoom::CreateLobbyView(const std::weak_ptr<MainWindowServices>& window, bool enterWhenReady,
                               const std::optional<Halvoren::AudioPlaybackSettings>& playback)
{
    // Set before anything else, since the toasts, the full-screen switch and the screen requests
    // go through this pointer and do nothing while it is empty.
    mainWindow_ = window;
    dialogs_->SetWindow(window);
    BindDialogs();
    // The configured identity is put on the room before the lobby is made, so the lobby can read
    // it from the start. A property that is not set gives an empty string.
    SetUserEmail(Halvoren::Configuration::GetPropertyString("email", ""));
    SetUserDisplayName(Halvoren::Configuration::GetPropertyString("displayName", ""));
    screens_->CreateLobbyView(window, enterWhenReady, playback, std::static_pointer_cast<LiveRoom>(shared_from_this()));
}

void LiveRoom::InitLobbyView(LobbyController* lobby, bool enterWhenReady)
{
    screens_->InitLobbyView(lobby, enterWhenReady);
}

void LiveRoom::FollowStart(const QFuture<void>& start)
{
    screens_->FollowStart(start);
}

LobbyController* LiveRoom::GetLobbyView() const
{
    return screens_->GetLobbyView();
}

LiveRoomViewController* LiveRoom::GetLiveRoomView() const
{
    return screens_->GetLiveRoomView();
}

void LiveRoom::DeleteLobbyView()
{
    screens_->DeleteLobbyView();
}

// Shows the live room and then sets up what needs it: push-to-talk, the reminder of its key and
// the room's sound. The window is stored again because the lobby may have been skipped or may have
// belonged to another window.
void LiveRoom::CreateLiveRoomView(const std::weak_ptr<MainWindowServices>& window)
{
    mainWindow_ = window;
    dialogs_->SetWindow(window);
    BindDialogs();
    screens_->ShowLiveRoomView(window, std::static_pointer_cast<LiveRoom>(shared_from_this()));
    QElapsedTimer afterScreen;
    afterScreen.start();
    // Push-to-talk reads its key when made; the reminder of the key is offered in conference rooms only.
    pushToTalkHandler_ = std::make_unique<PushToTalkHandler>([window]() -> QQuickItem* {
        // The focused item is asked for at each call, as the focus moves, and null is returned
        // once the window is gone. The lambda holds the window weakly, so the handler does not
        // keep it alive.
        const auto main = window.lock();
        return main ? main->GetWindow()->GetActiveFocusItem() : nullptr;
    });
    // The own stream may have been added before this handler existed, when OnStreamAdded had
    // nobody to tell. If it comes later, OnStreamAdded sets it.
    if (const auto own = GetLocalParticipantStream())
        pushToTalkHandler_->SetStream(own);
    const std::string key = Halvoren::Configuration::GetPropertyString(Halvoren::Configuration::PushToTalkConfigKey, {});
    // Both conditions are needed: without a configured key there is nothing to remind of.
    if (!key.empty() && GetRoomMode() == RoomMode::Conference)
        PushToTalkWarningController::Create(window.lock(), key);
    // restart() returns the time so far and sets the timer back to zero, so the second figure in
    // the log covers the sound alone and not the sum of both steps.
    const qint64 pushToTalkMs = afterScreen.restart();
    SetRoomAudioDisabled(false);
    LOG(Halvoren::Logger::Debug, "LiveRoom", "After the live room screen: push-to-talk %lld ms, sound on %lld ms", pushToTalkMs,
        afterScreen.elapsed());
}

void LiveRoom::DropPreparedLiveRoomView()
{
    screens_->DropPreparedLiveRoomView();
}

bool LiveRoom::IsLiveRoomViewMadeAhead() const
{
    return screens_->IsLiveRoomViewMadeAhead();
}

QStringList LiveRoom::GetStreamLines()
{
    return screens_->GetStreamLines();
}

// The stage.

MainViewerLayoutController* LiveRoom::GetStageLayout()
{
    return stage_->GetLayout();
}

void LiveRoom::AdoptStageLayout(MainViewerLayoutController* layout)
{
    stage_->Adopt(layout);
}

std::string LiveRoom::GetActiveSpeakerID() const
{
    return stage_->GetActiveSpeakerID();
}

std::string LiveRoom::GetPrimaryStreamID() const
{
    return stage_->GetPrimaryStreamID();
}

// Does nothing without a window. SetFullScreenPlaybackMode calls it from the event queue, where
// the window may have gone in the meantime.
void LiveRoom::SetWindowFullScreen(bool fullScreen)
{
    if (const auto window = mainWindow_.lock())
        window->SetFullScreen(fullScreen);
}

void LiveRoom::SetFullScreenPlaybackMode(const std::string& streamId, bool fullScreen)
{
    // In a grid the stream has no stage to fill: it takes one.
    if (fullScreen && !streamId.empty() && !GetStageLayout()->IsActiveSpeakerLayout()) {
        // The layout is changed before the stream is locked, because the lock concerns the stage's
        // place and a grid has none.
        GetStageLayout()->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
        GetStageLayout()->LockStreamToActiveSpeaker(streamId, false, true);
    }
    if (LiveRoomViewController* view = GetLiveRoomView()) {
        // The tile whose bar went full screen leaves it too, whichever bar ended it.
        const ThumbnailsController* strip = view->GetThumbnailsController();
        // A tile is looked up only on leaving full screen, with a stream ID and a strip at hand.
        // Leaving with the ID "a" finds the tile of "a" and resets its bar below; entering gives
        // null here and leaves the bar as it is.
        StreamController* tile = !fullScreen && !streamId.empty() && strip ? strip->GetStreamController(streamId) : nullptr;
        if (PlayBarController* bar = tile ? tile->GetPlayBarController() : nullptr)
            bar->SetFullScreen(false);
        // Set even if no tile was found, so the view leaves its full-screen mode when the stream's
        // tile is already gone.
        view->SetPlayBarFullScreenMode(fullScreen);
    }
    // Queued, so the window changes its size after the current event, with the layout and play bar
    // changes above already made. The room is the receiver, and Qt discards the queued call if the
    // room is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, fullScreen] { SetWindowFullScreen(fullScreen); }, Qt::QueuedConnection);
}

// The streams.

void LiveRoom::AddStream(std::shared_ptr<StreamItem> item)
{
    // The order of the tests matters: a null item must not be dereferenced, and PrepareToAdd comes
    // last so that a stream already in the room is not prepared a second time.
    if (!item || GetStream(item->GetKey()) || !streams_->PrepareToAdd(*item))
        return;
    // The connections are made before the item is handed to the base, because the move below
    // leaves this pointer empty.
    connect(item.get(), &StreamItem::NameChanged, this, &LiveRoom::ScreenChanged);
    if (const auto ordering = GetStreamsOrderingHandler()) {
        // This runs for each added stream while the ordering handler stays the same. Without the
        // unique connection, ScreenChanged would fire once per stream added for a single change of
        // order.
        connect(ordering.get(), &StreamsOrderingHandler::StreamsChanged, this, &LiveRoom::ScreenChanged,
                Qt::UniqueConnection);
    }
    try {
        // An exception ends here, as a log entry and a toast, and does not reach the caller. The
        // connections made above are not undone in that case.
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

// Runs while the stream can still be looked up, and detaches what refers to it: the push-to-talk
// handler and the pop-out window.
void LiveRoom::BeforeStreamRemoved(const std::string& streamId)
{
    StreamRoom::BeforeStreamRemoved(streamId);
    const auto item = GetStream(streamId);
    if (!item)
        return;
    // The handler must let go of the own stream before that is removed, or it would go on
    // switching the microphone of a stream no longer in the room.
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
    // A stream belongs to one of two lists, and the signal of that list alone is sent. Either one
    // leads to ScreenChanged through the constructor's connections.
    if (item->IsParticipant())
        Q_EMIT ParticipantListChanged();
    else
        Q_EMIT ContentStreamListChanged();
    // Content that starts to be published takes the stage at once. When the publishing ends
    // nothing is unlocked here.
    if (item->IsPublisher() && item->IsContentStream())
        LockStreamToActiveSpeaker(streamId, false);
}

void LiveRoom::OnStreamVideoEnabledChanged(const std::string& streamId)
{
    StreamRoom::OnStreamVideoEnabledChanged(streamId);
    streams_->FollowLocalCamera(streamId);
}

void LiveRoom::OnStreamMicEnabledChanged(const std::string& streamId)
{
    StreamRoom::OnStreamMicEnabledChanged(streamId);
    streams_->FollowLocalMic(streamId);
}

void LiveRoom::SetMainStreamCameraEnabled(bool on)
{
    streams_->SetCameraEnabled(on);
}

void LiveRoom::SetMainStreamMicEnabled(bool on)
{
    streams_->SetMicEnabled(on);
}

void LiveRoom::SetMainStreamSpeakerEnabled(bool on)
{
    streams_->SetSpeakerEnabled(on);
}

bool LiveRoom::IsMainStreamCameraEnabled(bool ownOnly)
{
    return streams_->IsCameraEnabled(ownOnly);
}

bool LiveRoom::IsMainStreamMicEnabled(bool ownOnly)
{
    return streams_->IsMicEnabled(ownOnly);
}

bool LiveRoom::IsMainStreamSpeakerEnabled(bool ownOnly)
{
    return streams_->IsSpeakerEnabled(ownOnly);
}

// Tells the parts about a new stream: first the base, then the stage, then the device switches and
// push-to-talk if it is the own stream, and last the overlay if it is an own screen share.
void LiveRoom::OnStreamAdded(const std::shared_ptr<StreamItem>& item)
{
    StreamRoom::OnStreamAdded(item);
    GetStageLayout()->OnStreamAdded(item);
    if (item && item->GetID() == GetLocalParticipantStreamID()) {
        BindDialogs();
        dialogs_->GetMainDeviceStateController()->SetStream(item);
        // Before the live room screen there is no handler yet; CreateLiveRoomView then picks up
        // the own stream itself.
        if (pushToTalkHandler_)
            pushToTalkHandler_->SetStream(item);
    }
    // An own screen share gets its overlay.
    if (item && GetLiveRoomView() && item->GetStreamDirection() != Halvoren::StreamDirection::Incoming &&
        item->GetStreamType() == Halvoren::StreamType::Screenshare) {
        // The overlay needs the share's settings, which are kept in the outgoing stream's record.
        // The manager and the record may both be missing, and no overlay is made then.
        const auto manager = Halvoren::VideoRoom::Instance()->GetOutgoingStreamManager();
        const auto record = manager ? manager->GetStream(item->GetKey()) : nullptr;
        // The cast gives null for settings of another kind, which also means no overlay. The
        // settings pointer is borrowed from the record, so the record must stay in scope while it
        // is used. The record is found by the item's key, but the overlay is filed under the
        // record's stream ID.
        if (const auto* settings = record ? dynamic_cast<const Halvoren::ScreenshareSettings*>(record->settings.get()) : nullptr)
            CreateScreenshareOverlay(record->streamId, *settings);
    }
}

void LiveRoom::OnStreamRemoved(const std::string& streamId)
{
    CloseScreenshareOverlay(streamId);
    StreamRoom::OnStreamRemoved(streamId);
    GetStageLayout()->OnStreamRemoved(streamId);
    // Uses the Find variant and tests for null, where OnStreamAdded uses the Get variant and
    // dereferences it directly. The switches are detached only if they have a stream and the
    // removed one is the user's own.
    const auto deviceState = dialogs_->FindMainDeviceStateController();
    if (deviceState && deviceState->GetStream() && streamId == GetLocalParticipantStreamID())
        deviceState->SetStream(nullptr);
}

void LiveRoom::OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues)
{
    streams_->OnConnectionStatusUpdate(streamId, hasConnectionIssues);
}

// The target of the first callback that the constructor gives to the streams part; the
// renegotiation below is the target of the second.
void LiveRoom::RestartInboundPeerConnection(const std::string& streamId,
                                            const Halvoren::StreamComponentConfiguration& configuration)
{
    Halvoren::VideoRoom::Instance()->RestartInboundPeerConnection(streamId, configuration);
}

void LiveRoom::RenegotiateOutboundPeerConnection(const std::string& streamId)
{
    Halvoren::VideoRoom::Instance()->RenegotiateOutboundPeerConnection(streamId, false);
}

// The windows, and the strip and people panel beside the stage.

void LiveRoom::CreateScreenshareOverlay(const std::string& streamId, const Halvoren::ScreenshareSettings& settings)
{
    // Locks the weak pointer instead of calling shared_from_this(), so that a room being
    // constructed or destroyed gets no overlay rather than an exception.
    const std::shared_ptr<LiveRoom> self = std::static_pointer_cast<LiveRoom>(weak_from_this().lock());
    if (!self)
        return;
    windows_->CreateScreenshareOverlay(self, streamId, settings);
}

void LiveRoom::CloseScreenshareOverlay(const std::string& streamId)
{
    windows_->CloseScreenshareOverlay(streamId);
}

void LiveRoom::CloseAllScreenshareOverlays()
{
    windows_->CloseAllScreenshareOverlays();
}

std::shared_ptr<ScreenshareOverlayView> LiveRoom::GetScreenshareOverlay(const std::string& streamId) const
{
    return windows_->GetScreenshareOverlay(streamId);
}

std::shared_ptr<StreamWindow> LiveRoom::GetStreamWindow(const std::string& streamId) const
{
    return windows_->GetStreamWindow(streamId);
}

void LiveRoom::OnStreamIsPoppedOutChanged(const std::string& streamId)
{
    StreamRoom::OnStreamIsPoppedOutChanged(streamId);
    const std::shared_ptr<StreamItem> item = GetStream(streamId);
    // A stream that is no longer found is treated like one put back: its window is removed. This
    // covers a change that arrives after the stream has left.
    if (!item || !item->IsPoppedOut()) {
        RemoveStreamPopout(streamId);
        return;
    }
    windows_->ShowStreamWindow(std::static_pointer_cast<LiveRoom>(shared_from_this()), streamId, item);
}

// Taking the ID by value gives this call its own copy, which stays valid even if the caller's
// string goes away along with the window or the stream.
void LiveRoom::RemoveStreamPopout(std::string streamId)
{
    windows_->RemoveStreamWindow(std::move(streamId));
}

std::shared_ptr<ThumbnailsWindow> LiveRoom::GetThumbnailsWindow() const
{
    return windows_->GetThumbnailsWindow();
}

void LiveRoom::ShowDetachedThumbnailsView(ThumbnailsLayout layout, QSize attachedSize)
{
    // Attaching first closes a detached window that may exist and shows the strip again, so at
    // most one such window is open. A caller that wants the strip hidden has to hide it after this
    // call.
    AttachThumbnailsView();
    windows_->ShowDetachedThumbnails(std::static_pointer_cast<LiveRoom>(shared_from_this()), layout, attachedSize,
                                     mainWindow_.lock());
}

QRect LiveRoom::MainWindowToolBarArea(const QWindow& window)
{
    return LiveRoomWindows::MainWindowToolBarArea(window);
}

void LiveRoom::holdBackDetachedThumbnails(bool heldBack)
{
    windows_->HoldBackDetachedThumbnails(heldBack);
}

QPoint LiveRoom::DetachedThumbnailsOrigin(const QRect& available, QSize strip)
{
    return LiveRoomWindows::DetachedThumbnailsOrigin(available, strip);
}

void LiveRoom::AttachThumbnailsView()
{
    // The detached window goes before the strip comes back, so the thumbnails are not shown in two
    // places.
    QuitDetachedThumbnailsView();
    if (LiveRoomViewController* view = GetLiveRoomView()) {
        view->SetThumbnailsHidden(false);
        view->SetThumbnailsClosed(false);
    }
}

void LiveRoom::QuitDetachedThumbnailsView()
{
    windows_->QuitDetachedThumbnails();
}

void LiveRoom::ShowDetachedThumbnailsView(ThumbnailsLayout layout)
{
    // Another layout for a window already shown: the new one takes the place the person gave the old.
    const std::optional<QPoint> place = windows_->GetShownThumbnailsPosition();
    QuitDetachedThumbnailsView();
    LiveRoomViewController* view = GetLiveRoomView();
    // The old window is closed by now, so a request without a screen or main window ends with no
    // detached thumbnails at all.
    if (!view || mainWindow_.expired())
        return;
    GetStageLayout()->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    const ThumbnailsController* strip = view->GetThumbnailsController();
    // The strip's size is taken while it is still laid out beside the stage, and rounded: 199.6 by
    // 150.2 becomes 200 by 150. A strip not laid out yet, say 0 by 120, counts as empty and gives
    // 800 by 300, the same as no strip.
    const QSize size = strip ? QSize(qRound(strip->width()), qRound(strip->height())) : QSize(800, 300);
    ShowDetachedThumbnailsView(layout, size.isEmpty() ? QSize(800, 300) : size);
    if (place)
        windows_->MoveDetachedThumbnails(*place);
    // Must follow the call that shows the window, because that call attaches first and so makes
    // the strip visible again. The layout is asked for anew and not assumed: were the stage still
    // a grid, hiding the thumbnails would hide the stage.
    if (GetStageLayout()->GetMainViewerLayout() != MainViewerLayout::Grid)
        view->SetThumbnailsHidden(true);
    view->SetThumbnailsClosed(false);
}

void LiveRoom::SetThumbnailsHidden(bool hidden, bool closed)
{
    // Closing also ends a detached window, whereas merely hiding the strip leaves such a window
    // open.
    if (closed)
        QuitDetachedThumbnailsView();
    LiveRoomViewController* view = GetLiveRoomView();
    if (!view)
        return;
    // The grid is the stage itself: it stays.
    const bool grid = GetStageLayout()->GetMainViewerLayout() == MainViewerLayout::Grid;
    // In a grid both flags are forced to false. A call with hidden and closed both true therefore
    // closes a detached window but leaves the grid visible; beside a stage the same call sets both
    // flags.
    view->SetThumbnailsHidden(grid ? false : hidden);
    view->SetThumbnailsClosed(grid ? false : closed);
}

// Reads the present state and passes its opposite to the overload below. Without a live room view
// there is no panel and nothing happens.
void LiveRoom::ToggleParticipantList()
{
    if (LiveRoomViewController* view = GetLiveRoomView())
        ToggleParticipantList(!view->IsParticipantListOpened());
}

void LiveRoom::ToggleParticipantList(bool open)
{
    LiveRoomViewController* view = GetLiveRoomView();
    // The setter is called only when the state differs, so asking twice for an open list changes
    // nothing the second time.
    if (view && view->IsParticipantListOpened() != open)
        view->SetParticipantListOpened(open);
}
