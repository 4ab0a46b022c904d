#include "modules/ToolBar/ToolBarController.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimerEvent>
#include <QUrl>

#include "backend/BackendAPIService.h"
#include "backend/DAMIntegrationType.h"
#include "backend/Exception.h"
#include "backend/RemoteAppService.h"

#include "config/Configuration.h"
#include "log/Logger.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "modules/Room/LiveScreenRequests.h"
#include "modules/Room/LiveSession.h"
#include "modules/RoomDialogs/RoomDialogs.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/ToastNotifications/RemoteAppLoadingNotificationHandler.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomModeration.h"
#include "modules/Room/RoomOwnMedia.h"
#include "modules/Room/RoomServices.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamOwnership.h"
#include "platform/Platform.h"
#include "room/VideoRoom.h"
#include "windows/AppIntegrationsModal/AppIntegrationsModal.h"
#include "MainWindowServices.h"
#include "modules/Room/ThumbnailsLayout.h"

namespace {

constexpr const char* kCategory = "LiveRoom";

using Capture = ToolBarController::Capture;

// The stream type each capture flag stands for; both asset-library kinds are asset streams.
Halvoren::StreamType TypeOf(Capture kind)
{
    switch (kind) {
    case Capture::ScreenShare: return Halvoren::StreamType::Screenshare;
    case Capture::Device: return Halvoren::StreamType::Device;
    case Capture::File: return Halvoren::StreamType::File;
    case Capture::NDI: return Halvoren::StreamType::NDI;
    case Capture::DeckLink: return Halvoren::StreamType::DeckLink;
    case Capture::URL: return Halvoren::StreamType::URL;
    case Capture::Elgato: return Halvoren::StreamType::Elgato;
    case Capture::OVL: return Halvoren::StreamType::OVL;
    case Capture::Box:
    case Capture::FrameIO:
    case Capture::Count: break;
    }
    return Halvoren::StreamType::DAM;
}

} // namespace

ToolBarController::ToolBarController(QQuickItem* parent)
    : QQuickItem(parent), integrations_(std::make_shared<AppIntegrationsProcessMonitorListener>())
{
    pollTimer_ = startTimer(30, Qt::CoarseTimer);
    // Queued: a bar made while the monitor is being set up must not call into it.
    QMetaObject::invokeMethod(
        this, [listener = integrations_] { AppIntegrationsProcessMonitor::GetInstance()->Subscribe(listener); },
        Qt::QueuedConnection);
    connect(this, &ToolBarController::IsDaVinciResolveEnabledChanged, this,
            [this] { OnIsIntegrationEnabledChanged(AppIntegrationType::DavinciResolve); });
    connect(this, &ToolBarController::IsAutodeskFlameEnabledChanged, this,
            [this] { OnIsIntegrationEnabledChanged(AppIntegrationType::AutodeskFlame); });
}

ToolBarController::~ToolBarController()
{
    if (pollTimer_ >= 0)
        killTimer(pollTimer_);
    pollTimer_ = -1;
    const AppIntegrationsProcessMonitorListenerInterface* listener = integrations_.get();
    AppIntegrationsProcessMonitor::GetInstance()->Unsubscribe(
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(listener)));
}

void ToolBarController::SetMainWindow(const std::weak_ptr<MainWindowServices>& window)
{
    disconnect(fullScreenFollower_);
    window_ = window;
    if (const auto bound = window.lock()) {
        fullScreenFollower_ = bound->FollowFullScreen(this, [this] { Q_EMIT FullScreenChanged(); });
        Q_EMIT FullScreenChanged();
    }
}

void ToolBarController::SetLiveRoom(const std::weak_ptr<LiveSession>& room)
{
    liveRoom_ = room;
    const auto live = room.lock();
    SetRoomParts(live ? live->GetRoomParts() : RoomParts{});
    Q_EMIT MainDeviceStateControllerChanged();
}

void ToolBarController::SetDialogs(const std::weak_ptr<RoomDialogs>& dialogs)
{
    dialogs_ = dialogs;
    Q_EMIT MainDeviceStateControllerChanged();
}

