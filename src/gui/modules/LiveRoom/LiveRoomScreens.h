#pragma once

#include <memory>
#include <optional>

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "ItemIncubation.h"
#include "audio/AudioPlaybackDeviceManager.h"

class LiveRoom;
class LiveRoomViewController;
class LobbyController;
class MainWindowServices;
class RoomDialogs;
class StreamRoom;

// The live room's screens in the main window: the lobby (and entering from it once the room is ready),
// the live room screen made ahead while the room connects and then shown, and the least screen's
// stream lines. The room holds the window and the session; these are handed in. GUI thread.
class LiveRoomScreens : public QObject {
    Q_OBJECT
public:
    LiveRoomScreens(StreamRoom& room, RoomDialogs& dialogs, QObject* parent);

    // The lobby in the window's scene with the device settings it shows, and the live room screen
    // begun meanwhile, a slice at a time.
    void CreateLobbyView(const std::weak_ptr<MainWindowServices>& window, bool enterWhenReady,
                         const std::optional<Halvoren::AudioPlaybackSettings>& playback,
                         const std::shared_ptr<LiveRoom>& session);
    // With enterWhenReady the lobby asks to enter by itself: at once when the room is ready, else on
    // the first InitCompleted, showing the loading screen meanwhile.
    void InitLobbyView(LobbyController* lobby, bool enterWhenReady);
    void DeleteLobbyView();
    // The live room screen in the window's scene (the one made ahead when it came out whole), handed to
    // the dialogs; received video goes on first, so that its tiles hold pictures by its first frame.
    void ShowLiveRoomView(const std::weak_ptr<MainWindowServices>& window, const std::shared_ptr<LiveRoom>& session);
    // The screen goes (the session ended).
    void DropLiveRoomView();
    // The lobby and the screen go with the session.
    void DropScreens();
    // The screen made ahead is of the window's scene: it goes before the scene does.
    void DropPreparedLiveRoomView();
    // The screen made ahead is finished now rather than when it is shown.
    void FinishPreparedLiveRoomView();
    bool IsLiveRoomViewMadeAhead() const;
    void FollowStart(const QFuture<void>& start);
    LobbyController* GetLobbyView() const { return lobbyView_; }
    LiveRoomViewController* GetLiveRoomView() const { return liveRoomView_; }

    // What the least live-room screen lists: a line per stream, "name — owner", in the viewer order.
    QStringList GetStreamLines() const;

private:
    StreamRoom& room_;
    RoomDialogs& dialogs_;
    QPointer<LobbyController> lobbyView_;
    QMetaObject::Connection enterWhenReady_;
    QPointer<LiveRoomViewController> liveRoomView_;
    // The live room screen, made while the lobby shows and the room connects; taken when it is shown.
    std::unique_ptr<GUI::ItemIncubation> preparedLiveRoomView_;
};
