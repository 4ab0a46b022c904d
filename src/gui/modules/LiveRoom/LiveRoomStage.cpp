#include "modules/LiveRoom/LiveRoomStage.h"

#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"
#include "modules/Room/StreamsOrderingHandler.h"

LiveRoomStage::LiveRoomStage(StreamRoom& room, QObject* parent) : QObject(parent), room_(room)
{
    Follow(&stageLayout_);
}

void LiveRoomStage::Follow(MainViewerLayoutController* layout)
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

std::string LiveRoomStage::GetActiveSpeakerID() const
{
    std::lock_guard lock(stageIdsMutex_);
    return activeSpeakerId_;
}

std::string LiveRoomStage::GetPrimaryStreamID() const
{
    std::lock_guard lock(stageIdsMutex_);
    return primaryStreamId_;
}

void LiveRoomStage::StartLayout(MainViewerLayoutController& stage, const std::string& locked)
{
    stage.Init(room_.shared_from_this());
    if (const auto ordering = room_.GetStreamsOrderingHandler())
        ordering->SetMainViewerLayoutController(&stage);
    // Content already shown when the stage starts takes it, as content that joins later does.
    for (const auto& item : room_.GetStreams())
        stage.OnStreamAdded(item);
    if (!locked.empty())
        stage.LockStreamToActiveSpeaker(locked, false, false);
    // The stage chooses what it shows now; its first tick would leave it empty for up to a second.
    stage.UpdateActiveSpeakerState();
}

void LiveRoomStage::Start()
{
    stageStarted_ = true;
    StartLayout(*GetLayout(), {});
}

void LiveRoomStage::Adopt(MainViewerLayoutController* layout)
{
    MainViewerLayoutController* previous = GetLayout();
    if (!layout || layout == previous)
        return;
    // Carried over as they stand, not stored again as the user's choice.
    layout->ForceMainViewerLayout(previous->GetMainViewerLayout());
    layout->ForceMaxThumbnailsCount(previous->GetMaxThumbnailsCount());
    const std::string locked = previous->GetLockedStreamID();
    disconnect(previous, nullptr, this, nullptr);
    previous->Stop();
    viewStageLayout_ = layout;
    Follow(layout);
    // Gone with its screen: the session's own decides again, from the room as it is then.
    connect(layout, &QObject::destroyed, this, [this] {
        if (viewStageLayout_)
            return;
        stageLayout_.Stop();
        disconnect(&stageLayout_, nullptr, this, nullptr);
        Follow(&stageLayout_);
        if (stageStarted_)
            StartLayout(stageLayout_, {});
        Q_EMIT LayoutChanged();
    });
    if (stageStarted_)
        StartLayout(*layout, locked);
    Q_EMIT LayoutChanged();
}

void LiveRoomStage::StopAdopted()
{
    if (viewStageLayout_)
        viewStageLayout_->Stop();
}

void LiveRoomStage::Stop()
{
    stageLayout_.Stop();
    stageStarted_ = false;
    std::lock_guard lock(stageIdsMutex_);
    activeSpeakerId_.clear();
    primaryStreamId_.clear();
}
