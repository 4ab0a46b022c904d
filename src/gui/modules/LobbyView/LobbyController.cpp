/*
 * Drives the lobby from the room's signals. Create builds the item and stores weak references,
 * Init connects it to the room's information and session and takes over their present state, and
 * OnRoomReadyChanged adds the moderation service once the session is initialized. requestEnterRoom
 * either goes straight to EnterRoom or sends an access request, whose answer passes through
 * RoomAnsweringThisWait to OnParticipantApproved or OnParticipantDenied. viewState and
 * waitingForAccess carry this progress to the document. Getters that read the room fall back to a
 * plain value once it is gone, and the top bar's controller does the same.
 */
#include "LobbyController.h"

#include <QPointer>

#include "DesktopServices.h"
#include "backend/Exception.h"
#include "backend/ModerationService.h"
#include "log/Logger.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/Room/LiveScreenRequests.h"
#include "modules/Room/LiveSession.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomServices.h"
#include "modules/Room/RoomSession.h"
#include "MainWindowServices.h"
#include "windows/VulkanWindow/VulkanWindow.h"

namespace {

const char* const kCategory = "LobbyController";

// The first item of the type with the name anywhere below the object.
template <typename Item>
Item* FindBelow(QObject* root, const char* name)
{
    return root ? root->findChild<Item*>(QString::fromLatin1(name), Qt::FindChildrenRecursively) : nullptr;
}

} // namespace

LobbyController::LobbyController(QQuickItem* parent) : QQuickItem(parent) {}

LobbyController::~LobbyController()
{
    // Without this, the connections would last until QObject's own destructor, which runs after
    // this class's members are gone.
    if (const auto room = parts.Lock()) {
        room.information->disconnect(this);
        room.session->disconnect(this);
        DisconnectModeration(room);
    }
}

LobbyController* LobbyController::Create(const std::weak_ptr<MainWindowServices>& window)
{
    const auto main = window.lock();
    const auto room = main ? main->GetLiveSession().lock() : nullptr;
    if (!room)
        return nullptr;
    // Only the two weak references are set here; no signal is connected and no scene item is
    // looked up until Init is called.
    return GUI::CreateInScene<LobbyController>(window, QStringLiteral("components/LobbyView/LobbyView.qml"),
                                                      nullptr, [&](LobbyController* lobby) {
                                                          lobby->mainWindow = window;
                                                          lobby->parts = room->GetRoomParts();
                                                      });
}

void LobbyController::Init()
{
    const auto main = mainWindow.lock();
    const auto live = main ? main->GetLiveSession().lock() : nullptr;
    if (!live)
        return;
    // The locked parts stay alive to the end of the method, which the raw pointers below rely on.
    const RoomParts room = live->GetRoomParts();
    const RoomInformation* info = room.information.get();
    const RoomSession* session = room.session.get();
    // Drops whatever these two senders have connected to the lobby. The moderation service's
    // connections are not touched; the initialized flag keeps those from doubling.
    info->disconnect(this);
    session->disconnect(this);
    connect(session, &RoomSession::InitCompleted, this, &LobbyController::OnRoomReadyChanged);
    connect(info, &RoomInformation::RoomNameChanged, this, &LobbyController::RoomNameChanged);
    connect(info, &RoomInformation::RoomLinkChanged, this, &LobbyController::RoomLinkChanged);
    connect(info, &RoomInformation::IsRoomLockedChanged, this, &LobbyController::OnIsRoomLockedChange);
    connect(info, &RoomInformation::LobbyParticipantCountChanged, this, &LobbyController::LobbyParticipantCountChanged);
    connect(info, &RoomInformation::RoomAccessChanged, this, &LobbyController::RoomAccessChanged);
    connect(info, &RoomInformation::RoomModeChanged, this, &LobbyController::OnRoomModeChanged);
    // A start that fails after the lobby is made is shown here.
    connect(session, &RoomSession::InitFailed, this, &LobbyController::ShowStartError);

    // The search starts at the lobby's QObject parent, so the preview and the top bar may be its
    // siblings. Either may be absent, and its wiring is then left out.
    QObject* scene = parent();
    if (auto* preview = FindBelow<VideoFrameController>(scene, "capturerController")) {
        preview->SetScaleMode(kFrameScaleModeFit);
        preview->SetVulkanWindow(GUI::WindowOf(main), true);
        if (const auto settings = room.liveSession->GetDialogs()->GetMainDeviceSettingsController())
            settings->SetVideoFrameController(preview);
    }
    if (auto* bar = FindBelow<LobbyTopBarController>(scene, "topBarController")) {
        topBar = bar;
        bar->SetMainWindow(mainWindow);
        bar->SetLiveRoom(live);
    }
    // The mode may have been set and the session initialized before the connections above existed,
    // and those signals do not come again. Both handlers are therefore run once by hand;
    // OnRoomReadyChanged returns at once if the session is not ready yet.
    OnRoomModeChanged();
    OnRoomReadyChanged();
    Q_EMIT IsInitializedChanged();
}

