// The live room's room-wide requests: which own streams run and may start, stopping them, the
// recording, and the room's access and settings popups.
#include "modules/LiveRoom/LiveRoom.h"

#include <utility>

#include <QQuickItem>

#include "QmlItems.h"
#include "backend/DAMIntegrationType.h"
#include "backend/RecordingManagerInterface.h"
#include "log/Logger.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/StreamItem.h"
#include "modules/RoomAccessSettings/RoomAccessSettingsController.h"
#include "modules/RoomSettings/RoomSettingsController.h"
#include "modules/StreamModals/AppleTV/AppleTVAttachModalController.h"
#include "modules/StreamModals/DeckLink/DeckLinkModalController.h"
#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputModalController.h"
#include "modules/StreamModals/Device/DeviceStreamModalController.h"
#include "modules/StreamModals/NDI/NDIModalController.h"
#include "modules/StreamModals/OVL/OVLModalController.h"
#include "modules/StreamModals/Screenshare/ScreenshareModalController.h"
#include "modules/StreamModals/SourcePreview/SourcePreviewRegistry.h"
#include "room/VideoRoom.h"
#include "windows/AppIntegrationsModal/AppIntegrationsModal.h"
#include "MainWindowServices.h"

namespace {

constexpr const char* kCategory = "LiveRoom";

// The closing steps of a popup: hidden, out of the tree, deleted once its own handlers returned.
void ClosePopup(QPointer<QQuickItem>& popup)
{
    GUI::DropItem(std::exchange(popup, nullptr));
}

} // namespace

bool LiveRoom::IsStreamTypeBeingCaptured(Halvoren::StreamType type, Halvoren::DAMIntegrationType integration)
{
    return IsStreamTypeBeingCaptured(*this, type, integration);
}

// A type that is not being captured may start whatever the room's access says. A second capture of
// the same type needs parallel streams, and is refused while the access is not known.
bool LiveRoom::IsStreamStartAllowed(Halvoren::StreamType type)
{
    if (!IsStreamTypeBeingCaptured(type, Halvoren::DAMIntegrationType::Box))
        return true;
    const auto access = GetRoomAccess();
    return access && access->IsParallelStreamsEnabled();
}

// Goes on after the first match, since with parallel streams several own streams of one type can
// run at once.
void LiveRoom::StopCapturesOfType(Halvoren::StreamType type)
{
    for (const auto& item : GetStreams()) {
        // The direction matters as much as the type: an incoming stream of the same type belongs
        // to someone else and must keep running.
        if (item->GetStreamType() == type && item->GetStreamDirection() == Halvoren::StreamDirection::Outgoing) {
            LOG(Halvoren::Logger::Info, kCategory, "Stopping the own stream %s", item->GetKey().c_str());
            // Asks the core to stop the stream by its key; the item itself is not taken out of the
            // room's streams here.
            Halvoren::VideoRoom::Instance()->StopOutgoingStream(item->GetKey());
        }
    }
}

void LiveRoom::StopRecordingRequest()
{
    if (const auto recording = GetRecordingManager())
        recording->StopRequest();
}

// A room without a recording manager reads as Idle, so callers need no case of their own for it.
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

void LiveRoom::ShowDeckLinkModal()
{
    // As in the other source modals' methods, the old modal is closed before the window is
    // checked, so a failed opening leaves the slot empty rather than holding an earlier modal.
    CloseDeckLinkModal();
    if (const auto window = mainWindow_.lock())
        sourceModals_[static_cast<size_t>(SourceModal::DeckLink)] = DeckLinkModalController::Create(window, liveRoomView_);
}

// The stream's ID goes to the modal when it is made, so asking for another stream's output means a
// new modal, not a change to the open one.
void LiveRoom::ShowDeckLinkOutputModal(const std::string& streamId)
{
    LOG(Halvoren::Logger::Info, kCategory, "Output of %s to a DeckLink card asked for", streamId.c_str());
    CloseDeckLinkOutputModal();
    if (const auto window = mainWindow_.lock())
        sourceModals_[static_cast<size_t>(SourceModal::DeckLinkOutput)] =
            DeckLinkOutputModalController::Create(window, liveRoomView_, streamId);
}

void LiveRoom::ShowNDIModal()
{
    CloseSourceModal(SourceModal::NDI);
    if (const auto window = mainWindow_.lock())
        sourceModals_[static_cast<size_t>(SourceModal::NDI)] = NDIModalController::Create(window, liveRoomView_);
}

void LiveRoom::ShowDeviceStreamModal(int specialization)
{
    LOG(Halvoren::Logger::Info, kCategory, "Device stream asked for (kind %d)", specialization);
    CloseSourceModal(SourceModal::DeviceStream);
    const auto window = mainWindow_.lock();
    if (!window)
        return;
    // A device modal can open without the live room view: the window's root is its parent then.
    QQuickItem* parent = liveRoomView_ ? static_cast<QQuickItem*>(liveRoomView_.data()) : window->GetRoot();
    // Any value other than Elgato becomes Generic, so an unknown kind still opens a usable modal;
    // the log line above keeps the value as it was asked for.
    sourceModals_[static_cast<size_t>(SourceModal::DeviceStream)] = DeviceStreamModalController::Create(
        window, parent,
        specialization == DeviceStreamModalController::Elgato ? DeviceStreamModalController::Elgato
                                                               : DeviceStreamModalController::Generic);
}

