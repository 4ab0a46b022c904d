/*
 * Feeds the live room's top bar by reading the room's parts, its recorder and the dialogs on
 * demand and by relaying their change signals as its own. Nothing of the room is copied here:
 * room, dialogs and window are held weakly, each getter locks what it needs and falls back to a
 * neutral value once it is gone. Binding a new room or new dialogs first drops the old
 * connections, then announces the properties so that bindings read again. The menu's actions go
 * out to the dialogs, the desktop services or the clipboard. The single-use link is the one
 * asynchronous path, guarded by a flag that is raised before the request and lowered when it ends.
 */
#include "modules/TopMenu/TopMenuController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

#include "DesktopServices.h"
#include "backend/BackendAPIService.h"
#include "backend/RecordingManagerInterface.h"
#include "backend/Exception.h"
#include "backend/RecordingManagerInterface.h"
#include "log/Logger.h"
#include "modules/ConnectivityPanel/ConnectivityPanelController.h"
#include "modules/Room/LiveSession.h"
#include "modules/RoomDialogs/RoomDialogs.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomServices.h"
#include "modules/Room/RoomSession.h"
#include "modules/Room/RoomStreamList.h"
#include "MainWindowServices.h"

namespace {
// The log category shared by the single-use link messages below.
constexpr const char* kCategory = "LiveRoom";
}

TopMenuController::TopMenuController(QQuickItem* parent) : QQuickItem(parent) {}

// The connections are cut here, while the members still exist. QObject's own cleanup comes only in
// the base destructor, after they are destroyed, and a signal arriving in between would reach a
// half-destroyed item.
TopMenuController::~TopMenuController()
{
    if (const auto room = room_.Lock())
        DisconnectRoom(room);
    if (const auto dialogs = dialogs_.lock())
        disconnect(dialogs.get(), nullptr, this, nullptr);
}

void TopMenuController::SetMainWindow(const std::weak_ptr<MainWindowServices>& window)
{
    window_ = window;
}

// A session that is already gone gives empty parts, so the call then unbinds the current room
// instead of keeping it.
void TopMenuController::SetLiveRoom(const std::weak_ptr<LiveSession>& room)
{
    const auto live = room.lock();
    SetRoomParts(live ? live->GetRoomParts() : RoomParts{});
}

void TopMenuController::SetDialogs(const std::weak_ptr<RoomDialogs>& dialogs)
{
    // Without this, binding the same dialogs twice would connect the signal twice, and dialogs
    // that were replaced would go on reporting here.
    if (const auto previous = dialogs_.lock())
        disconnect(previous.get(), nullptr, this, nullptr);
    dialogs_ = dialogs;
    if (const auto bound = dialogs.lock())
        connect(bound.get(), &RoomDialogs::MainDeviceSettingsOpenedChanged, this,
                &TopMenuController::IsDeviceSettingsOpenedChanged);
    // Told without comparing, since the new dialogs may be in another state than the old ones; it
    // also covers dialogs that are empty.
    Q_EMIT IsDeviceSettingsOpenedChanged();
}

// Passing null for the signal and the slot drops every connection from a part to this item in one
// call, so a signal newly connected from one of these three parts needs no line here; a new sender
// does. The services are dereferenced unchecked: pass only parts that have tested as present, as
// both callers do.
void TopMenuController::DisconnectRoom(const RoomParts& room)
{
    for (const QObject* part : std::initializer_list<const QObject*>{room.information.get(), room.streams.get(), room.session.get()})
        disconnect(part, nullptr, this, nullptr);
    if (const auto recording = room.services->GetRecordingManager())
        disconnect(recording.get(), nullptr, this, nullptr);
}