void LobbyController::FollowStart(const QFuture<void>& start)
{
    // The lobby may be gone before the start ends (its way back to the dashboard): the failure then goes
    // nowhere. Not Qt's context form: it requires the context to outlive the future. The start ends on
    // this thread (the room's), so the guard is read where the lobby is deleted.
    QPointer<LobbyController> self(this);
    // Handlers cannot be attached to a const future, so a copy that shares its state is used. The
    // first handler takes backend exceptions with their description; other exceptions fall to the
    // second, whose empty text makes ShowStartError use its default.
    QFuture<void>(start)
        .onFailed([self](const Halvoren::HTTP::Exception& error) {
            if (self)
                self->ShowStartError(QString::fromStdString(error.GetDescription()));
        })
        .onFailed([self] {
            if (self)
                self->ShowStartError({});
        });
}

void LobbyController::ShowStartError(const QString& description)
{
    // One failed start can be reported twice, by InitFailed and by the future given to
    // FollowStart. The first text stays, and since it is never empty, StartErrorChanged is emitted
    // once at most.
    if (!startError.isEmpty())
        return;
    LOG(Halvoren::Logger::Warning, kCategory, "The room could not be started: %s", description.toUtf8().constData());
    startError = description.isEmpty() ? QStringLiteral("The room could not be started") : description;
    Q_EMIT StartErrorChanged();
}

MainDeviceSettingsController* LobbyController::GetMainDeviceSettingsController() const
{
    const auto room = parts.Lock();
    return room ? room.liveSession->GetDialogs()->GetMainDeviceSettingsController().get() : nullptr;
}

QString LobbyController::GetRoomName() const
{
    const auto room = parts.Lock();
    return room ? QString::fromStdString(room.information->GetRoomName()) : QString();
}

QString LobbyController::GetRoomLink() const
{
    const auto room = parts.Lock();
    return room ? QString::fromStdString(room.information->GetRoomLink()) : QString();
}

RoomAccess* LobbyController::GetRoomAccess() const
{
    const auto room = parts.Lock();
    return room ? room.information->GetRoomAccess().get() : nullptr;
}

bool LobbyController::IsRoomLocked() const
{
    const auto room = parts.Lock();
    // A room that is gone counts as locked, so the document does not show an open door for it.
    return room ? room.information->IsRoomLocked() : true;
}

int LobbyController::GetParticipantsNumber() const
{
    const auto room = parts.Lock();
    return room ? room.information->GetLobbyParticipantCount() : 0;
}

int LobbyController::GetRoomModeValue() const
{
    const auto room = parts.Lock();
    return static_cast<int>(room ? room.information->GetRoomMode() : RoomMode::Conference);
}

// The room tells of a change through its own signal, which reaches OnRoomModeChanged.
void LobbyController::SetRoomModeValue(int mode)
{
    // The number comes from the document, so it is checked before the cast; one outside Conference
    // to Recording is ignored without a signal.
    if (mode < static_cast<int>(RoomMode::Conference) || mode > static_cast<int>(RoomMode::Recording))
        return;
    if (const auto room = parts.Lock())
        room.session->SetRoomMode(static_cast<RoomMode>(mode));
}

void LobbyController::SetViewState(ViewState state)
{
    // Writing the present value back ends here, so a document that both reads and writes the
    // property starts no chain of signals.
    if (state == viewState)
        return;
    viewState = state;
    Q_EMIT ViewStateChanged();
}

void LobbyController::SetWaitingForAccess(bool waiting)
{
    // There is no test for a change here: the signal follows every call, even one that repeats the
    // value.
    waitingForAccess = waiting;
    Q_EMIT IsWaitingForAccessChanged();
}