void ToolBarController::SetMainViewerLayoutController(MainViewerLayoutController* layout)
{
    if (layout_)
        disconnect(layout_, nullptr, this, nullptr);
    layout_ = layout;
    if (layout) {
        connect(layout, &MainViewerLayoutController::mainViewerLayoutChanged, this,
                &ToolBarController::SelectedLayoutChanged);
        connect(layout, &MainViewerLayoutController::maxThumbnailsCountChanged, this,
                &ToolBarController::maxThumbnailsCountChanged);
        Q_EMIT SelectedLayoutChanged(layout->GetMainViewerLayout());
        Q_EMIT maxThumbnailsCountChanged(layout->GetMaxThumbnailsCount());
    }
}

void ToolBarController::SetRoomParts(const RoomParts& room)
{
    if (const auto previous = room_.Lock()) {
        disconnect(previous.information.get(), nullptr, this, nullptr);
        disconnect(previous.moderation.get(), nullptr, this, nullptr);
    }
    room_ = room;
    access_.Follow(room.information, this, [this] { Q_EMIT RoomAccessChanged(); });
    if (room) {
        const RoomInformation* info = room.information.get();
        connect(info, &RoomInformation::RoomModeChanged, this, &ToolBarController::RoomModeChanged);
        connect(info, &RoomInformation::IsRoomLockedChanged, this, &ToolBarController::IsRoomLockedChanged);
        connect(room.moderation.get(), &RoomModeration::WaitingParticipantListChanged, this,
                &ToolBarController::WaitingParticipantListChanged);
        connect(room.moderation.get(), &RoomModeration::SessionEndedForOthers, this, [this] {
            ShowSuccessToast(QStringLiteral("Session successfully ended. All non-admin participants have been removed."));
        });
        // A room torn down takes its rights along: the buttons go off rather than act on nothing.
        connect(info, &QObject::destroyed, this, [this] {
            access_.Reset();
            Q_EMIT RoomAccessChanged();
            Q_EMIT MainDeviceStateControllerChanged();
        });
    }
    Q_EMIT RoomModeChanged();
    Q_EMIT RoomAccessChanged();
    Q_EMIT IsRoomLockedChanged();
    Q_EMIT WaitingParticipantListChanged();
}

RoomAccess* ToolBarController::GetRoomAccess() const
{
    return room_.Expired() ? nullptr : access_.Get();
}

bool ToolBarController::IsAdminMenuAvailable() const
{
    const RoomAccess* access = GetRoomAccess();
    return access && (access->UserCanMuteAll() || access->UserCanEnableDnD() || access->UserCanEndSession());
}

int ToolBarController::GetRoomMode() const
{
    const auto room = room_.Lock();
    return static_cast<int>(room ? room.information->GetRoomMode() : RoomMode::Conference);
}

bool ToolBarController::IsRoomLocked() const
{
    const auto room = room_.Lock();
    return room && room.information->IsRoomLocked();
}

void ToolBarController::SetRoomLocked(bool locked)
{
    if (const auto room = room_.Lock())
        room.moderation->RequestRoomLockdownChange(locked);
}

int ToolBarController::GetParticipantsWaitingCount() const
{
    const auto room = room_.Lock();
    return room ? room.moderation->DnDGetParticipantsWaitingCount() : 0;
}

MainDeviceStateController* ToolBarController::GetMainDeviceStateController() const
{
    const auto dialogs = dialogs_.lock();
    return dialogs ? dialogs->GetMainDeviceStateController().get() : nullptr;
}

void ToolBarController::SetUnreadChatMessages(int count)
{
    unreadChatMessages_ = count == 0 ? 0 : unreadChatMessages_ + count;
    Q_EMIT UnreadChatMessagesChanged();
}

MainViewerLayout ToolBarController::GetSelectedLayout() const
{
    return layout_ ? layout_->GetMainViewerLayout() : MainViewerLayout::AutoAdjusted;
}

void ToolBarController::SetSelectedLayout(MainViewerLayout layout)
{
    if (layout_)
        layout_->SetMainViewerLayout(layout);
    // The stage's own thumbnails come back with any layout that shows them.
    if (layout != MainViewerLayout::ActiveSpeaker)
        if (const auto room = liveRoom_.lock())
            room->GetLiveScreenRequests()->AttachThumbnails();
}

