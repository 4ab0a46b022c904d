// The live room's room-wide requests: which own streams run and may start, stopping them, the
// recording, and the room's access and settings popups.
#include "modules/LiveRoom/LiveRoom.h"

#include <QQuickItem>

#include "backend/DAMIntegrationType.h"
#include "backend/RecordingManagerInterface.h"
#include "log/Logger.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/StreamItem.h"
#include "modules/RoomAccessSettings/RoomAccessSettingsController.h"
#include "modules/RoomSettings/RoomSettingsController.h"
#include "room/VideoRoom.h"
#include "windows/MainWindow/MainWindow.h"

namespace {

constexpr const char* kCategory = "LiveRoom";

// The closing steps of a popup: hidden, out of the tree, deleted once its own handlers returned.
void ClosePopup(QPointer<QQuickItem>& popup)
{
    QQuickItem* item = popup;
    popup = nullptr;
    if (!item)
        return;
    item->setVisible(false);
    item->setParent(nullptr);
    item->setParentItem(nullptr);
    item->deleteLater();
}

} // namespace

bool LiveRoom::IsStreamTypeBeingCaptured(StreamRoom& room, Halvoren::StreamType type,
                                         Halvoren::DAMIntegrationType integration)
{
    for (const auto& item : room.GetStreams()) {
        if (!item || item->GetStreamType() != type)
            continue;
        if (type != Halvoren::StreamType::DAM) {
            if (item->GetStreamDirection() == Halvoren::StreamDirection::Outgoing)
                return true;
            continue;
        }
        if (room.HasDAMStream(item->GetKey(), integration) && room.IsStreamOwnedByUser(item->GetID()))
            return true;
    }
    return false;
}

bool LiveRoom::IsStreamTypeBeingCaptured(Halvoren::StreamType type, Halvoren::DAMIntegrationType integration)
{
    return IsStreamTypeBeingCaptured(*this, type, integration);
}

bool LiveRoom::IsStreamStartAllowed(Halvoren::StreamType type)
{
    if (!IsStreamTypeBeingCaptured(type, Halvoren::DAMIntegrationType::Box))
        return true;
    const auto access = GetRoomAccess();
    return access && access->IsParallelStreamsEnabled();
}

void LiveRoom::StopCapturesOfType(Halvoren::StreamType type)
{
    for (const auto& item : GetStreams()) {
        if (item->GetStreamType() == type && item->GetStreamDirection() == Halvoren::StreamDirection::Outgoing) {
            LOG(Halvoren::Logger::Info, kCategory, "Stopping the own stream %s", item->GetKey().c_str());
            Halvoren::VideoRoom::Instance()->StopOutgoingStream(item->GetKey());
        }
    }
}

void LiveRoom::StartRecordingRequest(const Halvoren::RecordingSettingsEntity& settings)
{
    if (const auto recording = GetRecordingManager())
        recording->StartRequest(settings);
}

void LiveRoom::StopRecordingRequest()
{
    if (const auto recording = GetRecordingManager())
        recording->StopRequest();
}

Halvoren::RecordingStatus LiveRoom::GetRecordingStatus() const
{
    const auto recording = GetRecordingManager();
    return recording ? recording->GetStatus() : Halvoren::RecordingStatus::Idle;
}

bool LiveRoom::IsRecordingStatusShown(Halvoren::RecordingStatus status, const RoomAccess* access)
{
    // The older recordings say nothing while they start; a room not accessed yet is taken as one.
    if (status == Halvoren::RecordingStatus::Starting)
        return access && access->IsRoomRecordingV2Enabled();
    return true;
}

void LiveRoom::ShowStartRecordingModal()
{
    LOG(Halvoren::Logger::Info, kCategory, "Recording start asked for (its modal comes with the recordings' screens)");
}

void LiveRoom::ShowRoomAccessPopup()
{
    if (roomAccessPopup_)
        return;
    const auto window = mainWindow_.lock();
    if (!window)
        return;
    roomAccessPopup_ = RoomAccessSettingsController::CreatePopup(window, liveRoomView_, GetRoomHash(), GetRoomID(),
                                                                 IsRoomPublic());
    if (!roomAccessPopup_)
        return;
    if (auto* controller = roomAccessPopup_->findChild<RoomAccessSettingsController*>(QStringLiteral("roomAccessController")))
        connect(controller, &RoomAccessSettingsController::RoomAccessPopupDeleted, this, &LiveRoom::CloseRoomAccessPopup,
                Qt::QueuedConnection);
}

void LiveRoom::CloseRoomAccessPopup()
{
    ClosePopup(roomAccessPopup_);
}

void LiveRoom::ShowRoomSettingsPopup()
{
    if (roomSettingsPopup_)
        return;
    const auto window = mainWindow_.lock();
    if (!window)
        return;
    roomSettingsPopup_ = RoomSettingsController::CreateEditRoomPopup(
        window, liveRoomView_, QString::fromStdString(GetRoomID()), QString::fromStdString(GetRoomName()), IsRoomPublic());
    if (!roomSettingsPopup_)
        return;
    if (auto* controller = roomSettingsPopup_->findChild<RoomSettingsController*>(QStringLiteral("roomSettingsController"))) {
        connect(controller, &RoomSettingsController::RoomUpdated, this, &StreamRoom::UpdateRoomInformation);
        connect(controller, &RoomSettingsController::RoomSettingsPopupDeleted, this, &LiveRoom::CloseRoomSettingsPopup,
                Qt::QueuedConnection);
    }
}

void LiveRoom::CloseRoomSettingsPopup()
{
    ClosePopup(roomSettingsPopup_);
}
