#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "audio/AudioPlaybackDeviceManager.h"
#include "capture/StreamIdentifier.h"

namespace Halvoren {
enum class DAMIntegrationType : int32_t;
struct RecordingSettingsEntity;
class ScreenCapturePreview;
} // namespace Halvoren
class MainDeviceSettingsController;
class RoomInformation;
class RoomOwnMedia;
class RoomStreamList;
class SourcePreview;

// Which set-top device dialog a close concerns: attaching a device by its code, or a device's request
// to join.
enum class AppleTVModal : int { Attach = 0, Request = 1 };

// What a modal over the room knows of the one that opened it: the parts of the room's model it works
// on, the stream-start rules, the source previews' registry, the device settings, and its own close. The
// room's dialogs (modules/RoomDialogs) implement it; a modal holds it weakly and locks it for each use.
// GUI thread only, unless a member says otherwise.
class RoomModalHost : public QObject {
    Q_OBJECT
public:
    // The stream-source modals, one of each kind; each closes through CloseSourceModal.
    enum class SourceModal { DeckLink, DeckLinkOutput, NDI, DeviceStream, FileStream, KLT, OVL, StartRecording, Screenshare, Count };

    // The room's parts, each keeping the room alive while held; empty without a room or once it is gone.
    virtual std::shared_ptr<RoomInformation> GetInformation() const = 0;
    virtual std::shared_ptr<RoomStreamList> GetStreamList() const = 0;
    virtual std::shared_ptr<RoomOwnMedia> GetOwnMedia() const = 0;
    // Whether there is a room to work on.
    bool HasRoom() const { return GetInformation() != nullptr; }
    // Whether this client streams a source of that type into the room.
    virtual bool IsStreamTypeBeingCaptured(Halvoren::StreamType type, Halvoren::DAMIntegrationType integration) = 0;
    // One own stream per type, unless the room allows parallel streams.
    virtual bool IsStreamStartAllowed(Halvoren::StreamType type) = 0;
    // A notice in the room's window; none without it.
    virtual void ShowErrorToast(const QString& message) = 0;

    // Source previews of the source modals. A handle stays valid until its own delete; -1 for a null
    // preview or without a room.
    virtual int AddSourcePreview(SourcePreview* preview) = 0;
    virtual void DeleteSourcePreview(int handle) = 0;
    virtual bool HasSourcePreviewForDevice(int deviceId) = 0;
    // The screen-share modal's thumbnails of screens and windows, while it is open.
    virtual std::shared_ptr<Halvoren::ScreenCapturePreview> GetScreenCapturePreview() const = 0;

    // The device settings of the lobby or of the in-room modal (modalLayout), one at a time: a new one
    // replaces the last. Empty before the lobby.
    virtual void CreateMainDeviceSettingsController(bool modalLayout,
                                                    const std::optional<Halvoren::AudioPlaybackSettings>& playback = {}) = 0;
    virtual std::shared_ptr<MainDeviceSettingsController> GetMainDeviceSettingsController() const = 0;
    virtual void ShowDeviceSettingsModal() = 0;
    virtual void ShowNDIModal() = 0;
    // Hands the choice to the room's recording manager; nothing in a room that does not record.
    virtual void StartRecordingRequest(const Halvoren::RecordingSettingsEntity& settings) = 0;

    // The modals' own closes.
    virtual void CloseSourceModal(SourceModal kind) = 0;
    virtual void CloseDeviceSettingsModal() = 0;
    virtual void CloseStartRecordingModal() = 0;
    virtual void CloseKLTModal() = 0;
    virtual void CloseAppleTVModal(AppleTVModal kind, bool force) = 0;
    virtual void CloseFileStreamModal() = 0;

Q_SIGNALS:
    // The device settings were opened or closed as a modal (or replaced).
    void MainDeviceSettingsOpenedChanged();
};