int ToolBarController::GetMaxThumbnailsCount() const
{
    return layout_ ? layout_->GetMaxThumbnailsCount() : 9;
}

void ToolBarController::SetMaxThumbnailsCount(int count)
{
    if (layout_)
        layout_->SetMaxThumbnailsCount(count);
}

bool ToolBarController::IsFullScreen() const
{
    const auto window = window_.lock();
    return window && window->IsFullScreen();
}

void ToolBarController::SetFullScreen(bool on)
{
    if (const auto window = window_.lock(); window && window->IsFullScreen() != on)
        window->SetFullScreen(on);
}

void ToolBarController::SetIsThumbnailsClosed(bool closed)
{
    if (thumbnailsClosed_ != closed) {
        thumbnailsClosed_ = closed;
        Q_EMIT IsThumbnailsClosedChanged();
    }
}

void ToolBarController::SetIsThumbnailsHidden(bool hidden)
{
    if (thumbnailsHidden_ != hidden) {
        thumbnailsHidden_ = hidden;
        Q_EMIT IsThumbnailsHiddenChanged();
    }
}

bool ToolBarController::IsOVLEnabled() const
{
    return !Halvoren::IsSandboxed();
}

void ToolBarController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == pollTimer_) {
        PollCaptures();
        PollIntegrations();
    }
    QQuickItem::timerEvent(event);
}

void ToolBarController::PollIntegrations()
{
    if (room_.Expired())
        return;
    static constexpr std::array<void (ToolBarController::*)(), 2> kSignals{
        &ToolBarController::IsDaVinciResolveEnabledChanged, &ToolBarController::IsAutodeskFlameEnabledChanged};
    for (size_t slot = 0; slot < integrationEnabled_.size(); ++slot) {
        const bool now = integrations_->WindowIdForIntegration(AppIntegrationTypes[slot]) != -1;
        if (integrationEnabled_[slot] != now) {
            integrationEnabled_[slot] = now;
            Q_EMIT(this->*kSignals[slot])();
        }
    }
}

void ToolBarController::OnIsIntegrationEnabledChanged(AppIntegrationType type)
{
    const auto dialogs = dialogs_.lock();
    if (!dialogs)
        return;
    const bool enabled = (type == AppIntegrationType::DavinciResolve && integrationEnabled_[0]) ||
                         (type == AppIntegrationType::AutodeskFlame && integrationEnabled_[1]);
    if (!enabled) {
        if (AppIntegrationsModal* open = dialogs->GetIntegrationsModal(type))
            open->close();
        return;
    }
    const int window = integrations_->WindowIdForIntegration(type);
    AppIntegrationsModal* modal = AppIntegrationsModal::Create(window, dialogs, type);
    if (!modal) {
        LOG(Halvoren::Logger::Error, kCategory, "The integration window could not be made");
        return;
    }
    LOG(Halvoren::Logger::Info, kCategory, "Showing the integration window over the editing application's window %d",
        window);
    modal->show();
    modal->SetTransparent(true);
    dialogs->SetIntegrationsModal(modal, type);
}

void ToolBarController::PollCaptures()
{
    const auto room = room_.Lock();
    if (!room)
        return;
    using Signal = void (ToolBarController::*)();
    static constexpr std::array<Signal, static_cast<size_t>(Capture::Count)> kSignals{
        &ToolBarController::IsCapturingScreenShareChanged, &ToolBarController::IsCapturingDeviceChanged,
        &ToolBarController::IsCapturingFileChanged,        &ToolBarController::IsCapturingNDIChanged,
        &ToolBarController::IsCapturingDeckLinkChanged,    &ToolBarController::IsCapturingURLChanged,
        &ToolBarController::IsCapturingElgatoChanged,      &ToolBarController::IsCapturingOVLChanged,
        &ToolBarController::IsCapturingBoxChanged,         &ToolBarController::IsCapturingFrameIOChanged};
    bool any = false;
    for (size_t kind = 0; kind < capturing_.size(); ++kind) {
        const auto flag = static_cast<Capture>(kind);
        const bool now = RoomDialogs::IsStreamTypeBeingCaptured(
            *room.streams, *room.ownership, TypeOf(flag),
            flag == Capture::FrameIO ? Halvoren::DAMIntegrationType::FrameIO : Halvoren::DAMIntegrationType::Box);
        any = any || now;
        // Announced on change only: the bar's bindings must not run at the poll's pace.
        if (capturing_[kind] != now) {
            capturing_[kind] = now;
            Q_EMIT(this->*kSignals[kind])();
        }
    }
    if (capturingStream_ != any) {
        capturingStream_ = any;
        Q_EMIT IsCapturingStreamChanged();
    }
}

