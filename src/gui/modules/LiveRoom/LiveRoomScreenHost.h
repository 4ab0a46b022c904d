#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QStringList>

class MainViewerLayoutController;
class RoomDialogs;

// What the live room screen and its stage ask of the room they show, beyond the room model and the
// session's requests: the stage's controller, the dialogs and the least screen's lines. The room derives
// from it and fills the links in when it is made; the screen calls the room only through them (and the
// room model and session), so that the room may call its screen without the calls going round. GUI
// thread.
class LiveRoomScreenHost {
public:
    struct Links {
        // The stage's controller deciding now.
        std::function<MainViewerLayoutController*()> stageLayout;
        // The screen's own controller takes over the stage.
        std::function<void(MainViewerLayoutController* layout)> adoptStageLayout;
        // The room's dialogs, the same for the room's life.
        std::function<std::shared_ptr<RoomDialogs>()> dialogs;
        // A line per stream, in the viewer order.
        std::function<QStringList()> streamLines;
    };

    const Links& GetScreenLinks() const { return screenLinks_; }

protected:
    LiveRoomScreenHost() = default;
    ~LiveRoomScreenHost() = default;
    void SetScreenLinks(Links links) { screenLinks_ = std::move(links); }

private:
    Links screenLinks_;
};
