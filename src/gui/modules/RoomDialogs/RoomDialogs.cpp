/*
 * Opens and closes the dialogs of a room and passes their requests on to the session. The modals
 * reach it through RoomModalHost, whose signals the constructor ties to the methods here. The
 * dialogs are held in guarded pointers; most Show methods close the earlier dialog before opening
 * a new one, while the two settings popups keep the one that is open. The session, the window and
 * the view may each be gone, so methods look them up again on every call. The device settings are
 * also read by the capture thread, which is why they alone have a mutex.
 */
#include "modules/RoomDialogs/RoomDialogs.h"

#include <utility>

#include "MainWindowServices.h"
#include "QmlItems.h"
#include "backend/DAMIntegrationType.h"
#include "backend/RecordingManagerInterface.h"
#include "log/Logger.h"
#include "modules/Recordings/StartRecordingModalController.h"
#include "modules/Room/DeleteOnOwnThread.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/LiveSession.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomParts.h"
#include "modules/Room/RoomServices.h"
#include "modules/Room/RoomSession.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamOwnership.h"
#include "modules/RoomAccessSettings/RoomAccessSettingsController.h"
#include "modules/RoomSettings/RoomSettingsController.h"
#include "modules/StreamModals/AppleTV/AppleTVAttachModalController.h"
#include "modules/StreamModals/AppleTV/AppleTVRequestModalController.h"
#include "modules/StreamModals/DeckLink/DeckLinkModalController.h"
#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputModalController.h"
#include "modules/StreamModals/Device/DeviceStreamModalController.h"
#include "modules/StreamModals/File/FileStreamModalController.h"
#include "modules/StreamModals/KLT/KLTModalController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsModalController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "modules/StreamModals/NDI/NDIModalController.h"
#include "modules/StreamModals/OVL/OVLModalController.h"
#include "modules/StreamModals/Screenshare/ScreenshareModalController.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "room/VideoRoom.h"
#include "windows/AppIntegrationsModal/AppIntegrationsModal.h"

