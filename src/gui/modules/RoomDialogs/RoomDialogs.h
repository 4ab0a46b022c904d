#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QPointer>
#include <QQuickItem>

#include "modules/Room/LiveSession.h"
#include "modules/StreamModals/RoomModalHost.h"

enum class AppIntegrationType : std::int32_t;
namespace Halvoren {
struct RecordingSettingsEntity;
} // namespace Halvoren
class AppIntegrationsModal;
class FileStreamModalController;
class KLTModalController;
class MainDeviceSettingsModalController;
class MainWindowServices;
class RoomStreamList;
class StreamOwnership;
class StartRecordingModalController;

// The room's dialogs, one owner for all: the source modals and the room's modals over the live room's
// screen, the room access and settings popups, the support chat, the device settings (the lobby's and
// the in-room modal's) with the own devices' state, and the integration windows over the editing
// applications. The live room makes it and hands it to its tool bar, top menu and lobby; each modal it
// opens gets it as its host and closes through it. One of each kind: a new one replaces the open one.
// Nothing opens without the main window; the modals over the room's screen need the screen too. GUI
// thread only, but for GetPreviewTarget.
class RoomDialogs final : public RoomModalHost,
                          public RoomDialogRequests,
                          public std::enable_shared_from_this<RoomDialogs> {
    Q_OBJECT
public:
    // Deleted on the GUI thread, wherever the last reference goes.
    static std::shared_ptr<RoomDialogs> Create();
    ~RoomDialogs() override;

    // Whether this client streams a source of that type into the room: an outgoing stream of it, or for
    // the asset library, an asset stream of that integration this user started.
    static bool IsStreamTypeBeingCaptured(RoomStreamList& streams, StreamOwnership& ownership, Halvoren::StreamType type,
                                          Halvoren::DAMIntegrationType integration);

    // The session the dialogs are of, the window they show in and the live room's screen they open over
    // (null while none is shown).
    void SetSession(const std::weak_ptr<LiveSession>& session) { session_ = session; }
    void SetWindow(const std::weak_ptr<MainWindowServices>& window) { window_ = window; }
    void SetView(QQuickItem* view) { view_ = view; }

    // RoomModalHost
    std::shared_ptr<RoomInformation> GetInformation() const override;
    std::shared_ptr<RoomStreamList> GetStreamList() const override;
    std::shared_ptr<RoomOwnMedia> GetOwnMedia() const override;
    bool IsStreamTypeBeingCaptured(Halvoren::StreamType type, Halvoren::DAMIntegrationType integration) override;
    bool IsStreamStartAllowed(Halvoren::StreamType type) override;
    void ShowErrorToast(const QString& message) override;
    int AddSourcePreview(SourcePreview* preview) override;
    void DeleteSourcePreview(int handle) override;
    bool HasSourcePreviewForDevice(int deviceId) override;
    std::shared_ptr<Halvoren::ScreenCapturePreview> GetScreenCapturePreview() const override;
    void CreateMainDeviceSettingsController(bool modalLayout,
                                            const std::optional<Halvoren::AudioPlaybackSettings>& playback = {});
    std::shared_ptr<MainDeviceSettingsController> GetMainDeviceSettingsController() const override;
    void StartRecordingRequest(const Halvoren::RecordingSettingsEntity& settings);

    // Every stream of that type this client sends.
    void StopCapturesOfType(Halvoren::StreamType type);
    // Through the room's recorder; nothing without one.
    void StopRecordingRequest();
    void ShowSupportModal();

    // The device-settings modal over the room: a second request replaces the open one.
    void ShowDeviceSettingsModal();
    void CloseDeviceSettingsModal();
    // The user's own devices as the tool bar and the stream windows show them, made on first use.
    std::shared_ptr<MainDeviceStateController> GetMainDeviceStateController() override;
    // The same, null when not made yet.
    std::shared_ptr<MainDeviceStateController> FindMainDeviceStateController() const { return deviceState_; }
    // Any thread: the settings now shown, whose preview the next capture's frames are for.
    std::shared_ptr<MainDeviceSettingsController> GetPreviewTarget() const;
    // The settings end their preview, and are let go of (returned, to go when the caller is done).
    void TerminateDeviceSettings();
    std::shared_ptr<MainDeviceSettingsController> TakeDeviceSettings();

    void ShowStartRecordingModal();
    void CloseStartRecordingModal();
    StartRecordingModalController* GetStartRecordingModal() const;
    void ShowKLTModal();
    void CloseKLTModal();
    KLTModalController* GetKLTModal() const;
    // The set-top device dialogs share one place: attaching one by its code, and a device's request
    // to join. A dialog's own close names its kind; a forced close takes whichever is open.
    void ShowAppleTVAttachModal();
    void ShowAppleTVApproveModal(const std::string& deviceCodeId, const std::string& deviceName);
    void CloseAppleTVModal(AppleTVModal kind, bool force);
    // The admin's answer to the user's own device.
    void ShowAppleTVStatusModal(const std::string& deviceName, bool approved);
    QQuickItem* GetAppleTVModal() const { return appleTVModal_.data(); }
    // The media-file (File) or URL (URL) modal over the room.
    void ShowFileStreamModal(Halvoren::StreamType type, bool displayFileName, const std::string& location,
                             const std::string& displayName);
    void CloseFileStreamModal();
    FileStreamModalController* GetFileStreamModal() const;

    // One popup each: a second request while it is open does nothing.
    void ShowRoomAccessPopup();
    void CloseRoomAccessPopup();
    void ShowRoomSettingsPopup();
    void CloseRoomSettingsPopup();
    QQuickItem* GetRoomAccessPopup() const { return roomAccessPopup_; }
    QQuickItem* GetRoomSettingsPopup() const { return roomSettingsPopup_; }

    // The stream-source modals: opening one closes the one of its kind that is open, the stream-keys
    // modal too (an earlier one would stay on screen for good). The screen-share modal asks the session
    // for an empty capture preview for its thumbnails (ScreenCapturePreviewWanted), dropped again by its
    // close, also when no modal is open.
    void ShowDeckLinkModal();
    void ShowDeckLinkOutputModal(const std::string& streamId);
    void ShowNDIModal();
    void ShowDeviceStreamModal(int specialization);
    void ShowOVLModal(int specialization);
    void ShowScreenshareModal();
    void CloseSourceModal(SourceModal kind);
    void CloseScreenshareModal() { CloseSourceModal(SourceModal::Screenshare); }
    void CloseDeckLinkModal() { CloseSourceModal(SourceModal::DeckLink); }
    void CloseDeckLinkOutputModal() { CloseSourceModal(SourceModal::DeckLinkOutput); }
    QQuickItem* GetSourceModal(SourceModal kind) const;

    // The integration window over each editing application, one per application: a new one closes
    // the one it replaces (nothing else could close it any more). Null when gone; other types are
    // ignored.
    AppIntegrationsModal* GetIntegrationsModal(AppIntegrationType type) const;
    void SetIntegrationsModal(AppIntegrationsModal* modal, AppIntegrationType type);
    void CloseIntegrationsModals();

Q_SIGNALS:
    // The screen-share modal opens (true) or closes (false): its thumbnails' preview is wanted or not.
    void ScreenCapturePreviewWanted(bool wanted);

private:
    RoomDialogs();
    std::shared_ptr<LiveSession> Session() const { return session_.lock(); }
    // The room's parts through the session; none once it is gone.
    RoomParts Parts() const;
    // The live room's screen, else the window's root.
    QQuickItem* ViewOrRoot(const std::shared_ptr<MainWindowServices>& window) const;

    std::weak_ptr<LiveSession> session_;
    std::weak_ptr<MainWindowServices> window_;
    QPointer<QQuickItem> view_;
    // Written on the GUI thread only; the preview's frames read it on the capture's thread.
    mutable std::mutex deviceSettingsMutex_;
    std::shared_ptr<MainDeviceSettingsController> deviceSettings_;
    QPointer<MainDeviceSettingsModalController> deviceSettingsModal_;
    std::shared_ptr<MainDeviceStateController> deviceState_;
    QPointer<FileStreamModalController> fileStreamModal_;
    QPointer<StartRecordingModalController> startRecordingModal_;
    QPointer<KLTModalController> kltModal_;
    QPointer<QQuickItem> appleTVModal_;
    AppleTVModal appleTVModalKind_ = AppleTVModal::Attach;
    QPointer<QQuickItem> roomAccessPopup_;
    QPointer<QQuickItem> roomSettingsPopup_;
    std::array<QPointer<QQuickItem>, static_cast<size_t>(SourceModal::Count)> sourceModals_;
    std::array<QPointer<AppIntegrationsModal>, 2> integrationsModals_;
};
