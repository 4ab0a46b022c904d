#pragma once

#include <memory>
#include <string>

#include <QSize>

#include <QString>

#include "modules/Room/RoomParts.h"
#include "modules/Room/ThumbnailsLayout.h"

namespace Halvoren {
class ScreenCapturePreview;
} // namespace Halvoren
class MainDeviceSettingsController;
class MainDeviceStateController;
class PointerOverTiles;
class SourcePreview;

// The room's dialogs as the live room's tiles, windows and lobby ask for them; the room's dialogs'
// owner (modules/RoomDialogs) implements it. GUI thread only.
class RoomDialogRequests {
public:
    // The output of a stream to a video card.
    virtual void ShowDeckLinkOutputModal(const std::string& streamId) = 0;
    // Attaching a set-top device by its code.
    virtual void ShowAppleTVAttachModal() = 0;
    // The support chat for this room.
    virtual void ShowSupportModal() = 0;
    // The device settings of the lobby or of the in-room modal; empty before the lobby.
    virtual std::shared_ptr<MainDeviceSettingsController> GetMainDeviceSettingsController() const = 0;
    // The user's own devices as the tool bar and the stream windows show them.
    virtual std::shared_ptr<MainDeviceStateController> GetMainDeviceStateController() = 0;

protected:
    ~RoomDialogRequests() = default;
};

// What the live screen is to the panels and windows it shows: the thumbnails' places and window, the
// participant list, full screen, the pointer over the tiles, the source previews, and the room's
// dialogs' owner; and the room model's parts, which it hands out in place of the room. The live room
// (modules/LiveRoom) implements it; its parts hold the session weakly and lock it for each use. GUI
// thread only, unless a member says otherwise.
class LiveSession {
public:
    // The room model's parts; each keeps the room alive while held.
    virtual RoomParts GetRoomParts() = 0;
    // A notice in the room's window; none without it.
    virtual void ShowErrorToast(const QString& message) = 0;
    // The owner of the room's dialogs, the same for the session's life.
    virtual std::shared_ptr<RoomDialogRequests> GetDialogs() = 0;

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

    // Whether the pointer is over any tile, the same object for the session's life.
    virtual std::shared_ptr<PointerOverTiles> GetPointerOverTiles() = 0;

    // The thumbnails in a window of their own in that layout; the stage's strip comes back on attach.
    virtual void ShowDetachedThumbnailsView(ThumbnailsLayout layout, QSize attachedSize) = 0;
    virtual void ShowDetachedThumbnailsView(ThumbnailsLayout layout) = 0;
    virtual void AttachThumbnailsView() = 0;
    virtual void QuitDetachedThumbnailsView() = 0;
    virtual void SetThumbnailsHidden(bool hidden, bool closed) = 0;
    virtual void ToggleParticipantList() = 0;
    virtual void ToggleParticipantList(bool open) = 0;

protected:
    ~LiveSession() = default;
};
