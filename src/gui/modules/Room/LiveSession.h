#pragma once

#include <memory>
#include <string>

#include <QString>

#include "modules/Room/RoomParts.h"

namespace Halvoren {
class ScreenCapturePreview;
} // namespace Halvoren
class LiveScreenRequests;
class MainDeviceSettingsController;
class MainDeviceStateController;
class PointerOverTiles;
class SourcePreview;

// What the lobby and the stream windows read of the room's dialogs: the device settings and the own
// devices' state. The room's dialogs' owner (modules/RoomDialogs) implements it; a dialog is asked for
// through the session's requests. GUI thread only.
class RoomDialogRequests {
public:
    // The device settings of the lobby or of the in-room modal; empty before the lobby.
    virtual std::shared_ptr<MainDeviceSettingsController> GetMainDeviceSettingsController() const = 0;
    // The user's own devices as the tool bar and the stream windows show them.
    virtual std::shared_ptr<MainDeviceStateController> GetMainDeviceStateController() = 0;

protected:
    ~RoomDialogRequests() = default;
};

// What the live screen is to the panels and windows it shows: the room's dialogs' owner, the pointer
// over the tiles, the panels' requests of the screen (the thumbnails' places and window, the participant
// list, full screen, the dialogs a tile or the lobby opens), the source previews; and the room model's parts, which it hands out in place of
// the room. The live room (modules/LiveRoom) derives from it, hands it the dialogs and follows its
// requests; its parts hold the session weakly and lock it for each use. GUI thread only, unless a member
// says otherwise.
class LiveSession {
public:
    // The room model's parts; each keeps the room alive while held.
    virtual RoomParts GetRoomParts() = 0;
    // A notice in the room's window; none without it.
    virtual void ShowErrorToast(const QString& message) = 0;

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

    // The owner of the room's dialogs, the same for the session's life.
    std::shared_ptr<RoomDialogRequests> GetDialogs() const { return dialogs_; }
    // Whether the pointer is over any tile, the same object for the session's life.
    std::shared_ptr<PointerOverTiles> GetPointerOverTiles() const { return pointerOverTiles_; }
    // What the panels ask of the screen, the same object for the session's life.
    std::shared_ptr<LiveScreenRequests> GetLiveScreenRequests() const { return screenRequests_; }

protected:
    explicit LiveSession(std::shared_ptr<RoomDialogRequests> dialogs);
    ~LiveSession();

private:
    const std::shared_ptr<RoomDialogRequests> dialogs_;
    const std::shared_ptr<PointerOverTiles> pointerOverTiles_;
    const std::shared_ptr<LiveScreenRequests> screenRequests_;
};
