// The live room's screens in the main window: the lobby (and entering from it once the room is
// ready), the live room screen made ahead and then shown with push-to-talk, and the least screen's
// stream lines. GUI thread.
#include "modules/LiveRoom/LiveRoom.h"

#include <QElapsedTimer>
#include <optional>
#include <utility>

#include "ItemIncubation.h"
#include "QmlItems.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "config/Configuration.h"
#include "log/Logger.h"
#include "config/ConfigurationKeys.h"
#include "modules/LobbyView/LobbyController.h"

#include "modules/PushToTalkWarning/PushToTalkWarningController.h"
#include "modules/Room/PushToTalkHandler.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamsOrderingHandler.h"

#include "MainWindowServices.h"
#include "modules/RoomDialogs/RoomDialogs.h"
#include "windows/VulkanWindow/VulkanWindow.h"

void LiveRoom::CreateLobbyView(const std::weak_ptr<MainWindowServices>& window, bool enterWhenReady,
                               const std::optional<Halvoren::AudioPlaybackSettings>& playback)
{
    mainWindow_ = window;
    dialogs_->SetWindow(window);
    BindDialogs();
    SetUserEmail(Halvoren::Configuration::GetPropertyString("email", ""));
    SetUserDisplayName(Halvoren::Configuration::GetPropertyString("displayName", ""));
    GUI::DropItem(lobbyView_);
    dialogs_->CreateMainDeviceSettingsController(false, playback);
    InitLobbyView(LobbyController::Create(window), enterWhenReady);
    // The live room screen is made meanwhile, a slice at a time, so that it is ready when the
    // connection completes instead of being made only then.
    if (!liveRoomView_ && !preparedLiveRoomView_)
        preparedLiveRoomView_ = LiveRoomViewController::Prepare(window, std::static_pointer_cast<LiveRoom>(shared_from_this()));
}

void LiveRoom::InitLobbyView(LobbyController* lobby, bool enterWhenReady)
{
    lobbyView_ = lobby;
    if (!lobby)
        return;
    lobby->Init();
    if (!enterWhenReady)
        return;
    if (IsInitialized()) {
        lobby->requestEnterRoom();
        return;
    }
    lobby->SetViewState(LobbyController::ViewState::LoadingRoom);
    // Once: a later InitCompleted (a room started again) asks nothing more.
    disconnect(enterWhenReady_);
    enterWhenReady_ = connect(
        this, &StreamRoom::InitCompleted, this,
        [this] {
            disconnect(enterWhenReady_);
            if (lobbyView_)
                lobbyView_->requestEnterRoom();
        },
        Qt::QueuedConnection);
}

void LiveRoom::FollowStart(const QFuture<void>& start)
{
    if (lobbyView_)
        lobbyView_->FollowStart(start);
}

LobbyController* LiveRoom::GetLobbyView() const
{
    return lobbyView_;
}

LiveRoomViewController* LiveRoom::GetLiveRoomView() const
{
    return liveRoomView_;
}

void LiveRoom::DeleteLobbyView()
{
    GUI::DropItem(lobbyView_);
    lobbyView_.clear();
}

void LiveRoom::CreateLiveRoomView(const std::weak_ptr<MainWindowServices>& window)
{
    mainWindow_ = window;
    dialogs_->SetWindow(window);
    BindDialogs();
    GUI::DropItem(liveRoomView_);
    // Received video and sound stay off from the connection's start until the room is shown. Pictures
    // come first, while the screen is put up unseen: by the entry fade's start its tiles hold them, and
    // its first frame shows them rather than its second.
    SetRoomVideoDisabled(false);
    liveRoomView_ = LiveRoomViewController::Create(window, std::static_pointer_cast<LiveRoom>(shared_from_this()),
                                                   std::move(preparedLiveRoomView_));
    dialogs_->SetView(liveRoomView_);
    QElapsedTimer afterScreen;
    afterScreen.start();
    // Push-to-talk reads its key when made; the reminder of the key is offered in conference rooms only.
    pushToTalkHandler_ = std::make_unique<PushToTalkHandler>([window]() -> QQuickItem* {
        const auto main = window.lock();
        return main ? main->GetWindow()->GetActiveFocusItem() : nullptr;
    });
    if (const auto own = GetLocalParticipantStream())
        pushToTalkHandler_->SetStream(own);
    const std::string key = Halvoren::Configuration::GetPropertyString(Halvoren::Configuration::PushToTalkConfigKey, {});
    if (!key.empty() && GetRoomMode() == RoomMode::Conference)
        PushToTalkWarningController::Create(window.lock(), key);
    const qint64 pushToTalkMs = afterScreen.restart();
    SetRoomAudioDisabled(false);
    LOG(Halvoren::Logger::Debug, "LiveRoom", "After the live room screen: push-to-talk %lld ms, sound on %lld ms", pushToTalkMs,
        afterScreen.elapsed());
}

void LiveRoom::DropPreparedLiveRoomView()
{
    preparedLiveRoomView_.reset();
}

bool LiveRoom::IsLiveRoomViewMadeAhead() const
{
    return preparedLiveRoomView_ && preparedLiveRoomView_->IsDone();
}

QStringList LiveRoom::GetStreamLines()
{
    std::vector<std::string> order;
    if (const auto ordering = GetStreamsOrderingHandler()) {
        for (const auto& entry : ordering->GetOrderedStreams()) {
            order.push_back(entry.streamId);
        }
    }
    QStringList lines;
    for (const auto& id : order) {
        if (const auto item = GetStream(id)) {
            // Others' names are shown as plain text by the screen.
            lines.append(item->GetName() + QStringLiteral(" \u2014 ")
                         + QString::fromStdString(GetDisplayNameOfStreamOwner(id)));
        }
    }
    return lines;
}
