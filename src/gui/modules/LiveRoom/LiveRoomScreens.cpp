#include "modules/LiveRoom/LiveRoomScreens.h"

#include <utility>

#include "QmlItems.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/LobbyView/LobbyController.h"

#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"
#include "modules/Room/StreamsOrderingHandler.h"

#include "MainWindowServices.h"
#include "modules/RoomDialogs/RoomDialogs.h"

LiveRoomScreens::LiveRoomScreens(StreamRoom& room, RoomDialogs& dialogs, QObject* parent)
    : QObject(parent), room_(room), dialogs_(dialogs)
{
}

void LiveRoomScreens::CreateLobbyView(const std::weak_ptr<MainWindowServices>& window, bool enterWhenReady,
                                      const std::optional<Halvoren::AudioPlaybackSettings>& playback,
                                      const std::shared_ptr<LiveRoom>& session)
{
    GUI::DropItem(lobbyView_);
    dialogs_.CreateMainDeviceSettingsController(false, playback);
    InitLobbyView(LobbyController::Create(window), enterWhenReady);
    // The live room screen is made meanwhile, a slice at a time, so that it is ready when the
    // connection completes instead of being made only then.
    if (!liveRoomView_ && !preparedLiveRoomView_)
        preparedLiveRoomView_ = LiveRoomViewController::Prepare(window, session);
}

void LiveRoomScreens::InitLobbyView(LobbyController* lobby, bool enterWhenReady)
{
    lobbyView_ = lobby;
    if (!lobby)
        return;
    lobby->Init();
    if (!enterWhenReady)
        return;
    if (room_.IsInitialized()) {
        lobby->requestEnterRoom();
        return;
    }
    lobby->SetViewState(LobbyController::ViewState::LoadingRoom);
    // Once: a later InitCompleted (a room started again) asks nothing more.
    disconnect(enterWhenReady_);
    enterWhenReady_ = connect(
        &room_, &StreamRoom::InitCompleted, this,
        [this] {
            disconnect(enterWhenReady_);
            if (lobbyView_)
                lobbyView_->requestEnterRoom();
        },
        Qt::QueuedConnection);
}

void LiveRoomScreens::FollowStart(const QFuture<void>& start)
{
    if (lobbyView_)
        lobbyView_->FollowStart(start);
}

void LiveRoomScreens::DeleteLobbyView()
{
    GUI::DropItem(lobbyView_);
    lobbyView_.clear();
}

void LiveRoomScreens::ShowLiveRoomView(const std::weak_ptr<MainWindowServices>& window,
                                       const std::shared_ptr<LiveRoom>& session)
{
    GUI::DropItem(liveRoomView_);
    // Received video and sound stay off from the connection's start until the room is shown. Pictures
    // come first, while the screen is put up unseen: by the entry fade's start its tiles hold them, and
    // its first frame shows them rather than its second.
    room_.SetRoomVideoDisabled(false);
    liveRoomView_ = LiveRoomViewController::Create(window, session, std::move(preparedLiveRoomView_));
    dialogs_.SetView(liveRoomView_);
}

void LiveRoomScreens::DropLiveRoomView()
{
    GUI::DropItem(liveRoomView_);
    liveRoomView_.clear();
}

void LiveRoomScreens::DropScreens()
{
    GUI::DropItem(lobbyView_);
    GUI::DropItem(liveRoomView_);
}

void LiveRoomScreens::DropPreparedLiveRoomView()
{
    preparedLiveRoomView_.reset();
}

void LiveRoomScreens::FinishPreparedLiveRoomView()
{
    if (preparedLiveRoomView_)
        preparedLiveRoomView_->Finish();
}

bool LiveRoomScreens::IsLiveRoomViewMadeAhead() const
{
    return preparedLiveRoomView_ && preparedLiveRoomView_->IsDone();
}

QStringList LiveRoomScreens::GetStreamLines() const
{
    std::vector<std::string> order;
    if (const auto ordering = room_.GetStreamsOrderingHandler()) {
        for (const auto& entry : ordering->GetOrderedStreams()) {
            order.push_back(entry.streamId);
        }
    }
    QStringList lines;
    for (const auto& id : order) {
        if (const auto item = room_.GetStream(id)) {
            // Others' names are shown as plain text by the screen.
            lines.append(item->GetName() + QStringLiteral(" \u2014 ")
                         + QString::fromStdString(room_.GetDisplayNameOfStreamOwner(id)));
        }
    }
    return lines;
}