namespace {

constexpr const char* kCategory = "LiveRoom";

// The closing steps of a dialog: hidden, out of the tree, deleted once its own handlers returned.
template <typename Item>
void Drop(QPointer<Item>& item)
{
    // The member is emptied before the item goes, so if the item's closing asks for another close,
    // there is nothing left to drop twice.
    GUI::DropItem(std::exchange(item, nullptr));
}

// Maps a type to its index in integrationsModals_: DavinciResolve is 0, AutodeskFlame is 1. Any
// other value gives nullopt, which callers must check before indexing; a new type needs a case
// here and room in the array.
std::optional<size_t> IntegrationSlot(AppIntegrationType type)
{
    switch (type) {
    case AppIntegrationType::DavinciResolve: return 0;
    case AppIntegrationType::AutodeskFlame: return 1;
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<RoomDialogs> RoomDialogs::Create()
{
    // A custom deleter rules out make_shared. The object has to be owned by a shared_ptr, because
    // the Show methods hand out shared_from_this() as the modals' host.
    return std::shared_ptr<RoomDialogs>(new RoomDialogs(), DeleteOnOwnThread{});
}

// A modal knows the host interface and not this class. Sender and receiver are the same object, so
// the connections need no clean-up of their own.
RoomDialogs::RoomDialogs()
{
    // What the modals ask is done at once, as they ask.
    connect(this, &RoomModalHost::DeviceSettingsAsked, this, &RoomDialogs::CreateMainDeviceSettingsController);
    connect(this, &RoomModalHost::DeviceSettingsModalAsked, this, &RoomDialogs::ShowDeviceSettingsModal);
    connect(this, &RoomModalHost::NDIModalAsked, this, &RoomDialogs::ShowNDIModal);
    connect(this, &RoomModalHost::CloseAsked, this, &RoomDialogs::CloseSourceModal);
    connect(this, &RoomModalHost::DeviceSettingsCloseAsked, this, &RoomDialogs::CloseDeviceSettingsModal);
    connect(this, &RoomModalHost::KLTCloseAsked, this, &RoomDialogs::CloseKLTModal);
    connect(this, &RoomModalHost::FileStreamCloseAsked, this, &RoomDialogs::CloseFileStreamModal);
}

RoomDialogs::~RoomDialogs() = default;

// Tells whether the user already sends a stream of this type. For types other than DAM an outgoing
// stream is enough and integration is ignored. A DAM stream counts when it belongs to the given
// integration and to this user, whatever its direction.
bool RoomDialogs::IsStreamTypeBeingCaptured(RoomStreamList& streams, StreamOwnership& ownership,
                                            Halvoren::StreamType type, Halvoren::DAMIntegrationType integration)
{
    for (const auto& item : streams.GetStreams()) {
        // Empty entries in the list are skipped.
        if (!item || item->GetStreamType() != type)
            continue;
        if (type != Halvoren::StreamType::DAM) {
            if (item->GetStreamDirection() == Halvoren::StreamDirection::Outgoing)
                return true;
            // A stream of the same type that is not outgoing does not count; the search goes on.
            continue;
        }
        // Two different identifiers are in use here: the integration is looked up by the stream's
        // key, the owner by its id.
        if (ownership.HasDAMStream(item->GetKey(), integration) && ownership.IsStreamOwnedByUser(item->GetID()))
            return true;
    }
    return false;
}

// Takes the session's parts as one copy, or an empty RoomParts when the session is gone. A method
// needing several parts should keep one copy in a local, so that they come from the same session
// and stay alive while used.
RoomParts RoomDialogs::Parts() const
{
    const auto session = Session();
    return session ? session->GetRoomParts() : RoomParts();
}

std::shared_ptr<RoomInformation> RoomDialogs::GetInformation() const
{
    return Parts().information;
}

std::shared_ptr<RoomStreamList> RoomDialogs::GetStreamList() const
{
    return Parts().streams;
}

std::shared_ptr<RoomOwnMedia> RoomDialogs::GetOwnMedia() const
{
    return Parts().ownMedia;
}

QQuickItem* RoomDialogs::ViewOrRoot(const std::shared_ptr<MainWindowServices>& window) const
{
    // The window is not checked here, so callers must pass one that is not null. The root stands
    // in for the view, which lets a modal open while there is no view.
    return view_ ? view_.data() : window->GetRoot();
}

bool RoomDialogs::IsStreamTypeBeingCaptured(Halvoren::StreamType type, Halvoren::DAMIntegrationType integration)
{
    const RoomParts parts = Parts();
    // The check of parts must stay in front: without a session the pointers behind it are empty.
    // The answer is then false, nothing being captured.
    return parts && IsStreamTypeBeingCaptured(*parts.streams, *parts.ownership, type, integration);
}

// A first stream of a type may always start; a second needs the room's parallel streams. Example:
// with one outgoing stream of the type and no room access known, the result is false. Without a
// session nothing counts as captured, so the result is true.
bool RoomDialogs::IsStreamStartAllowed(Halvoren::StreamType type)
{
    // The integration has a meaning for DAM alone; for the other types Box is just a value to fill
    // the parameter.
    if (!IsStreamTypeBeingCaptured(type, Halvoren::DAMIntegrationType::Box))
        return true;
    const auto room = GetInformation();
    const auto access = room ? room->GetRoomAccess() : nullptr;
    return access && access->IsParallelStreamsEnabled();
}

void RoomDialogs::StopCapturesOfType(Halvoren::StreamType type)
{
    const auto room = GetStreamList();
    if (!room)
        return;
    for (const auto& item : room->GetStreams()) {
        // The direction matters: streams of the same type coming from other participants are left
        // running.
        if (item->GetStreamType() == type && item->GetStreamDirection() == Halvoren::StreamDirection::Outgoing) {
            LOG(Halvoren::Logger::Info, kCategory, "Stopping the own stream %s", item->GetKey().c_str());
            Halvoren::VideoRoom::Instance()->StopOutgoingStream(item->GetKey());
        }
    }
}

void RoomDialogs::ShowErrorToast(const QString& message)
{
    // Without a session the message is dropped.
    if (const auto room = Session())
        room->ShowErrorToast(message);
}

int RoomDialogs::AddSourcePreview(SourcePreview* preview)
{
    const auto room = Session();
    // The handle is what DeleteSourcePreview takes later; -1 means there was no session and
    // nothing was added.
    return room ? room->AddSourcePreview(preview) : -1;
}

void RoomDialogs::DeleteSourcePreview(int handle)
{
    if (const auto room = Session())
        room->DeleteSourcePreview(handle);
}

bool RoomDialogs::HasSourcePreviewForDevice(int deviceId)
{
    const auto room = Session();
    return room && room->HasSourcePreviewForDevice(deviceId);
}

std::shared_ptr<Halvoren::ScreenCapturePreview> RoomDialogs::GetScreenCapturePreview() const
{
    const auto room = Session();
    return room ? room->GetScreenCapturePreview() : nullptr;
}

void RoomDialogs::StartRecordingRequest(const Halvoren::RecordingSettingsEntity& settings)
{
    const RoomParts parts = Parts();
    // The conditional keeps services from being read when the session is gone. A missing session
    // and a room without a recording manager both end in the warning.
    if (const auto recording = parts ? parts.services->GetRecordingManager() : nullptr)
        recording->StartRequest(settings);
    else
        LOG(Halvoren::Logger::Warning, kCategory, "Not recording: the room records nothing");
}

void RoomDialogs::StopRecordingRequest()
{
    const RoomParts parts = Parts();
    // Unlike starting, stopping with nothing to stop is no event worth a log line.
    if (const auto recording = parts ? parts.services->GetRecordingManager() : nullptr)
        recording->StopRequest();
}

void RoomDialogs::ShowSupportModal()
{
    const auto room = GetInformation();
    // Both are needed: the window shows the chat, the room gives the name and hash that identify
    // it there.
    if (const auto window = window_.lock(); window && room)
        window->GetScreenRequests().ShowSupportChat(room->GetRoomName(), room->GetRoomHash());
}

// Device settings.

void RoomDialogs::CreateMainDeviceSettingsController(bool modalLayout,
                                                     const std::optional<Halvoren::AudioPlaybackSettings>& playback)
{
    // Settings outside the modal layout do not count as opened. This has to be read before the
    // swap, which replaces the settings it looks at.
    const bool wasOpened = deviceSettings_ && deviceSettings_->IsModalLayout();
    // The preview's frame route holds the settings for a frame on the capture thread, and may hold the
    // last reference when they are replaced meanwhile: they are destroyed on the GUI thread all the same.
    std::shared_ptr<MainDeviceSettingsController> settings(
        new MainDeviceSettingsController(std::static_pointer_cast<RoomModalHost>(shared_from_this()), modalLayout,
                                         playback),
        DeleteOnOwnThread{});
    {
        // Guards the pointer against GetPreviewTarget on the capture thread. After the swap the
        // local holds the old settings, and the short scope frees the mutex before they are
        // released.
        std::lock_guard lock(deviceSettingsMutex_);
        std::swap(deviceSettings_, settings);
    }
    // The replaced settings end their preview as they go, outside the lock.
    settings.reset();
    // Signals a change of the opened state, not each replacement. Example: from no settings to
    // modal is false to true and emits; from one modal layout to another emits nothing.
    if (wasOpened != modalLayout)
        Q_EMIT MainDeviceSettingsOpenedChanged();
}

// Reads the pointer without the lock, so it belongs to the thread that also replaces it. Any other
// thread has to use GetPreviewTarget.
std::shared_ptr<MainDeviceSettingsController> RoomDialogs::GetMainDeviceSettingsController() const
{
    return deviceSettings_;
}

// The copy made under the lock keeps the settings alive for the caller, even if they are replaced
// right afterwards.
std::shared_ptr<MainDeviceSettingsController> RoomDialogs::GetPreviewTarget() const
{
    std::lock_guard lock(deviceSettingsMutex_);
    return deviceSettings_;
}

// Ends the settings' work but keeps the object, so the getters still return it.
void RoomDialogs::TerminateDeviceSettings()
{
    if (deviceSettings_)
        deviceSettings_->terminate();
}

// Hands the ownership to the caller and leaves the member null, so a frame arriving later finds no
// target. As the pointer is moved out under the lock, the caller can release the settings without
// holding it.
std::shared_ptr<MainDeviceSettingsController> RoomDialogs::TakeDeviceSettings()
{
    std::lock_guard lock(deviceSettingsMutex_);
    return std::move(deviceSettings_);
}

void RoomDialogs::ShowDeviceSettingsModal()
{
    // An earlier modal goes first: the member holds one, and overwriting it would leave the old
    // one on screen with nothing here to close it.
    CloseDeviceSettingsModal();
    const auto window = window_.lock();
    deviceSettingsModal_ = MainDeviceSettingsModalController::OpenModal(
        window, std::static_pointer_cast<RoomModalHost>(shared_from_this()), window ? window->GetRoot() : nullptr);
}

void RoomDialogs::CloseDeviceSettingsModal()
{
    Drop(deviceSettingsModal_);
}

// Made at the first call and shared from then on. The host is set before the stream. The
// participant's stream is looked up in this first call alone: with an empty stream id the
// controller starts without one, and later calls return it as it is.
std::shared_ptr<MainDeviceStateController> RoomDialogs::GetMainDeviceStateController()
{
    if (!deviceState_) {
        deviceState_ = std::make_shared<MainDeviceStateController>();
        deviceState_->SetHost(std::static_pointer_cast<RoomModalHost>(shared_from_this()));
        const RoomParts parts = Parts();
        if (parts && !parts.information->GetLocalParticipantStreamID().empty())
            deviceState_->SetStream(parts.streams->GetStream(parts.information->GetLocalParticipantStreamID()));
    }
    return deviceState_;
}

// The room's modals.

void RoomDialogs::ShowStartRecordingModal()
{
    // Closing comes before the checks, so an earlier modal goes even when a new one cannot be
    // opened.
    CloseStartRecordingModal();
    const auto window = window_.lock();
    const auto room = GetInformation();
    if (!window || !view_ || !room)
        return;
    const auto access = room->GetRoomAccess();
    // Without known room access the legacy modal is used, as if the newer recording were switched
    // off.
    startRecordingModal_ = access && access->IsRoomRecordingV2Enabled()
                               ? StartRecordingModalController::CreateV2(window, view_)
                               : StartRecordingModalController::CreateLegacy(window, view_);
    if (startRecordingModal_) {
        // The recording modal is given no host, unlike most others here, so its two requests are
        // connected by hand.
        connect(startRecordingModal_, &StartRecordingModalController::StartRequested, this,
                &RoomDialogs::StartRecordingRequest);
        connect(startRecordingModal_, &StartRecordingModalController::CloseRequested, this,
                &RoomDialogs::CloseStartRecordingModal);
    }
}

void RoomDialogs::CloseStartRecordingModal()
{
    Drop(startRecordingModal_);
}

StartRecordingModalController* RoomDialogs::GetStartRecordingModal() const
{
    return startRecordingModal_.data();
}

void RoomDialogs::ShowKLTModal()
{
    // One at a time, as every modal of the room: an earlier one left open would be out of the room's
    // reach, on screen until the view goes.
    CloseKLTModal();
    const auto window = window_.lock();
    if (!window || !view_)
        return;
    kltModal_ = KLTModalController::Create(window, std::static_pointer_cast<RoomModalHost>(shared_from_this()), view_);
}

// Also runs on the modal's own request through KLTCloseAsked, while the modal is still emitting;
// Drop therefore puts off the deletion.
void RoomDialogs::CloseKLTModal()
{
    Drop(kltModal_);
}

KLTModalController* RoomDialogs::GetKLTModal() const
{
    return kltModal_.data();
}

void RoomDialogs::ShowAppleTVAttachModal()
{
    // Forced, because the attach and request modals share one member: whichever kind is open has
    // to make way.
    CloseAppleTVModal(AppleTVModal::Attach, true);
    const auto room = GetInformation();
    if (window_.expired() || !view_ || !room)
        return;
    auto* modal = AppleTVAttachModalController::Create(window_, view_, room->GetRoomID(),
                                                       AppleTVAttachPresentationType::Room);
    if (!modal)
        return;
    // Not forced: a modal may close its own kind. If it has been replaced by the other kind
    // meanwhile, its late signal does nothing.
    connect(modal, &AppleTVAttachModalController::CloseAppleTVModal, this,
            [this](AppleTVModal kind) { CloseAppleTVModal(kind, false); });
    // The pointer and its kind belong together and must be set as a pair, or CloseAppleTVModal
    // would compare with the kind of an earlier modal.
    appleTVModal_ = modal;
    appleTVModalKind_ = AppleTVModal::Attach;
}

void RoomDialogs::ShowAppleTVApproveModal(const std::string& deviceCodeId, const std::string& deviceName)
{
    CloseAppleTVModal(AppleTVModal::Request, true);
    if (window_.expired() || !view_)
        return;
    auto* modal = AppleTVRequestModalController::Create(window_, view_, deviceCodeId, deviceName);
    if (!modal)
        return;
    connect(modal, &AppleTVRequestModalController::CloseAppleTVModal, this,
            [this](AppleTVModal kind) { CloseAppleTVModal(kind, false); });
    appleTVModal_ = modal;
    appleTVModalKind_ = AppleTVModal::Request;
}

void RoomDialogs::CloseAppleTVModal(AppleTVModal kind, bool force)
{
    // Example: a Request modal is open. A close for Attach without force returns here, as the
    // kinds differ; with force it goes on and drops the modal.
    if (!appleTVModal_ || (!force && kind != appleTVModalKind_))
        return;
    Drop(appleTVModal_);
}

// The outcome is told by a toast alone. The first argument is not used, and an open Apple TV modal
// stays as it is.
void RoomDialogs::ShowAppleTVStatusModal(const std::string&, bool approved)
{
    const auto window = window_.lock();
    if (!window)
        return;
    if (approved)
        window->ShowToast({Toast::Type::Success, {}, QStringLiteral("Your Apple TV is connected"), false}, false);
    else
        window->ShowToast({Toast::Type::Error, QStringLiteral("Request denied"), QStringLiteral("Please check with your room admin"), false},
                          false);
}

void RoomDialogs::ShowFileStreamModal(Halvoren::StreamType type, bool displayFileName, const std::string& location,
                                      const std::string& displayName)
{
    CloseFileStreamModal();
    const auto window = window_.lock();
    if (!window)
        return;
    // The type is reduced to one question, URL or not; every other type opens the modal in its
    // file form.
    fileStreamModal_ = FileStreamModalController::Create(window, std::static_pointer_cast<RoomModalHost>(shared_from_this()),
                                                         ViewOrRoot(window), type == Halvoren::StreamType::URL,
                                                         displayFileName, location, displayName);
}

void RoomDialogs::CloseFileStreamModal()
{
    // Unlike the others, this modal is closed through StreamModals::CloseModal. The member is
    // cleared first, so GetFileStreamModal already returns null while the closing runs.
    FileStreamModalController* modal = fileStreamModal_;
    fileStreamModal_.clear();
    StreamModals::CloseModal(modal);
}

FileStreamModalController* RoomDialogs::GetFileStreamModal() const
{
    return fileStreamModal_;
}

// The room's popups.

void RoomDialogs::ShowRoomAccessPopup()
{
    // An open popup is kept, not replaced, so asking twice does not throw away what the user has
    // changed in it.
    if (roomAccessPopup_)
        return;
    const auto window = window_.lock();
    const auto room = GetInformation();
    if (!window || !room)
        return;
    roomAccessPopup_ = RoomAccessSettingsController::CreatePopup(window, view_, room->GetRoomHash(), room->GetRoomID(),
                                                                 room->IsRoomPublic());
    if (!roomAccessPopup_)
        return;
    // The popup is an outer item and its controller sits inside, found by objectName. The queued
    // connection lets the controller's signal return before the popup around it is dropped.
    if (auto* controller = roomAccessPopup_->findChild<RoomAccessSettingsController*>(QStringLiteral("roomAccessController")))
        connect(controller, &RoomAccessSettingsController::RoomAccessPopupDeleted, this,
                &RoomDialogs::CloseRoomAccessPopup, Qt::QueuedConnection);
}

void RoomDialogs::CloseRoomAccessPopup()
{
    Drop(roomAccessPopup_);
}

void RoomDialogs::ShowRoomSettingsPopup()
{
    if (roomSettingsPopup_)
        return;
    const auto window = window_.lock();
    // Kept in a local because room below is a reference into it, and the session is needed as a
    // receiver further down.
    const RoomParts parts = Parts();
    const auto& room = parts.information;
    if (!window || !room)
        return;
    roomSettingsPopup_ = RoomSettingsController::CreateEditRoomPopup(window, view_, QString::fromStdString(room->GetRoomID()),
                                                                     QString::fromStdString(room->GetRoomName()),
                                                                     room->IsRoomPublic());
    if (!roomSettingsPopup_)
        return;
    if (auto* controller = roomSettingsPopup_->findChild<RoomSettingsController*>(QStringLiteral("roomSettingsController"))) {
        // Goes to the session directly, not through this object, so a saved change updates the
        // room. Qt ends the connection when either side is destroyed.
        connect(controller, &RoomSettingsController::RoomUpdated, parts.session.get(), &RoomSession::UpdateRoomInformation);
        connect(controller, &RoomSettingsController::RoomSettingsPopupDeleted, this,
                &RoomDialogs::CloseRoomSettingsPopup, Qt::QueuedConnection);
    }
}

void RoomDialogs::CloseRoomSettingsPopup()
{
    Drop(roomSettingsPopup_);
}

// The stream-source modals.

void RoomDialogs::ShowDeckLinkModal()
{
    CloseDeckLinkModal();
    // Without a window nothing opens, but the earlier modal is closed already.
    if (const auto window = window_.lock())
        sourceModals_[static_cast<size_t>(SourceModal::DeckLink)] =
            DeckLinkModalController::Create(window, std::static_pointer_cast<RoomModalHost>(shared_from_this()), view_);
}

void RoomDialogs::ShowDeckLinkOutputModal(const std::string& streamId)
{
    LOG(Halvoren::Logger::Info, kCategory, "Output of %s to a DeckLink card asked for", streamId.c_str());
    CloseDeckLinkOutputModal();
    if (const auto window = window_.lock())
        sourceModals_[static_cast<size_t>(SourceModal::DeckLinkOutput)] = DeckLinkOutputModalController::Create(
            window, std::static_pointer_cast<RoomModalHost>(shared_from_this()), view_, streamId);
}

void RoomDialogs::ShowNDIModal()
{
    CloseSourceModal(SourceModal::NDI);
    if (const auto window = window_.lock())
        sourceModals_[static_cast<size_t>(SourceModal::NDI)] =
            NDIModalController::Create(window, std::static_pointer_cast<RoomModalHost>(shared_from_this()), view_);
}

void RoomDialogs::ShowDeviceStreamModal(int specialization)
{
    LOG(Halvoren::Logger::Info, kCategory, "Device stream asked for (kind %d)", specialization);
    CloseSourceModal(SourceModal::DeviceStream);
    const auto window = window_.lock();
    if (!window)
        return;
    // ViewOrRoot lets this modal open without a view. Any kind other than Elgato is treated as
    // Generic, so an unknown number still opens a usable modal.
    sourceModals_[static_cast<size_t>(SourceModal::DeviceStream)] = DeviceStreamModalController::Create(
        window, std::static_pointer_cast<RoomModalHost>(shared_from_this()), ViewOrRoot(window),
        specialization == DeviceStreamModalController::Elgato ? DeviceStreamModalController::Elgato
                                                               : DeviceStreamModalController::Generic);
}

void RoomDialogs::ShowOVLModal(int specialization)
{
    LOG(Halvoren::Logger::Info, kCategory, "Editor stream asked for (kind %d)", specialization);
    CloseSourceModal(SourceModal::OVL);
    if (const auto window = window_.lock())
        sourceModals_[static_cast<size_t>(SourceModal::OVL)] =
            OVLModalController::Create(window, std::static_pointer_cast<RoomModalHost>(shared_from_this()), view_,
                                       static_cast<OVLSpecialization>(specialization));
}

void RoomDialogs::ShowScreenshareModal()
{
    // A fresh, empty preview for the modal's thumbnails; the close before dropped the last one.
    CloseScreenshareModal();
    // Has to follow the close, which emits the same signal with false; the other way round the new
    // modal would start with its preview withdrawn.
    Q_EMIT ScreenCapturePreviewWanted(true);
    if (const auto window = window_.lock())
        sourceModals_[static_cast<size_t>(SourceModal::Screenshare)] =
            ScreenshareModalController::Create(window, std::static_pointer_cast<RoomModalHost>(shared_from_this()), view_);
}

void RoomDialogs::CloseSourceModal(SourceModal kind)
{
    // Count is the number of kinds, not a kind: as an index it would lie one past the last slot.
    if (kind == SourceModal::Count)
        return;
    // Sent even when no such modal is open, so receivers must accept being told false repeatedly.
    if (kind == SourceModal::Screenshare)
        Q_EMIT ScreenCapturePreviewWanted(false);
    Drop(sourceModals_[static_cast<size_t>(kind)]);
}

QQuickItem* RoomDialogs::GetSourceModal(SourceModal kind) const
{
    return kind == SourceModal::Count ? nullptr : sourceModals_[static_cast<size_t>(kind)].data();
}

// The integration windows.

AppIntegrationsModal* RoomDialogs::GetIntegrationsModal(AppIntegrationType type) const
{
    const auto slot = IntegrationSlot(type);
    return slot ? integrationsModals_[*slot].data() : nullptr;
}

// Puts a window in its type's slot and closes the one it replaces. Passing null closes the open
// window and leaves the slot empty; a type without a slot is ignored.
void RoomDialogs::SetIntegrationsModal(AppIntegrationsModal* modal, AppIntegrationType type)
{
    const auto slot = IntegrationSlot(type);
    if (!slot)
        return;
    // The slot holds the new window before the old one closes, so code run by that closing already
    // sees the new state. Setting the same window again must not close it, hence the comparison.
    QPointer<AppIntegrationsModal> previous = std::exchange(integrationsModals_[*slot], modal);
    if (previous && previous != modal)
        previous->close();
}

void RoomDialogs::CloseIntegrationsModals()
{
    // Each slot is emptied before its window closes, so GetIntegrationsModal no longer returns a
    // window that is going. Slots whose window is already destroyed read as null and are passed
    // over.
    for (auto& modal : integrationsModals_)
        if (QPointer<AppIntegrationsModal> open = std::exchange(modal, nullptr))
            open->close();
}
