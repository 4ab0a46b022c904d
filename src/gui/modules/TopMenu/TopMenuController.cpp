#include "modules/TopMenu/TopMenuController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

#include "DesktopServices.h"
#include "backend/BackendAPIService.h"
#include "backend/RecordingManagerInterface.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "backend/Exception.h"
#include "log/Logger.h"
#include "modules/Notifications/ToastNotification.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/StreamRoom.h"
#include "windows/MainWindow/MainWindow.h"

namespace {
constexpr const char* kCategory = "LiveRoom";
}

TopMenuController::TopMenuController(QQuickItem* parent) : QQuickItem(parent) {}

TopMenuController::~TopMenuController() = default;

void TopMenuController::SetMainWindow(const std::weak_ptr<MainWindow>& window)
{
    window_ = window;
}

void TopMenuController::SetStreamRoom(const std::shared_ptr<StreamRoom>& room)
{
    if (const auto previous = room_.lock())
        disconnect(previous.get(), nullptr, this, nullptr);
    room_ = room;
    access_ = room ? room->GetRoomAccess() : nullptr;
    if (room) {
        connect(room.get(), &StreamRoom::RoomAccessChanged, this, [this] {
            const auto bound = room_.lock();
            access_ = bound ? bound->GetRoomAccess() : nullptr;
            Q_EMIT RoomChanged();
        });
        for (auto change : {&StreamRoom::RoomModeChanged, &StreamRoom::IsRoomLockedChanged, &StreamRoom::RoomIdChanged,
                            &StreamRoom::ParticipantListChanged, &StreamRoom::IsRoomPublicChanged,
                            &StreamRoom::IsRoomMFAChanged})
            connect(room.get(), change, this, &TopMenuController::RoomChanged);
        connect(room.get(), &StreamRoom::RoomNameChanged, this, &TopMenuController::RoomChanged);
        connect(room.get(), &StreamRoom::RoomOwnerChanged, this, &TopMenuController::RoomChanged);
    }
    Q_EMIT RoomChanged();
}

QString TopMenuController::GetRoomName() const
{
    const auto room = room_.lock();
    return room ? QString::fromStdString(room->GetRoomName()) : QString();
}

QString TopMenuController::GetRoomOwner() const
{
    const auto room = room_.lock();
    return room ? QString::fromStdString(room->GetRoomOwner()) : QString();
}

QString TopMenuController::GetRoomId() const
{
    const auto room = room_.lock();
    return room ? QString::fromStdString(room->GetRoomID()) : QString();
}

RoomAccess* TopMenuController::GetRoomAccess() const
{
    return room_.expired() ? nullptr : access_.get();
}

int TopMenuController::GetRoomMode() const
{
    const auto room = room_.lock();
    return static_cast<int>(room ? room->GetRoomMode() : RoomMode::Conference);
}

int TopMenuController::GetParticipantCount() const
{
    const auto room = room_.lock();
    return room ? room->GetParticipantCount() : 0;
}

bool TopMenuController::IsRoomLocked() const
{
    const auto room = room_.lock();
    return room && room->IsRoomLocked();
}

bool TopMenuController::CanRecord() const
{
    const RoomAccess* access = GetRoomAccess();
    return access && GetRoomMode() == static_cast<int>(RoomMode::Conference) && access->UserCanRecord();
}

bool TopMenuController::IsSpecialInviteAvailable() const
{
    const auto room = room_.lock();
    const RoomAccess* access = GetRoomAccess();
    return room && access && access->UserCanInvite() && !room->IsRoomPublic() && !access->IsRoomMfaRequired()
        && !access->IsRoomForensicWatermarkEnabled();
}

QString TopMenuController::SpecialInviteLink(const QString& host, const QString& code, const QString& roomId)
{
    // The code and the room ID come from the service: each goes in as one encoded part of the link.
    return QStringLiteral("https://") + host + QStringLiteral("/accept_special_invite/")
        + QString::fromUtf8(QUrl::toPercentEncoding(code)) + QStringLiteral("?roomId=")
        + QString::fromUtf8(QUrl::toPercentEncoding(roomId));
}

void TopMenuController::showRecordings()
{
    if (const auto room = room_.lock())
        DesktopServices::OpenRecordingsURL(room->GetRoomHash());
}

void TopMenuController::toggleRecording()
{
    const auto room = std::dynamic_pointer_cast<LiveRoom>(room_.lock());
    if (!room)
        return;
    const auto recording = room->GetRecordingManager();
    const auto status = recording ? recording->GetStatus() : Halvoren::RecordingStatus::Idle;
    if (status == Halvoren::RecordingStatus::Idle || status == Halvoren::RecordingStatus::Failed)
        room->ShowStartRecordingModal();
    else
        recording->StopRequest();
}

void TopMenuController::copyRoomLink()
{
    const auto room = room_.lock();
    if (!room)
        return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(room->GetRoomLink()));
    ShowToast(true, QStringLiteral("Room link copied to your clipboard"));
}

void TopMenuController::copySpecialInviteLink()
{
    const auto room = room_.lock();
    if (!room || copyingSpecialInvite_)
        return;
    if (!IsSpecialInviteAvailable()) {
        LOG(Halvoren::Logger::Warning, kCategory, "No single-use room link: the room or the user's rights do not allow one");
        return;
    }
    copyingSpecialInvite_ = true;
    Q_EMIT IsCopyingSpecialInviteChanged();
    const std::string roomId = room->GetRoomID();
    const auto api = Halvoren::Backend::BackendAPIService::Instance();
    const QString host = QString::fromStdString(api->GetHostname());
    QPointer<TopMenuController> self(this);
    const auto fail = [self](const Halvoren::HTTP::Exception& error) {
        LOG(Halvoren::Logger::Error, kCategory, "Error getting single-use room link: code=%i, %s",
            error.GetHttpStatusCode(), error.GetDescription().c_str());
        if (self)
            self->FinishSpecialInvite({});
    };
    // The link works only once activated: it is copied after the activation, never before.
    api->GenerateSpecialInvite(roomId)
        .then(this,
              [self, api, roomId, host, fail](const Halvoren::Backend::GeneratedSpecialInviteEntity& invite) {
                  if (!self)
                      return;
                  const QString link = SpecialInviteLink(host, QString::fromStdString(invite.code),
                                                         QString::fromStdString(roomId));
                  api->ActivateSpecialInvite(roomId, invite.code)
                      .then(self.data(),
                            [self, link] {
                                if (self)
                                    self->FinishSpecialInvite(link);
                            })
                      .onFailed(self.data(), fail)
                      .onFailed(self.data(), [self] {
                          LOG(Halvoren::Logger::Error, kCategory, "Error activating the single-use room link");
                          if (self)
                              self->FinishSpecialInvite({});
                      });
              })
        .onFailed(this, fail)
        .onFailed(this, [self] {
            LOG(Halvoren::Logger::Error, kCategory, "Error getting single-use room link");
            if (self)
                self->FinishSpecialInvite({});
        });
}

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

void TopMenuController::ShowToast(bool success, const QString& message)
{
    if (const auto window = window_.lock())
        window->ShowToast(ToastNotification{success ? Toast::Type::Success : Toast::Type::Error, {}, message, false},
                          false);
}