void LobbyController::OnRoomReadyChanged()
{
    const auto room = parts.Lock();
    // Init and InitCompleted both lead here. The flag lets just the first call on a ready session
    // pass, so the moderation signals below are connected once; backToDashboard clears it.
    if (!room || !room.session->IsInitialized() || initialized)
        return;
    if (const auto moderation = room.services->GetModerationService()) {
        using Halvoren::Backend::ModerationService;
        connect(moderation.get(), &ModerationService::RoomStateUpdated, this, &LobbyController::OnRoomUpdated);
        connect(moderation.get(), &ModerationService::RoomParticipantsUpdated, this, &LobbyController::OnRoomUpdated);
        connect(moderation.get(), &ModerationService::RoomPermissionsUpdated, this, &LobbyController::OnRoomUpdated);
    } else {
        // A missing service does not hold the lobby back: it still becomes initialized, only
        // without refreshes from moderation updates.
        LOG(Halvoren::Logger::Warning, kCategory, "Moderation service not initialized");
    }
    initialized = true;
    LOG(Halvoren::Logger::Info, kCategory, "The lobby's room is ready");
    Q_EMIT IsInitializedChanged();
}

void LobbyController::OnRoomUpdated()
{
    // An entry that needed no approval leaves the moderation connections in place, so updates can
    // still arrive after EnterRoom has moved the view on. They are dropped here.
    if (viewState != ViewState::Lobby)
        return;
    if (const auto room = parts.Lock())
        room.session->UpdateRoomInformation();
}

void LobbyController::OnRoomModeChanged()
{
    if (const auto room = parts.Lock()) {
        // The device settings learn the new mode before RoomModeChanged goes out, so slots of that
        // signal run after the capture update.
        if (const auto settings = room.liveSession->GetDialogs()->GetMainDeviceSettingsController())
            settings->UpdateCaptureState(room.information->GetRoomMode());
    }
    Q_EMIT RoomModeChanged();
}

void LobbyController::requestEnterRoom()
{
    const auto room = parts.Lock();
    if (!room)
        return;
    const auto access = room.information->GetRoomAccess();
    // An unlocked room is entered at once, and so is a locked one whose access object grants
    // joining. A locked room with no access object counts as one without the right and takes the
    // request below.
    if (!room.information->IsRoomLocked() || (access && access->UserCanJoinRoom())) {
        EnterRoom();
        return;
    }
    const auto moderation = room.services->GetModerationService();
    if (!moderation) {
        LOG(Halvoren::Logger::Warning, kCategory, "Moderation service not initialized");
        return;
    }
    // The flag and both connections come before the request. RoomAnsweringThisWait discards
    // answers while the flag is false, so one that arrived during DnDRequestAccess would otherwise
    // be lost.
    SetWaitingForAccess(true);
    using Halvoren::Backend::ModerationService;
    connect(moderation.get(), &ModerationService::DnDParticipantApproved, this, &LobbyController::OnParticipantApproved);
    connect(moderation.get(), &ModerationService::DnDParticipantDenied, this, &LobbyController::OnParticipantDenied);
    moderation->DnDRequestAccess();
}

void LobbyController::EnterRoom()
{
    const auto room = parts.Lock();
    if (!room)
        return;
    // Leaving the Lobby state first also stops OnRoomUpdated from refreshing the room while it
    // connects.
    SetViewState(ViewState::LoadingRoom);
    LOG(Halvoren::Logger::Info, kCategory, "Entering the room");
    // Stored before the connection, whose first join starts the user's camera and microphone from it.
    if (const auto settings = room.liveSession->GetDialogs()->GetMainDeviceSettingsController())
        settings->activateSettingsAndTerminate();
    room.session->ConnectToRoom();
}

void LobbyController::DisconnectModeration(const RoomParts& room)
{
    // Cuts off all of the service's signals to the lobby: the two answers connected by
    // requestEnterRoom and the three updates connected by OnRoomReadyChanged.
    if (const auto moderation = room.services->GetModerationService())
        moderation->disconnect(this);
}

RoomParts LobbyController::RoomAnsweringThisWait(const std::string& profileId)
{
    // Answers without a running request are ignored, which also makes the direct call from
    // OnIsRoomLockedChange harmless when nobody waits.
    if (!waitingForAccess)
        return {};
    const auto room = parts.Lock();
    if (!room) {
        SetWaitingForAccess(false);
        return {};
    }
    // An answer about another participant leaves this request waiting.
    if (profileId != room.information->GetUserID())
        return {};
    // From here a second answer no longer arrives. waitingForAccess is still true: the caller has
    // to clear it once it has acted on the answer.
    DisconnectModeration(room);
    return room;
}

void LobbyController::OnParticipantApproved(const std::string& profileId)
{
    const auto room = RoomAnsweringThisWait(profileId);
    if (!room)
        return;
    // Asked for directly, because the moderation updates that would lead to OnRoomUpdated have
    // just been disconnected.
    room.session->UpdateRoomInformation();
    // The view changes before the wait ends. A document bound to both properties goes from a
    // waiting lobby to the loading screen and never sees an idle lobby in between.
    EnterRoom();
    SetWaitingForAccess(false);
}