void ToolBarController::hideDrawTool()
{
    const QMetaObject* meta = metaObject();
    if (meta->indexOfMethod("untoggleDrawToolButton()") >= 0)
        QMetaObject::invokeMethod(this, "untoggleDrawToolButton");
}

namespace {

void CallDeclared(QObject* object, const char* name, bool value)
{
    const QByteArray signature = QByteArray(name) + "(QVariant)";
    if (object->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(object, name, Q_ARG(QVariant, value));
}

} // namespace

void ToolBarController::ShowChatOpened(bool opened)
{
    CallDeclared(this, "setChatButtonDown", opened);
}

void ToolBarController::ShowParticipantListOpened(bool opened)
{
    CallDeclared(this, "setPeopleButtonDown", opened);
}

void ToolBarController::exitRoom()
{
    if (const auto room = liveRoom_.lock()) {
        // A room left on purpose is not entered again at the next start.
        Halvoren::Configuration::RemoveProperty("room.Id");
        Halvoren::Configuration::RemoveProperty("room.Hash");
        room->GetLiveScreenRequests()->AttachThumbnails();
    }
    if (const auto window = window_.lock())
        window->GetScreenRequests().ShowDashboard();
}

void ToolBarController::endSession()
{
    const auto room = room_.Lock();
    if (!room)
        return;
    const auto access = room.information->GetRoomAccess();
    if (!access || !access->UserCanEndSession()) {
        LOG(Halvoren::Logger::Warning, kCategory, "Not ending the session: no right to remove participants");
        return;
    }
    room.moderation->EndRoomSession();
}

void ToolBarController::muteAll()
{
    const auto room = room_.Lock();
    if (!room) {
        LOG(Halvoren::Logger::Warning, kCategory, "Not muting everyone: no room");
        return;
    }
    if (room.moderation->MuteAllForRoom())
        ShowSuccessToast(QStringLiteral("Room muted"));
}

void ToolBarController::showParticipantList(bool show)
{
    if (const auto room = liveRoom_.lock())
        room->GetLiveScreenRequests()->ShowParticipantList(show);
}

void ToolBarController::showRoomAccess()
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowRoomAccessPopup();
}

void ToolBarController::showRoomSettings()
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowRoomSettingsPopup();
}

void ToolBarController::detachThumbnails()
{
    if (const auto room = liveRoom_.lock())
        room->GetLiveScreenRequests()->DetachThumbnails(ThumbnailsLayout::Horizontal);
}

void ToolBarController::attachThumbnails()
{
    if (const auto room = liveRoom_.lock())
        room->GetLiveScreenRequests()->AttachThumbnails();
}

bool ToolBarController::IsActiveSpeakerLayout() const
{
    return layout_ && layout_->IsActiveSpeakerLayout();
}

void ToolBarController::SetStream(std::shared_ptr<StreamItem> stream)
{
    if (stream_ == stream)
        return;
    stream_ = std::move(stream);
    Q_EMIT StreamChanged();
}

void ToolBarController::hideThumbnails(bool hide)
{
    SetIsThumbnailsHidden(hide);
    SetIsThumbnailsClosed(hide);
    // The stage's strip follows; the room refuses to hide a grid.
    if (const auto room = liveRoom_.lock())
        room->GetLiveScreenRequests()->HideThumbnails(hide, hide);
}

void ToolBarController::ShowSuccessToast(const QString& message)
{
    if (const auto window = window_.lock())
        window->ShowToast(ToastNotification{Toast::Type::Success, {}, message, false}, false);
}

void ToolBarController::ShowErrorToast(const QString& message)
{
    if (const auto window = window_.lock())
        window->ShowToast(ToastNotification{Toast::Type::Error, {}, message, false}, false);
}

void ToolBarController::showKltStreamSettingsModal()
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowKLTModal();
}

