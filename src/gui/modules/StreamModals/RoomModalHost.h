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
// on, the stream-start rules, the source previews' registry, the device settings, and what it may ask
// for, its own close among it. The room's dialogs (modules/RoomDialogs) implement it and follow the
// asks; a modal holds it weakly and locks it for each use. GUI thread only, unless a member says
// otherwise.
class RoomModalHost : public QObject {
    Q_OBJECT
public:
    // The stream-source modals, one of each kind; each asks to close through AskToClose.
    enum class SourceModal { DeckLink, DeckLinkOutput, NDI, DeviceStream, FileStream, KLT, OVL, StartRecording, Screenshare, Count };

    // The room's parts, each keeping the room alive while held; empty without a room or once it is gone.
    virtual std::shared_ptr<RoomInformation> GetInformation() const = 0;
    virtual std::shared_ptr<RoomStreamList> GetStreamList() const = 0;
    virtual std::shared_ptr<RoomOwnMedia> GetOwnMedia() const = 0;
    // Whether there is a room to work on.
    bool HasRoom() const;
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

    virtual std::shared_ptr<MainDeviceSettingsController> GetMainDeviceSettingsController() const = 0;

    // What a modal asks of the one that opened it, which follows at once (the signals below): the device
    // settings of the lobby or of the in-room modal (modalLayout), one at a time, a new one replacing the
    // last; the device settings or the network-video source as a modal; and the modals' own closes.
    void AskForDeviceSettings(bool modalLayout, const std::optional<Halvoren::AudioPlaybackSettings>& playback = {});
    void AskForDeviceSettingsModal();
    void AskForNDIModal();
    void AskToClose(SourceModal kind);
    void AskToCloseDeviceSettings();
    void AskToCloseKLT();
    void AskToCloseFileStream();

Q_SIGNALS:
    // The device settings were opened or closed as a modal (or replaced).
    void MainDeviceSettingsOpenedChanged();
    void DeviceSettingsAsked(bool modalLayout, const std::optional<Halvoren::AudioPlaybackSettings>& playback);
    void DeviceSettingsModalAsked();
    void NDIModalAsked();
    void CloseAsked(SourceModal kind);
    void DeviceSettingsCloseAsked();
    void KLTCloseAsked();
    void FileStreamCloseAsked();
};