// Order matters: the old room is released, room_ is replaced, the rights are followed, the signals
// are connected and the changes are told last. The getters read room_ and access_, so telling
// earlier would make bindings read the previous room again.
void TopMenuController::SetRoomParts(const RoomParts& room)
{
    if (const auto previous = room_.Lock())
        DisconnectRoom(previous);
    room_ = room;
    // The held rights first: the bar reads them when told.
    access_.Follow(room.information, this, [this] {
        OnRoomAccessChanged();
        Q_EMIT RoomAccessChanged();
    });
    // Empty parts connect nothing, but the signals further down still go out, which resets the
    // bar.
    if (room) {
        const RoomInformation* info = room.information.get();
        connect(room.streams.get(), &RoomStreamList::ParticipantListChanged, this,
                &TopMenuController::ParticipantListChanged);
        connect(info, &RoomInformation::RoomOwnerChanged, this, &TopMenuController::RoomOwnerChanged);
        connect(info, &RoomInformation::RoomNameChanged, this, &TopMenuController::RoomNameChanged);
        connect(info, &RoomInformation::UserDisplayNameChanged, this, &TopMenuController::UserDisplayNameChanged);
        connect(info, &RoomInformation::UserEmailChanged, this, &TopMenuController::UserEmailChanged);
        connect(info, &RoomInformation::UserIdChanged, this, &TopMenuController::UserDeviceIdChanged);
        connect(info, &RoomInformation::UserAuthTypeChanged, this, &TopMenuController::UserAuthTypeChanged);
        connect(info, &RoomInformation::RoomModeChanged, this, &TopMenuController::RoomModeChanged);
        connect(info, &RoomInformation::IsRoomLockedChanged, this, &TopMenuController::IsRoomLockedChanged);
        // Fixed for a room once it is known; a room bound before it was known tells it here.
        connect(info, &RoomInformation::RoomIdChanged, this, &TopMenuController::RoomIdChanged);
        // A room made public or put behind two-factor sign-in offers no single-use link any more.
        for (auto change : {&RoomInformation::IsRoomPublicChanged, &RoomInformation::IsRoomMFAChanged})
            connect(info, change, this, &TopMenuController::IsSpecialInviteAvailableChanged);
        // Also a recorder made after the bar was bound reports here.
        connect(room.session.get(), &RoomSession::RecordingStatusChanged, this,
                &TopMenuController::RecordingStatusChanged);
        // A room may have no recorder yet. The session's signal above then reports the status,
        // while the clock's signal is connected only for a recorder present at this point.
        if (const auto recording = room.services->GetRecordingManager()) {
            connect(recording.get(), &Halvoren::RecordingManagerInterface::RecordingStatusChanged, this,
                    &TopMenuController::RecordingStatusChanged);
            connect(recording.get(), &Halvoren::RecordingManagerInterface::RecordingTimeChanged, this,
                    &TopMenuController::RecordingTimeChanged);
        }
    }
    // Every property that depends on the room is told, whether or not its value differs. With no
    // room the bindings fall back to empty strings, zero participants, an unlocked room and no
    // rights.
    Q_EMIT CanRecordChanged();
    Q_EMIT UserDeviceIdChanged();
    Q_EMIT UserAuthTypeChanged();
    Q_EMIT UserEmailChanged();
    Q_EMIT UserDisplayNameChanged();
    Q_EMIT RoomNameChanged();
    Q_EMIT RoomOwnerChanged();
    Q_EMIT ParticipantListChanged();
    Q_EMIT RoomIdChanged();
    Q_EMIT UserIdChanged();
    Q_EMIT RoomModeChanged();
    Q_EMIT IsRoomLockedChanged();
    Q_EMIT RecordingStatusChanged();
    Q_EMIT RoomAccessChanged();
    Q_EMIT IsSpecialInviteAvailableChanged();
    Q_EMIT RecordingTimeChanged();
}

// Both values are computed from the rights and have no signal of their own there, so they are told
// again here. When the rights change, the callback given in SetRoomParts runs this first and tells
// RoomAccessChanged after it.
void TopMenuController::OnRoomAccessChanged()
{
    Q_EMIT CanRecordChanged();
    Q_EMIT IsSpecialInviteAvailableChanged();
}