void ToolBarController::showScreenShareModal()
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowScreenshareModal();
}

void ToolBarController::showDeviceStreamModal()
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowDeviceStreamModal(0);
}

void ToolBarController::showElgatoStreamModal()
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowDeviceStreamModal(1);
}

void ToolBarController::showFileStreamModal()
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowFileStreamModal(Halvoren::StreamType::File, false, {}, {});
}

void ToolBarController::showURLStreamModal()
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowFileStreamModal(Halvoren::StreamType::URL, false, {}, {});
}

void ToolBarController::showDeckLinkStreamModal()
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowDeckLinkModal();
}

void ToolBarController::showNDIStreamModal()
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowNDIModal();
}

void ToolBarController::showOVLStreamModal(int specialization)
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->ShowOVLModal(specialization);
}

void ToolBarController::StopCaptures(Halvoren::StreamType type)
{
    if (const auto dialogs = dialogs_.lock())
        dialogs->StopCapturesOfType(type);
}

void ToolBarController::stopScreenShare() { StopCaptures(Halvoren::StreamType::Screenshare); }
void ToolBarController::stopDeviceStream() { StopCaptures(Halvoren::StreamType::Device); }
void ToolBarController::stopElgatoStream() { StopCaptures(Halvoren::StreamType::Elgato); }
void ToolBarController::stopFileStream() { StopCaptures(Halvoren::StreamType::File); }
void ToolBarController::stopURLStream() { StopCaptures(Halvoren::StreamType::URL); }
void ToolBarController::stopKltStream() { StopCaptures(Halvoren::StreamType::KLT); }
void ToolBarController::stopDeckLinkStream() { StopCaptures(Halvoren::StreamType::DeckLink); }
void ToolBarController::stopNDIStream() { StopCaptures(Halvoren::StreamType::NDI); }

void ToolBarController::stopDAMStream()
{
    if (const auto room = room_.Lock())
        room.ownMedia->RemoveAllDAMStreams();
}

void ToolBarController::startDAMStream(const QString& streamID)
{
    const auto room = room_.Lock();
    const auto sidecar = room ? room.services->GetSidecarPlaybackManager() : nullptr;
    if (!sidecar)
        return;
    // The stream comes in with the sidecar's next status; a failed start shows nothing here.
    sidecar->StartDAMSidecarStream(streamID.toStdString(), Halvoren::PlaybackControlPrivileges::AllParticipants);
}

void ToolBarController::SetStartingRemoteApp(bool starting)
{
    if (startingRemoteApp_ != starting) {
        startingRemoteApp_ = starting;
        Q_EMIT CanStartRemoteAppChanged();
    }
}

void ToolBarController::startRemoteWebApp(const QString& title, const QString& url)
{
    const auto room = room_.Lock();
    if (!room || startingRemoteApp_)
        return;
    const std::string titleText = title.toStdString();
    const std::string urlText = url.toStdString();
    QPointer<ToolBarController> self(this);
    Halvoren::Backend::BackendAPIService::Instance()
        ->IsSidecarsLimitReached(room.information->GetRoomID())
        // The application is the context (Qt 6.4 asserts on a context gone before the answer); the
        // toast goes whether or not this controller is still there.
        .then(QCoreApplication::instance(),
              [self, titleText, urlText](bool reached) {
                  if (!self)
                      return;
                  if (reached) {
                      RemoteAppLoadingNotificationHandler::GetInstance()->DismissToast();
                      LOG(Halvoren::Logger::Warning, kCategory, "Remote application not started: the room's limit is reached");
                      self->ShowErrorToast(QString::fromUtf8("You\u2019ve reached the maximum number of Viz Avuze streams"));
                      return;
                  }
                  self->StartRemoteBrowser(titleText, urlText);
              })
        .onFailed(QCoreApplication::instance(), [self](const Halvoren::HTTP::Exception& error) {
            RemoteAppLoadingNotificationHandler::GetInstance()->DismissToast();
            LOG(Halvoren::Logger::Error, "RemoteApp", "Error asking the room's remote application limit: code=%i, %s",
                error.GetHttpStatusCode(), error.GetDescription().c_str());
            if (self)
                self->ShowErrorToast(QStringLiteral("Failed to prepare Viz Avuze"));
        })
        .onFailed(QCoreApplication::instance(), [self] {
            RemoteAppLoadingNotificationHandler::GetInstance()->DismissToast();
            LOG(Halvoren::Logger::Error, "RemoteApp", "Error asking the room's remote application limit");
            if (self)
                self->ShowErrorToast(QStringLiteral("Failed to prepare Viz Avuze"));
        });
}

