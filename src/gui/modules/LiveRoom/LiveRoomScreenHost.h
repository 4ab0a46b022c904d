#pragma once

#include <memory>
#include <string>

#include <QStringList>

class MainViewerLayoutController;
class RoomDialogs;

// What the live room screen and its stage ask of the room they show, beyond the room model: the stage's
// controller, the dialogs, the least screen's lines, and the detached strip and full screen, which the
// room coordinates with its windows. The room implements it; the screen calls the room only through it
// (and the room model), so that the room may call its screen without the calls going round. GUI thread.
class LiveRoomScreenHost {
public:
    // The stage's controller deciding now.
    virtual MainViewerLayoutController* GetStageLayout() = 0;
    // The screen's own controller takes over the stage.
    virtual void AdoptStageLayout(MainViewerLayoutController* layout) = 0;
    // The room's dialogs, the same for the room's life.
    virtual std::shared_ptr<RoomDialogs> GetRoomDialogs() = 0;
    // A line per stream, in the viewer order.
    virtual QStringList GetStreamLines() = 0;
    // The detached strip's window, if any, goes.
    virtual void QuitDetachedThumbnailsView() = 0;
    // A stream's play bar went to or left full screen.
    virtual void SetFullScreenPlaybackMode(const std::string& streamId, bool fullScreen) = 0;

protected:
    ~LiveRoomScreenHost() = default;
};
