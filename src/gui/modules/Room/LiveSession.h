#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QSize>

#include "audio/AudioPlaybackDeviceManager.h"
#include "modules/Room/StreamRoom.h"
#include "modules/Room/ThumbnailsLayout.h"

namespace Halvoren {
enum class DAMIntegrationType : int32_t;
struct RecordingSettingsEntity;
class ScreenCapturePreview;
} // namespace Halvoren
enum class AppIntegrationType : std::int32_t;
class AppIntegrationsModal;
class LobbyController;
class MainDeviceSettingsController;
class MainDeviceStateController;
class SourcePreview;

// Which set-top device dialog a close concerns: attaching a device by its code, or a device's request
// to join.
enum class AppleTVModal : int { Attach = 0, Request = 1 };

// What the live room offers the panels, modals and windows it shows: its dialogs over the room's screen,
// the source previews, the thumbnails' places, the integration windows and the own captures. The live
// room (modules/LiveRoom) implements it; its parts hold the session weakly and lock it for each use.
// GUI thread only, unless a member says otherwise.
class LiveSession : public StreamRoom {
    Q_OBJECT
public:
    // Whether this client streams a source of that type into the room: an outgoing stream of it, or for
    // the asset library, an asset stream of that integration this user started.
    static bool IsStreamTypeBeingCaptured(StreamRoom& room, Halvoren::StreamType type,
                                          Halvoren::DAMIntegrationType integration);
    virtual bool IsStreamTypeBeingCaptured(Halvoren::StreamType type, Halvoren::DAMIntegrationType integration) = 0;
    // One own stream per type, unless the room allows parallel streams.
    virtual bool IsStreamStartAllowed(Halvoren::StreamType type) = 0;
    virtual void StopCapturesOfType(Halvoren::StreamType type) = 0;

    // The support chat for this room.
    virtual void ShowSupportModal() = 0;
    // A notice in the room's window; none without it.
    virtual void ShowErrorToast(const QString& message) = 0;
    virtual LobbyController* GetLobbyView() const = 0;
    virtual void DeleteLobbyView() = 0;

    // The device settings of the lobby or of the in-room modal (modalLayout), one at a time: a new one
    // replaces the last.
    virtual void CreateMainDeviceSettingsController(bool modalLayout,
                                                    const std::optional<Halvoren::AudioPlaybackSettings>& playback = {}) = 0;
    // The device settings of the lobby or of the in-room modal; empty before the lobby.
    virtual std::shared_ptr<MainDeviceSettingsController> GetMainDeviceSettingsController() const = 0;
    virtual void ShowDeviceSettingsModal() = 0;
    virtual void CloseDeviceSettingsModal() = 0;
    // The user's own devices as the tool bar and the stream windows show them.
    virtual std::shared_ptr<MainDeviceStateController> GetMainDeviceStateController() = 0;

    // The room's dialogs over its screen, one of each kind: a new one replaces the open one.
    virtual void ShowStartRecordingModal() = 0;
    virtual void CloseStartRecordingModal() = 0;
    // Hands the choice to the room's recording manager; nothing in a room that does not record.
    virtual void StartRecordingRequest(const Halvoren::RecordingSettingsEntity& settings) = 0;
    virtual void StopRecordingRequest() = 0;
    virtual void ShowKLTModal() = 0;
    virtual void CloseKLTModal() = 0;
    virtual void ShowAppleTVAttachModal() = 0;
    virtual void CloseAppleTVModal(AppleTVModal kind, bool force) = 0;
    virtual void ShowFileStreamModal(Halvoren::StreamType type, bool displayFileName, const std::string& location,
                                     const std::string& displayName) = 0;
    virtual void CloseFileStreamModal() = 0;
    virtual void ShowRoomAccessPopup() = 0;
    virtual void ShowRoomSettingsPopup() = 0;

    // The stream-source modals, one of each kind; each closes through its own closing operation.
    enum class SourceModal { DeckLink, DeckLinkOutput, NDI, DeviceStream, FileStream, KLT, OVL, StartRecording, Screenshare, Count };
    virtual void ShowDeckLinkModal() = 0;
    virtual void ShowDeckLinkOutputModal(const std::string& streamId) = 0;
    virtual void ShowNDIModal() = 0;
    virtual void ShowDeviceStreamModal(int specialization) = 0;
    virtual void ShowOVLModal(int specialization) = 0;
    virtual void ShowScreenshareModal() = 0;
    virtual void CloseSourceModal(SourceModal kind) = 0;
    void CloseScreenshareModal() { CloseSourceModal(SourceModal::Screenshare); }
    void CloseDeckLinkModal() { CloseSourceModal(SourceModal::DeckLink); }
    void CloseDeckLinkOutputModal() { CloseSourceModal(SourceModal::DeckLinkOutput); }

    // The integration window over each editing application, one per application; null when gone.
    virtual AppIntegrationsModal* GetIntegrationsModal(AppIntegrationType type) const = 0;
    virtual void SetIntegrationsModal(AppIntegrationsModal* modal, AppIntegrationType type) = 0;

    // Source previews of the source modals. A handle stays valid until its own delete; -1 for a null
    // preview.
    virtual int AddSourcePreview(SourcePreview* preview) = 0;
    virtual void DeleteSourcePreview(int handle) = 0;
    // Whether a source modal previews this video card now.
    virtual bool HasSourcePreviewForDevice(int deviceId) = 0;
    // The screen-share modal's thumbnails of screens and windows, while it is open. Any thread.
    virtual std::shared_ptr<Halvoren::ScreenCapturePreview> GetScreenCapturePreview() const = 0;
    // Closed before the stream goes; runs on the room's thread.
    virtual void CloseScreenshareOverlay(const std::string& streamId) = 0;

    // A stream's play bar going full screen: in a grid the stream takes the stage first.
    virtual void SetFullScreenPlaybackMode(const std::string& streamId, bool fullScreen) = 0;

    // Whether the pointer is over any tile: every tile shows its chrome while it is.
    bool IsMouseOverStreams() const { return mouseOverStreams_; }
    void SetMouseOverStreams(bool over)
    {
        if (mouseOverStreams_ != over) {
            mouseOverStreams_ = over;
            Q_EMIT MouseOverStreamsChanged();
        }
    }

    // The thumbnails in a window of their own in that layout; the stage's strip comes back on attach.
    virtual void ShowDetachedThumbnailsView(ThumbnailsLayout layout, QSize attachedSize) = 0;
    virtual void ShowDetachedThumbnailsView(ThumbnailsLayout layout) = 0;
    virtual void AttachThumbnailsView() = 0;
    virtual void QuitDetachedThumbnailsView() = 0;
    virtual void SetThumbnailsHidden(bool hidden, bool closed) = 0;
    virtual void ToggleParticipantList() = 0;
    virtual void ToggleParticipantList(bool open) = 0;

Q_SIGNALS:
    void MouseOverStreamsChanged();
    // The device settings were opened or closed as a modal (or replaced).
    void MainDeviceSettingsOpenedChanged();
    void RecordingStatusChanged();

private:
    bool mouseOverStreams_ = false;
};