void ToolBarController::StartRemoteBrowser(const std::string& title, const std::string& url)
{
    const auto room = room_.Lock();
    // A second start asked before the first limit answer came finds the first one running.
    if (!room || startingRemoteApp_)
        return;
    SetStartingRemoteApp(true);
    const std::string appName =
        !title.empty() ? title : QUrl(QString::fromStdString(url)).host(QUrl::FullyDecoded).toStdString();
    const std::string streamName = (title.empty() ? std::string("Viz Avuze") : title) + " | " + room.information->GetUserDisplayName();
    LOG(Halvoren::Logger::Info, "RemoteApp", "Starting the remote application %s", appName.c_str());
    QPointer<ToolBarController> self(this);
    const QString failure = QStringLiteral("Failed to start ") + QString::fromStdString(title);
    // Shown until the start has succeeded or failed.
    RemoteAppLoadingNotificationHandler::GetInstance()->ShowToast({});
    Halvoren::Backend::RemoteAppService::Instance()
        ->StartRemoteBrowser(room.information->GetRoomID(), streamName, appName, url)
        .then(QCoreApplication::instance(),
              [self](const std::string&) {
                  RemoteAppLoadingNotificationHandler::GetInstance()->DismissToast();
                  if (self)
                      self->SetStartingRemoteApp(false);
              })
        .onFailed(QCoreApplication::instance(), [self, failure] {
            RemoteAppLoadingNotificationHandler::GetInstance()->DismissToast();
            LOG(Halvoren::Logger::Error, "RemoteApp", "The remote application did not start");
            if (!self)
                return;
            self->SetStartingRemoteApp(false);
            self->ShowErrorToast(failure);
        });
}

void ToolBarController::stopSidecars()
{
    const auto room = room_.Lock();
    if (!room)
        return;
    // Every application of the room goes, other participants' too; the service decides who may.
    static_cast<void>(Halvoren::Backend::BackendAPIService::Instance()->DestroyAllSidecars(room.information->GetRoomID()));
    SetStartingRemoteApp(false);
}

namespace {

QString Host(const char* key, const char* fallback)
{
    return QString::fromStdString(Halvoren::Configuration::GetPropertyString(key, fallback));
}

bool StartsWithHost(const QString& url, const QString& host, const QString& path)
{
    const QRegularExpression prefix(QStringLiteral("^https://") + QRegularExpression::escape(host)
                                    + QRegularExpression::escape(path));
    return !host.isEmpty() && prefix.match(url).hasMatch();
}

} // namespace

bool ToolBarController::isFrameIOReviewLinkValid(const QString& url) const
{
    return StartsWithHost(url, Host("RemoteApps.FrameIOShortLinkHost", "f.io"), QStringLiteral("/"))
        || StartsWithHost(url, Host("RemoteApps.FrameIOWebHost", "app.frame.io"), QStringLiteral("/reviews/"));
}

bool ToolBarController::isBoxHubsLinkValid(const QString& url) const
{
    return StartsWithHost(url, Host("RemoteApps.BoxWebHost", "app.box.com"), QStringLiteral("/hubs"));
}

QString ToolBarController::remoteAppAddress(const QString& title) const
{
    static const std::pair<const char*, const char*> kApps[] = {
        {"SyncSketch", "https://syncsketch.com/login/"},
        {"Flow Production Tracking", "https://www.autodesk.com/products/flow-production-tracking/"},
        {"Disguise", "https://cloud.disguise.one/"},
        {"Iconik", "https://app.iconik.io/"},
        {"MediaSilo", "https://app.mediasilo.com/"},
    };
    for (const auto& [name, fallback] : kApps) {
        if (title == QLatin1String(name)) {
            return QString::fromStdString(
                Halvoren::Configuration::GetPropertyString(std::string("RemoteApps.Address.") + name, fallback));
        }
    }
    return {};
}
