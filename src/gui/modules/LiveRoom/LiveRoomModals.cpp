// The live room's modals: the device settings (the lobby's and the in-room modal's) and the own
// devices' state, the recording start, the stream keys, the set-top device dialogs and the media-file
// modal. GUI thread, but for GetPreviewTarget, which the capture's thread calls for each frame.
#include "modules/LiveRoom/LiveRoom.h"

#include <mutex>
#include <optional>
#include <utility>

#include "QmlItems.h"
#include "log/Logger.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsModalController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/Recordings/StartRecordingModalController.h"
#include "modules/StreamModals/AppleTV/AppleTVRequestModalController.h"
#include "modules/StreamModals/KLT/KLTModalController.h"

#include "modules/ToastNotifications/ToastNotification.h"
#include "modules/StreamModals/File/FileStreamModalController.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "modules/Room/RoomAccess.h"

#include "backend/RecordingManagerInterface.h"
#include "MainWindowServices.h"
#include "modules/Room/DeleteOnOwnThread.h"

// Replaces the room's device settings with new ones in the asked layout. The new object is built
// before the lock is taken, so the capture thread, which reads the pointer through
// GetPreviewTarget for each frame, waits no longer than a pointer swap. The room must already be
// held by a shared_ptr, since shared_from_this is used, so this cannot run from the constructor.
void LiveRoom::CreateMainDeviceSettingsController(bool modalLayout,
                                                  const std::optional<Halvoren::AudioPlaybackSettings>& playback)
{
    // Has to be read before the swap, while the old settings are still in place. No settings at
    // all count as not opened.
    const bool wasOpened = deviceSettings_ && deviceSettings_->IsModalLayout();
    // The preview's frame route holds the settings for a frame on the capture thread, and may hold the
    // last reference when they are replaced meanwhile: they are destroyed on the GUI thread all the same.
    std::shared_ptr<MainDeviceSettingsController> settings(
        new MainDeviceSettingsController(std::static_pointer_cast<LiveRoom>(shared_from_this()), modalLayout, playback),
        DeleteOnOwnThread{});
    {
        std::lock_guard lock(deviceSettingsMutex_);
        // After the swap the local pointer holds the replaced settings, so dropping them can wait
        // until the lock is released.
        std::swap(deviceSettings_, settings);
    }
    // The replaced settings end their preview as they go, outside the lock.
    settings.reset();
    // Signals a change of layout, not each replacement: the first settings made with modalLayout
    // false go from false to false and emit nothing, a modal layout after them emits once, and a
    // second modal layout in a row emits nothing.
    if (wasOpened != modalLayout)
        Q_EMIT MainDeviceSettingsOpenedChanged();
}

void LiveRoom::ShowStartRecordingModal()
{
    // The earlier modal goes even when the checks below then keep a new one from opening.
    CloseStartRecordingModal();
    const auto window = mainWindow_.lock();
    if (!window || !liveRoomView_)
        return;
    const auto access = GetRoomAccess();
    // Access that is not known yet takes the legacy modal, the same reading IsRecordingStatusShown
    // has of a null access.
    startRecordingModal_ = access && access->IsRoomRecordingV2Enabled()
                               ? StartRecordingModalController::CreateV2(window, liveRoomView_)
                               : StartRecordingModalController::CreateLegacy(window, liveRoomView_);
}

void LiveRoom::CloseStartRecordingModal()
{
    // The member is emptied before the item is dropped, so a call that comes back here while the
    // item goes finds nothing to close.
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

// Without a recording manager the request is dropped with a warning in the log; the caller is not
// told.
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
    // One pointer holds both kinds of Apple TV modal, so the close is forced: an open Request
    // modal has to go as well before an Attach modal takes its place.
    CloseAppleTVModal(AppleTVModal::Attach, true);
    if (mainWindow_.expired() || !liveRoomView_)
        return;
    auto* modal = AppleTVAttachModalController::Create(mainWindow_, liveRoomView_, GetRoomID(),
                                                       AppleTVAttachPresentationType::Room);
    if (!modal)
        return;
    // The modal's own request closes without force, so it counts only while the modal shown is of
    // the kind it names.
    connect(modal, &AppleTVAttachModalController::CloseAppleTVModal, this,
            [this](AppleTVModal kind) { CloseAppleTVModal(kind, false); });
    appleTVModal_ = modal;
    appleTVModalKind_ = AppleTVModal::Attach;
}

// Works as ShowAppleTVAttachModal does, with the device's code and name handed to the modal; an
// open Attach modal is replaced too.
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

// With force the open modal goes whatever its kind. Without it the kind must match: if a Request
// modal has replaced an Attach one, a late close naming Attach finds appleTVModalKind_ at Request
// and leaves the new modal alone.
void LiveRoom::CloseAppleTVModal(AppleTVModal kind, bool force)
{
    if (!appleTVModal_ || (!force && kind != appleTVModalKind_))
        return;
    GUI::DropItem(std::exchange(appleTVModal_, nullptr));
}

// Needs the window but not the live room view, because the answer is shown as a toast and not as
// an item in the view.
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
    // The modal's parent is the window's root rather than the live room view, so this does not
    // depend on that view being there. With the window gone, both window and parent are passed as
    // null.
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
    // Falls back to the window's root while there is no live room view, where the recording and
    // KLT modals would not open at all. Of the stream type, the modal learns just whether it is a
    // URL.
    QQuickItem* parent = liveRoomView_ ? static_cast<QQuickItem*>(liveRoomView_.data()) : window->GetRoot();
    fileStreamModal_ = FileStreamModalController::Create(window, parent, type == Halvoren::StreamType::URL,
                                                         displayFileName, location, displayName);
}

void LiveRoom::CloseFileStreamModal()
{
    // The pointer is copied out and the member cleared before the close, so code run by the close
    // already sees the room without a file modal.
    FileStreamModalController* modal = fileStreamModal_;
    fileStreamModal_.clear();
    StreamModals::CloseModal(modal);
}

FileStreamModalController* LiveRoom::GetFileStreamModal() const { return fileStreamModal_; }

// Returns a reference of the caller's own, taken under the lock, so the settings stay alive for
// the frame in hand even if the GUI thread replaces them meanwhile.
std::shared_ptr<MainDeviceSettingsController> LiveRoom::GetPreviewTarget() const
{
    std::lock_guard lock(deviceSettingsMutex_);
    return deviceSettings_;
}

// Made on the first call and the same object afterwards. If the local stream's ID is already
// known, the stream is handed over at once; with an empty ID the controller starts without one
// from here.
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