// A stream set before the children existed found no panel to go to, so it is handed over again
// once the item tree is complete.
void TopMenuController::componentComplete()
{
    QQuickItem::componentComplete();
    HandStreamToConnectivity();
}

// Setting the stream already shown does nothing. Otherwise stream_ is stored first, because both
// the handover and the getters behind the two signals read it. A null stream is passed on too and
// so clears the panel's.
void TopMenuController::SetStream(const std::shared_ptr<StreamItem>& stream)
{
    if (stream == stream_)
        return;
    stream_ = stream;
    HandStreamToConnectivity();
    Q_EMIT StreamChanged();
    Q_EMIT StreamIdChanged();
}

QString TopMenuController::GetStreamId() const
{
    return stream_ ? QString::fromStdString(stream_->GetKey()) : QString();
}

// The lookup by object name is done once and kept. A miss is not remembered, so a call made before
// the child exists does no harm, and the QPointer turns null if the child is destroyed, which
// starts a new search.
ConnectivityPanelController* TopMenuController::GetConnectivityController()
{
    if (!connectivity_)
        connectivity_ = findChild<ConnectivityPanelController*>(QStringLiteral("topMenuConnectionController"));
    return connectivity_;
}

void TopMenuController::HandStreamToConnectivity()
{
    if (auto* connectivity = GetConnectivityController())
        connectivity->SetStream(stream_);
}

// The locked parts stay alive until the return, so the room cannot vanish between the test and the
// read. The other room getters follow the same pattern.
QString TopMenuController::GetUserId() const
{
    const auto room = room_.Lock();
    return room ? QString::fromStdString(room.information->GetUserID()) : QString();
}

QString TopMenuController::GetUserDisplayName() const
{
    const auto room = room_.Lock();
    return room ? QString::fromStdString(room.information->GetUserDisplayName()) : QString();
}

QString TopMenuController::GetUserEmail() const
{
    const auto room = room_.Lock();
    return room ? QString::fromStdString(room.information->GetUserEmail()) : QString();
}

QString TopMenuController::GetUserAuthType() const
{
    const auto room = room_.Lock();
    return room ? QString::fromStdString(room.information->GetUserAuthType()) : QString();
}

// At most one flag is set. Status 6 gives only canStart, 5 only loading and 4 only recording; a
// number outside 0 to 6 gives three false flags, so the button offers nothing for a status it does
// not know.
TopMenuController::RecordingFlags TopMenuController::FlagsForRecordingStatus(int status)
{
    switch (status) {
    case 0:
    case 6: return {false, false, true};
    case 1:
    case 2:
    case 5: return {true, false, false};
    case 3:
    case 4: return {false, true, false};
    default: return {};
    }
}

// The fallback 0 is also a status that may start, so CanStartRecording is true even without a
// room. CanRecord is the one that is false then.
int TopMenuController::GetRecordingStatus() const
{
    const auto room = room_.Lock();
    const auto recording = room ? room.services->GetRecordingManager() : nullptr;
    return recording ? static_cast<int>(recording->GetStatus()) : 0;
}

int TopMenuController::GetRecordingTime() const
{
    const auto room = room_.Lock();
    const auto recording = room ? room.services->GetRecordingManager() : nullptr;
    return recording ? static_cast<int>(recording->GetRecordingTimestamp()) : 0;
}

bool TopMenuController::IsDeviceSettingsOpened() const
{
    const auto live = dialogs_.lock();
    const auto settings = live ? live->GetMainDeviceSettingsController() : nullptr;
    return settings && settings->IsModalLayout();
}

// The test is canStart alone, so a status that is loading or unknown takes the stop branch as
// well, not just a running recording.
void TopMenuController::toggleRecording()
{
    const auto live = dialogs_.lock();
    if (!live)
        return;
    if (CanStartRecording())
        live->ShowStartRecordingModal();
    else
        live->StopRecordingRequest();
}