void LobbyController::OnParticipantDenied(const std::string& profileId)
{
    if (!RoomAnsweringThisWait(profileId))
        return;
    // The view changes first here too, so the lobby does not show as idle before the refusal
    // appears.
    SetViewState(ViewState::AccessDenied);
    SetWaitingForAccess(false);
}

// A room unlocked while a request waits lets the user in as an approval would.
void LobbyController::OnIsRoomLockedChange()
{
    Q_EMIT IsRoomLockedChanged();
    const auto room = parts.Lock();
    // The user's own ID is passed so that the ID check accepts it. If no request waits, the call
    // does nothing: unlocking alone updates the property but enters nobody.
    if (room && !room.information->IsRoomLocked())
        OnParticipantApproved(room.information->GetUserID());
}

void LobbyController::backToDashboard()
{
    initialized = false;
    // Ends the device settings with terminate, not with the activateSettingsAndTerminate by which
    // EnterRoom stores the choice.
    if (auto* settings = GetMainDeviceSettingsController())
        settings->terminate();
    // The way back needs only the window, so it works even when the room is already gone.
    if (const auto main = mainWindow.lock())
        main->GetScreenRequests().ShowDashboard();
}

LobbyTopBarController::~LobbyTopBarController()
{
    if (const auto info = information.lock())
        info->disconnect(this);
}

void LobbyTopBarController::SetLiveRoom(std::weak_ptr<LiveSession> room)
{
    // A room already gone leaves the bar with its former references and emits nothing.
    const auto locked = room.lock();
    if (!locked)
        return;
    const auto info = locked->GetRoomParts().information;
    connect(info.get(), &RoomInformation::RoomNameChanged, this, &LobbyTopBarController::RoomNameChanged);
    connect(info.get(), &RoomInformation::UserEmailChanged, this, &LobbyTopBarController::UserEmailChanged);
    connect(info.get(), &RoomInformation::UserDisplayNameChanged, this, &LobbyTopBarController::UserDisplayNameChanged);
    connect(info.get(), &RoomInformation::UserIdChanged, this, &LobbyTopBarController::UserIdChanged);
    connect(info.get(), &RoomInformation::UserAuthTypeChanged, this, &LobbyTopBarController::UserAuthTypeChanged);
    // Both references are stored before the signals below, because bindings call the getters again
    // on each signal and those read information.
    information = info;
    liveRoom = std::move(room);
    // The room's ID has no change signal connected above, so this is the one place that announces
    // it. The others are emitted to replace the empty texts shown before the room was known.
    Q_EMIT RoomIdChanged();
    Q_EMIT RoomNameChanged();
    Q_EMIT UserEmailChanged();
    Q_EMIT UserDisplayNameChanged();
    Q_EMIT UserIdChanged();
    Q_EMIT UserAuthTypeChanged();
}

namespace {

template <typename Getter>
QString RoomText(const std::weak_ptr<RoomInformation>& information, Getter getter)
{
    // The lock holds the information until the text is converted. A room that is gone gives an
    // empty string, so the document needs no null check.
    const auto info = information.lock();
    return info ? QString::fromStdString(((*info).*getter)()) : QString();
}

} // namespace

QString LobbyTopBarController::GetUserDisplayName() const { return RoomText(information, &RoomInformation::GetUserDisplayName); }
QString LobbyTopBarController::GetUserEmail() const { return RoomText(information, &RoomInformation::GetUserEmail); }
QString LobbyTopBarController::GetUserId() const { return RoomText(information, &RoomInformation::GetUserID); }
QString LobbyTopBarController::GetUserAuthType() const { return RoomText(information, &RoomInformation::GetUserAuthType); }
QString LobbyTopBarController::GetRoomName() const { return RoomText(information, &RoomInformation::GetRoomName); }
QString LobbyTopBarController::GetRoomId() const { return RoomText(information, &RoomInformation::GetRoomID); }

void LobbyTopBarController::backToDashboard()
{
    if (const auto main = mainWindow.lock())
        main->GetScreenRequests().ShowDashboard();
}

void LobbyTopBarController::showLiveChatModal()
{
    if (const auto room = liveRoom.lock())
        room->GetLiveScreenRequests()->ShowSupportModal();
}

void LobbyTopBarController::showHelpCenterModal()
{
    DesktopServices::OpenSupportURL();
}
