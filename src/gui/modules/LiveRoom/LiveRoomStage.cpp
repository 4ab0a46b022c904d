// The live room's stage: the layout controller it follows (the session's own, then the screen's),
// the copies of its choices for other threads, and a play bar's full screen. GUI thread, but for the
// two ID getters, which any thread may call.
#include "modules/LiveRoom/LiveRoom.h"

#include <mutex>

#include <QMetaObject>

#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"

#include "modules/Room/StreamsOrderingHandler.h"

#include "MainWindowServices.h"

void LiveRoom::FollowStageLayout(MainViewerLayoutController* layout)
{
    connect(layout, &MainViewerLayoutController::ActiveSpeakerChanged, this,
            [this](const std::string& speaker, const std::string& previous) {
                {
                    std::lock_guard lock(stageIdsMutex_);
                    activeSpeakerId_ = speaker;
                }
                Q_EMIT ActiveSpeakerChanged(speaker, previous);
            });
    connect(layout, &MainViewerLayoutController::PrimaryStreamChanged, this,
            [this](const std::string& primary, const std::string& previous) {
                {
                    std::lock_guard lock(stageIdsMutex_);
                    primaryStreamId_ = primary;
                }
                Q_EMIT PrimaryStreamChanged(primary, previous);
            });
}

std::string LiveRoom::GetActiveSpeakerID() const
{
    std::lock_guard lock(stageIdsMutex_);
    return activeSpeakerId_;
}

std::string LiveRoom::GetPrimaryStreamID() const
{
    std::lock_guard lock(stageIdsMutex_);
    return primaryStreamId_;
}

void LiveRoom::StartStageLayout(MainViewerLayoutController& stage, const std::string& locked)
{
    stage.Init(shared_from_this());
    if (const auto ordering = GetStreamsOrderingHandler())
        ordering->SetMainViewerLayoutController(&stage);
    // Content already shown when the stage starts takes it, as content that joins later does.
    for (const auto& item : GetStreams())
        stage.OnStreamAdded(item);
    if (!locked.empty())
        stage.LockStreamToActiveSpeaker(locked, false, false);
    // The stage chooses what it shows now; its first tick would leave it empty for up to a second.
    stage.UpdateActiveSpeakerState();
}

void LiveRoom::AdoptStageLayout(MainViewerLayoutController* layout)
{
    MainViewerLayoutController* previous = GetStageLayout();
    if (!layout || layout == previous)
        return;
    // Carried over as they stand, not stored again as the user's choice.
    layout->ForceMainViewerLayout(previous->GetMainViewerLayout());
    layout->ForceMaxThumbnailsCount(previous->GetMaxThumbnailsCount());
    const std::string locked = previous->GetLockedStreamID();
    disconnect(previous, nullptr, this, nullptr);
    previous->Stop();
    viewStageLayout_ = layout;
    FollowStageLayout(layout);
    // Gone with its screen: the session's own decides again, from the room as it is then.
    connect(layout, &QObject::destroyed, this, [this] {
        if (viewStageLayout_)
            return;
        stageLayout_.Stop();
        disconnect(&stageLayout_, nullptr, this, nullptr);
        FollowStageLayout(&stageLayout_);
        if (stageStarted_)
            StartStageLayout(stageLayout_, {});
        Q_EMIT StageLayoutChanged();
    });
    if (stageStarted_)
        StartStageLayout(*layout, locked);
    Q_EMIT StageLayoutChanged();
}

void LiveRoom::SetWindowFullScreen(bool fullScreen)
{
    if (const auto window = mainWindow_.lock())
        window->SetFullScreen(fullScreen);
}

void LiveRoom::SetFullScreenPlaybackMode(const std::string& streamId, bool fullScreen)
{
    // In a grid the stream has no stage to fill: it takes one.
    if (fullScreen && !streamId.empty() && !GetStageLayout()->IsActiveSpeakerLayout()) {
        GetStageLayout()->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
        GetStageLayout()->LockStreamToActiveSpeaker(streamId, false, true);
    }
    if (liveRoomView_) {
        // The tile whose bar went full screen leaves it too, whichever bar ended it.
        const ThumbnailsController* strip = liveRoomView_->GetThumbnailsController();
        StreamController* tile = !fullScreen && !streamId.empty() && strip ? strip->GetStreamController(streamId) : nullptr;
        if (PlayBarController* bar = tile ? tile->GetPlayBarController() : nullptr)
            bar->SetFullScreen(false);
        liveRoomView_->SetPlayBarFullScreenMode(fullScreen);
    }
    QMetaObject::invokeMethod(
        this, [this, fullScreen] { SetWindowFullScreen(fullScreen); }, Qt::QueuedConnection);
}