void TopMenuController::showDeviceSettingsModal()
{
    if (const auto live = dialogs_.lock())
        live->ShowDeviceSettingsModal();
}

void TopMenuController::showRoomAccess()
{
    if (const auto live = dialogs_.lock())
        live->ShowRoomAccessPopup();
}

void TopMenuController::showRoomSettings()
{
    if (const auto live = dialogs_.lock())
        live->ShowRoomSettingsPopup();
}

void TopMenuController::showRecordings()
{
    if (const auto room = room_.Lock())
        DesktopServices::OpenRecordingsURL(room.information->GetRoomHash());
}

void TopMenuController::showLiveChatModal()
{
    if (const auto live = dialogs_.lock())
        live->ShowSupportModal();
}

void TopMenuController::showHelpCenterModal()
{
    DesktopServices::OpenSupportURL();
}

QString TopMenuController::GetRoomName() const
{
    const auto room = room_.Lock();
    return room ? QString::fromStdString(room.information->GetRoomName()) : QString();
}

QString TopMenuController::GetRoomOwner() const
{
    const auto room = room_.Lock();
    return room ? QString::fromStdString(room.information->GetRoomOwner()) : QString();
}

QString TopMenuController::GetRoomId() const
{
    const auto room = room_.Lock();
    return room ? QString::fromStdString(room.information->GetRoomID()) : QString();
}

// The held rights are given out only while the room lives; after that the answer is null even if
// access_ still holds something.
RoomAccess* TopMenuController::GetRoomAccess() const
{
    return room_.Expired() ? nullptr : access_.Get();
}

// Without a room the mode reads as Conference. CanRecord still fails then, because it asks for the
// rights first.
int TopMenuController::GetRoomMode() const
{
    const auto room = room_.Lock();
    return static_cast<int>(room ? room.information->GetRoomMode() : RoomMode::Conference);
}

int TopMenuController::GetParticipantCount() const
{
    const auto room = room_.Lock();
    return room ? room.streams->GetParticipantCount() : 0;
}

bool TopMenuController::IsRoomLocked() const
{
    const auto room = room_.Lock();
    return room && room.information->IsRoomLocked();
}

bool TopMenuController::CanRecord() const
{
    const RoomAccess* access = GetRoomAccess();
    return access && GetRoomMode() == static_cast<int>(RoomMode::Conference) && access->UserCanRecord();
}

// The room is locked before the rights are fetched, so it cannot expire between the two. Public
// access is read from the room's information, the two-factor and watermark settings from the
// rights. A user who may invite to a private room still gets false if watermarking is on.
bool TopMenuController::IsSpecialInviteAvailable() const
{
    const auto room = room_.Lock();
    const RoomAccess* access = GetRoomAccess();
    return room && access && access->UserCanInvite() && !room.information->IsRoomPublic() && !access->IsRoomMfaRequired()
        && !access->IsRoomForensicWatermarkEnabled();
}

// Percent-encoding keeps a reserved character from changing the link's structure: a code "a/b"
// becomes "a%2Fb" and stays one path segment, and a room ID "x&y" becomes "x%26y" and stays one
// query value. The host is inserted as it is.
QString TopMenuController::SpecialInviteLink(const QString& host, const QString& code, const QString& roomId)
{
    // The code and the room ID come from the service: each goes in as one encoded part of the link.
    return QStringLiteral("https://") + host + QStringLiteral("/accept_special_invite/")
        + QString::fromUtf8(QUrl::toPercentEncoding(code)) + QStringLiteral("?roomId=")
        + QString::fromUtf8(QUrl::toPercentEncoding(roomId));
}

void TopMenuController::copyRoomLink()
{
    const auto room = room_.Lock();
    if (!room)
        return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(room.information->GetRoomLink()));
    ShowToast(true, QStringLiteral("Room link copied to your clipboard"));
}