void LiveRoom::ShowOVLModal(int specialization)
{
    LOG(Halvoren::Logger::Info, kCategory, "Editor stream asked for (kind %d)", specialization);
    CloseSourceModal(SourceModal::OVL);
    // The number is cast to OVLSpecialization without a check, unlike the device modal's, so
    // callers must pass a value of that enum.
    if (const auto window = mainWindow_.lock())
        sourceModals_[static_cast<size_t>(SourceModal::OVL)] =
            OVLModalController::Create(window, liveRoomView_, static_cast<OVLSpecialization>(specialization));
}

void LiveRoom::ShowScreenshareModal()
{
    // A fresh, empty preview for the modal's thumbnails; the close before dropped the last one.
    CloseScreenshareModal();
    // Must come after the close, which sets the capture preview to null, and before the modal is
    // made, so that the preview is there when the modal starts.
    sourcePreviews_->MakeScreenCapturePreview();
    if (const auto window = mainWindow_.lock())
        sourceModals_[static_cast<size_t>(SourceModal::Screenshare)] = ScreenshareModalController::Create(window, liveRoomView_);
}

// Common close for the source modals, safe to call with an empty slot. Count marks the end of the
// kinds and has no slot, so it is turned away before it can be used as an index.
void LiveRoom::CloseSourceModal(SourceModal kind)
{
    if (kind == SourceModal::Count)
        return;
    // The preview is let go even when no screen-share modal is open, and before the popup is
    // dropped.
    if (kind == SourceModal::Screenshare)
        SetScreenCapturePreview(nullptr);
    ClosePopup(sourceModals_[static_cast<size_t>(kind)]);
}

QQuickItem* LiveRoom::GetSourceModal(SourceModal kind) const
{
    return kind == SourceModal::Count ? nullptr : sourceModals_[static_cast<size_t>(kind)].data();
}

void LiveRoom::ShowRoomAccessPopup()
{
    // An open popup is kept, not replaced as the source modals are, so asking twice does not throw
    // away what the user has entered.
    if (roomAccessPopup_)
        return;
    const auto window = mainWindow_.lock();
    if (!window)
        return;
    roomAccessPopup_ = RoomAccessSettingsController::CreatePopup(window, liveRoomView_, GetRoomHash(), GetRoomID(),
                                                                 IsRoomPublic());
    if (!roomAccessPopup_)
        return;
    // The controller is found by its object name inside the popup, so that name must match the one
    // the popup gives it; otherwise the popup shows but its signal closes nothing. The connection
    // is queued so that the close runs after the controller's emit has returned, not in the middle
    // of it.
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
    // As with the access popup, a second request leaves the open one as it is.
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
        // Not queued, unlike the close below: on the room's own thread the update runs within the
        // emit, so it comes before a close signalled at the same time.
        connect(controller, &RoomSettingsController::RoomUpdated, this, &StreamRoom::UpdateRoomInformation);
        connect(controller, &RoomSettingsController::RoomSettingsPopupDeleted, this, &LiveRoom::CloseRoomSettingsPopup,
                Qt::QueuedConnection);
    }
}

void LiveRoom::CloseRoomSettingsPopup()
{
    ClosePopup(roomSettingsPopup_);
}

namespace {

// Maps an integration to its index in integrationsModals_. The switch has no default, so a
// compiler that checks enum switches can point out a new type; until it has a case here, such a
// type gets no slot and the callers below do nothing for it.
std::optional<size_t> IntegrationSlot(AppIntegrationType type)
{
    switch (type) {
    case AppIntegrationType::DavinciResolve: return 0;
    case AppIntegrationType::AutodeskFlame: return 1;
    }
    return std::nullopt;
}

} // namespace

AppIntegrationsModal* LiveRoom::GetIntegrationsModal(AppIntegrationType type) const
{
    const auto slot = IntegrationSlot(type);
    return slot ? integrationsModals_[*slot].data() : nullptr;
}

// Stores the modal first and closes the previous one after, so a handler of that close already
// finds the new modal in the slot. Setting the same modal again closes nothing, and setting null
// closes the one that was there.
void LiveRoom::SetIntegrationsModal(AppIntegrationsModal* modal, AppIntegrationType type)
{
    const auto slot = IntegrationSlot(type);
    if (!slot)
        return;
    QPointer<AppIntegrationsModal> previous = std::exchange(integrationsModals_[*slot], modal);
    if (previous && previous != modal)
        previous->close();
}

void LiveRoom::CloseIntegrationsModals()
{
    // Each slot is emptied before its modal closes, so a handler that asks GetIntegrationsModal
    // during the close gets null. Slots that are empty, or whose modal was already destroyed, are
    // passed over.
    for (auto& modal : integrationsModals_)
        if (QPointer<AppIntegrationsModal> open = std::exchange(modal, nullptr))
            open->close();
}