// Two requests run in turn, generate then activate, and each chain has its own failure handlers.
// Whichever way they end, FinishSpecialInvite lowers the flag, as long as this item still exists.
void TopMenuController::copySpecialInviteLink()
{
    const auto room = room_.Lock();
    if (!room || copyingSpecialInvite_)
        return;
    // Checked again here because a call can come in after the rights or the room's settings have
    // changed.
    if (!IsSpecialInviteAvailable()) {
        LOG(Halvoren::Logger::Warning, kCategory, "No single-use room link: the room or the user's rights do not allow one");
        return;
    }
    // Raised before the request goes out, so a second click returns at the check above until the
    // answer is in.
    copyingSpecialInvite_ = true;
    Q_EMIT IsCopyingSpecialInviteChanged();
    // Copied now and carried through both steps, so the link names the room it was asked for even
    // if another room is bound meanwhile.
    const std::string roomId = room.information->GetRoomID();
    const auto api = Halvoren::Backend::BackendAPIService::Instance();
    const QString host = QString::fromStdString(api->GetHostname());
    QPointer<TopMenuController> self(this);
    // Takes only HTTP exceptions. Once it has handled one, the future counts as succeeded and the
    // catch-all handler behind it is skipped, so a failure is reported once.
    const auto fail = [self](const Halvoren::HTTP::Exception& error) {
        LOG(Halvoren::Logger::Error, kCategory, "Error getting single-use room link: code=%i, %s",
            error.GetHttpStatusCode(), error.GetDescription().c_str());
        if (self)
            self->FinishSpecialInvite({});
    };
    // The link works only once activated: it is copied after the activation, never before.
    // The application is the context (Qt 6.4 asserts on a context gone before the answer); the guard
    // drops an answer that comes after this controller.
    api->GenerateSpecialInvite(roomId)
        .then(QCoreApplication::instance(),
              [self, api, roomId, host, fail](const Halvoren::Backend::GeneratedSpecialInviteEntity& invite) {
                  if (!self)
                      return;
                  const QString link = SpecialInviteLink(host, QString::fromStdString(invite.code),
                                                         QString::fromStdString(roomId));
                  // This inner future is not returned to the outer chain, so the outer handlers do
                  // not see its failures; it needs the pair attached below.
                  api->ActivateSpecialInvite(roomId, invite.code)
                      .then(QCoreApplication::instance(),
                            [self, link] {
                                if (self)
                                    self->FinishSpecialInvite(link);
                            })
                      .onFailed(QCoreApplication::instance(), fail)
                      .onFailed(QCoreApplication::instance(), [self] {
                          LOG(Halvoren::Logger::Error, kCategory, "Error activating the single-use room link");
                          if (self)
                              self->FinishSpecialInvite({});
                      });
              })
        .onFailed(QCoreApplication::instance(), fail)
        .onFailed(QCoreApplication::instance(), [self] {
            LOG(Halvoren::Logger::Error, kCategory, "Error getting single-use room link");
            if (self)
                self->FinishSpecialInvite({});
        });
}

// An empty link stands for failure and leaves the clipboard alone; a built link is never empty,
// since it starts with the scheme. The flag is lowered before any signal, so a listener may start
// a new copy at once.
void TopMenuController::FinishSpecialInvite(const QString& link)
{
    copyingSpecialInvite_ = false;
    Q_EMIT IsCopyingSpecialInviteChanged();
    if (link.isEmpty()) {
        ShowToast(false, QStringLiteral("Failed to generate a single-use room link"));
    } else {
        QGuiApplication::clipboard()->setText(link);
        ShowToast(true, QStringLiteral("Single-use room link copied to your clipboard"));
    }
    Q_EMIT SpecialInviteLinkCopied(link);
}

// Without a window the message is dropped silently; the copy itself does not depend on it.
void TopMenuController::ShowToast(bool success, const QString& message)
{
    if (const auto window = window_.lock())
        window->ShowToast(ToastNotification{success ? Toast::Type::Success : Toast::Type::Error, {}, message, false},
                          false);
}
