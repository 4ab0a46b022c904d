/*
 * Runs the stage by polling: Init starts a timer, and a tick, a removed stream or a new layout
 * leads to the same evaluation, UpdateActiveSpeakerState. That reads the room's streams afresh,
 * combines them with the lock and the speaker query, and passes its two results to
 * SetActiveSpeaker and SetPrimaryStream, which store and announce them. The room is held weakly,
 * so once it is gone an evaluation does nothing. To move to another room while the old one still
 * lives, Stop must come before Init.
 */
#include "modules/Room/MainViewerLayoutController.h"

#include <algorithm>

#include <QTimerEvent>

#include "config/Configuration.h"
#include "log/Logger.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"
#include "room/VideoRoom.h"

using Halvoren::Logger;

MainViewerLayoutController::MainViewerLayoutController(QQuickItem* parent)
    : QQuickItem(parent), speakerQuery_([](std::string& speaker, const std::vector<std::string>& excluded) {
          // Without a core room the answer is false, which the evaluation treats as nobody
          // speaking.
          const auto room = Halvoren::VideoRoom::Instance();
          return room && room->GetActiveSpeaker(speaker, excluded);
      })
{
}

MainViewerLayoutController::~MainViewerLayoutController()
{
    if (timerId_ != -1)
        killTimer(timerId_);
}

void MainViewerLayoutController::Init(const std::shared_ptr<StreamRoom>& room)
{
    if (!room || !room_.expired())
        return;
    room_ = room;
    // The timer may still run here: a room can expire without Stop, and a second startTimer would
    // then evaluate twice a second.
    if (timerId_ == -1)
        timerId_ = startTimer(1000, Qt::CoarseTimer);
    // Drops the link to an earlier room, so one participant change is not announced twice.
    disconnect(participantsConnection_);
    participantsConnection_ = connect(room.get(), &StreamRoom::ParticipantListChanged, this,
                                      &MainViewerLayoutController::ContributorsCountChanged);
    // The getters behind these properties answer false or 0 without a room, so binding one can
    // change their values although no setter ran.
    Q_EMIT ContributorsCountChanged();
    Q_EMIT isActiveSpeakerLayoutChanged(IsActiveSpeakerLayout());
    Q_EMIT IsRecordingModeChanged();
    Q_EMIT IsPrimaryStreamLayoutChanged();
}

void MainViewerLayoutController::Stop()
{
    if (timerId_ != -1)
        killTimer(timerId_);
    // With -1 the destructor does not kill the timer again, and the next Init starts a new one.
    timerId_ = -1;
    // Otherwise the first tick of the next session would count the pause between sessions as a
    // late tick.
    lastTick_.invalidate();
    disconnect(participantsConnection_);
    room_.reset();
    std::lock_guard lock(idsMutex_);
    activeSpeaker_.clear();
    primaryStream_.clear();
    locked_.clear();
}

void MainViewerLayoutController::SetMainViewerLayout(MainViewerLayout layout)
{
    ChangeMainViewerLayout(layout, true);
}

void MainViewerLayoutController::ForceMainViewerLayout(MainViewerLayout layout)
{
    ChangeMainViewerLayout(layout, false);
}

void MainViewerLayoutController::ChangeMainViewerLayout(MainViewerLayout layout, bool store)
{
    if (layout == layout_)
        return;
    // A lock lasts only within ActiveSpeaker when the layout is switched: going to Grid or
    // AutoAdjusted drops it, so AutoAdjusted starts from the first content stream.
    if (layout != MainViewerLayout::ActiveSpeaker)
        locked_.clear();
    if (store)
        Halvoren::Configuration::SetPropertyInt(Halvoren::Configuration::LayoutThumbnailsModeConfigKey, static_cast<int>(layout));
    // Set before the evaluation, which picks the primary stream by layout_, so the stage has
    // followed by the time mainViewerLayoutChanged goes out.
    layout_ = layout;
    UpdateActiveSpeakerState();
    Q_EMIT mainViewerLayoutChanged(layout_);
    Q_EMIT isActiveSpeakerLayoutChanged(IsActiveSpeakerLayout());
}

void MainViewerLayoutController::SetMaxThumbnailsCount(int count)
{
    ChangeMaxThumbnailsCount(count, true);
}

void MainViewerLayoutController::ForceMaxThumbnailsCount(int count)
{
    ChangeMaxThumbnailsCount(count, false);
}

void MainViewerLayoutController::ChangeMaxThumbnailsCount(int count, bool store)
{
    // An unchanged count ends here, so a binding that writes back the value it was just told about
    // does not go round again.
    if (count == maxThumbnailsCount_)
        return;
    if (store)
        Halvoren::Configuration::SetPropertyInt(Halvoren::Configuration::LayoutMaxThumbnailsCountConfigKey, count);
    maxThumbnailsCount_ = count;
    Q_EMIT maxThumbnailsCountChanged(count);
}

// In AutoAdjusted the answer depends on the streams, not just on layout_: it is true while some
// content stream is not popped out. It can therefore change without any layout being set, which is
// why each evaluation compares it with the last answer.
bool MainViewerLayoutController::IsActiveSpeakerLayout() const
{
    switch (layout_) {
    case MainViewerLayout::ActiveSpeaker:
        return true;
    case MainViewerLayout::Grid:
        return false;
    case MainViewerLayout::AutoAdjusted:
        break;
    }
    const auto room = room_.lock();
    if (!room)
        return false;
    // Kept in a local because begin() and end() must come from the same list.
    const auto streams = room->GetStreams();
    return std::any_of(streams.begin(), streams.end(),
                       [](const auto& item) { return item->IsContentStream() && !item->IsPoppedOut(); });
}

bool MainViewerLayoutController::IsRecordingMode() const
{
    const auto room = room_.lock();
    return room && room->GetRoomMode() == RoomMode::Recording;
}

bool MainViewerLayoutController::IsPrimaryStreamLayout() const
{
    const auto room = room_.lock();
    if (!room)
        return false;
    const RoomOptions options = room->GetRoomOptions();
    return options.mode == RoomMode::Recording && options.recordingLayout == 3;
}

int MainViewerLayoutController::GetContributorsCount() const
{
    const auto room = room_.lock();
    return room ? room->GetStreamList()->GetActiveParticipantCount() : 0;
}

std::string MainViewerLayoutController::GetActiveSpeakerID() const
{
    // The copy is made under the lock, so the caller keeps a whole string even if an evaluation
    // replaces the ID right after.
    std::lock_guard lock(idsMutex_);
    return activeSpeaker_;
}

std::string MainViewerLayoutController::GetPrimaryStreamID() const
{
    std::lock_guard lock(idsMutex_);
    return primaryStream_;
}

// Sets the lock that the next evaluation honours. In Grid it does nothing; as switching to Grid
// also clears the lock, locked_ stays empty there. Locking a stream that is not a candidate is
// allowed: the evaluation passes over it until it becomes one.
void MainViewerLayoutController::LockStreamToActiveSpeaker(const std::string& streamId, bool toggle, bool apply)
{
    if (layout_ == MainViewerLayout::Grid)
        return;
    if (toggle && streamId == locked_) {
        LOG(Logger::Debug, "LiveRoom", "Unlocking stream: %s", streamId.c_str());
        // The stage is left alone here; the next evaluation picks the primary stream without the
        // lock.
        locked_.clear();
        return;
    }
    LOG(Logger::Debug, "LiveRoom", "Locking stream: %s", streamId.c_str());
    locked_ = streamId;
    if (apply) {
        // The chosen stream takes the stage at once; the speaker stays the one heard, since choosing a
        // stream gives it no voice (its tile would be framed as talking in a silent room).
        SetActiveSpeaker(GetActiveSpeakerID());
        SetPrimaryStream(streamId);
    }
}

// With toggle false, a stream reported twice stays locked instead of being released. With apply
// false, the stage moves at the next evaluation.
void MainViewerLayoutController::OnStreamAdded(const std::shared_ptr<StreamItem>& item)
{
    if (item && item->IsContentStream())
        LockStreamToActiveSpeaker(item->GetKey(), false, false);
}

void MainViewerLayoutController::OnStreamRemoved(const std::string& streamId)
{
    if (!streamId.empty() && streamId == locked_)
        LockFirstContentStream();
    // Run for any removed stream, locked or not, so the stage need not wait up to a second for the
    // next tick.
    UpdateActiveSpeakerState();
}

// When there is none the old ID stays locked; it matches no stream, so nothing is held on stage.
void MainViewerLayoutController::LockFirstContentStream()
{
    const auto room = room_.lock();
    if (!room)
        return;
    for (const auto& item : room->GetStreams()) {
        if (item->IsContentStream()) {
            LockStreamToActiveSpeaker(item->GetKey(), false, false);
            return;
        }
    }
}

// Splits the streams into candidates and excluded, asks for the speaker, picks the primary stream,
// then announces both. Example in ActiveSpeaker with candidates a, b, c and no lock: b talks and
// becomes primary; silence gives an empty speaker, but b stays as the previous primary; when b
// leaves in silence, a follows as the first candidate.
void MainViewerLayoutController::UpdateActiveSpeakerState()
{
    const auto room = room_.lock();
    if (!room)
        return;
    std::vector<std::shared_ptr<StreamItem>> candidates;
    std::vector<std::string> excluded;
    for (auto& item : room->GetStreams()) {
        if (item->IsPublisher() && !item->IsPoppedOut())
            candidates.push_back(std::move(item));
        else
            excluded.push_back(item->GetKey());
    }
    std::string speaker;
    // Cleared on false, so whatever the query may have left in the string is not taken for a
    // speaker.
    if (!speakerQuery_ || !speakerQuery_(speaker, excluded))
        speaker.clear();

    // An ID counts only while it belongs to a candidate, so a locked stream that is popped out or
    // has left loses the stage. The empty ID, meaning none, never matches.
    const auto present = [&](const std::string& id) {
        return !id.empty() && std::any_of(candidates.begin(), candidates.end(),
                                          [&](const auto& item) { return item->GetKey() == id; });
    };
    // Taken before the switch because it is used twice: to choose the primary stream and to decide
    // whether the speaker is updated.
    const bool lockPresent = present(locked_);
    std::string primary;
    switch (layout_) {
    case MainViewerLayout::ActiveSpeaker:
        if (lockPresent)
            primary = locked_;
        else if (present(speaker))
            primary = speaker;
        else if (const std::string previous = GetPrimaryStreamID(); present(previous))
            primary = previous;
        else if (!candidates.empty())
            primary = candidates.front()->GetKey();
        break;
    case MainViewerLayout::AutoAdjusted:
        if (lockPresent) {
            primary = locked_;
        } else {
            const auto content = std::find_if(candidates.begin(), candidates.end(), [](const auto& item) {
                return item->IsContentStream() && !item->IsPoppedOut();
            });
            if (content != candidates.end())
                primary = (*content)->GetKey();
        }
        break;
    case MainViewerLayout::Grid:
        break;
    }
    // A stream held on the stage keeps the speaker as it was: the stage shows who was chosen.
    if (!lockPresent)
        SetActiveSpeaker(speaker);
    SetPrimaryStream(primary);

    const bool activeSpeakerLayout = IsActiveSpeakerLayout();
    // In AutoAdjusted this happens when the first content stream appears or the last one goes. The
    // lock is dropped then, so the next evaluation chooses by content again; the primary stream
    // announced just above stands until then.
    if (activeSpeakerLayout != lastActiveSpeakerLayout_) {
        if (layout_ != MainViewerLayout::ActiveSpeaker)
            locked_.clear();
        Q_EMIT isActiveSpeakerLayoutChanged(activeSpeakerLayout);
    }
    lastActiveSpeakerLayout_ = activeSpeakerLayout;
}

void MainViewerLayoutController::SetActiveSpeaker(const std::string& streamId)
{
    std::string previous;
    {
        // The lock covers just the exchange. The signal is emitted after it is released, since a
        // directly connected receiver that calls GetActiveSpeakerID would otherwise wait for a
        // mutex its own thread holds.
        std::lock_guard lock(idsMutex_);
        previous = std::exchange(activeSpeaker_, streamId);
    }
    // Told at info level, as the locks are: with them the file log says why a tile was framed.
    if (previous != streamId)
        LOG(Logger::Info, "LiveRoom", "Active speaker: %s (was %s)", streamId.empty() ? "none" : streamId.c_str(),
            previous.empty() ? "none" : previous.c_str());
    Q_EMIT ActiveSpeakerChanged(streamId, previous);
}

void MainViewerLayoutController::SetPrimaryStream(const std::string& streamId)
{
    std::string previous;
    {
        // Same order as in SetActiveSpeaker: exchange under the lock, emit outside it.
        std::lock_guard lock(idsMutex_);
        previous = std::exchange(primaryStream_, streamId);
    }
    Q_EMIT PrimaryStreamChanged(streamId, previous);
}

void MainViewerLayoutController::timerEvent(QTimerEvent* event)
{
    // Timers other than this one go to the base class.
    if (event->timerId() == timerId_) {
        // A late tick keeps the stage and the speaker's frame as they were meanwhile: say so.
        qint64 sinceLast = 0;
        // The first tick has nothing to measure against and leaves sinceLast at 0. Later,
        // restart() returns the time since the last tick and begins the next span: 1020 ms passes
        // silently, 1900 ms is logged. Either way one evaluation follows.
        if (lastTick_.isValid())
            sinceLast = lastTick_.restart();
        else
            lastTick_.start();
        if (sinceLast > kLateTickMs)
            LOG(Logger::Info, "LiveRoom", "Stage evaluation %lld ms after the last one", sinceLast);
        UpdateActiveSpeakerState();
    } else {
        QQuickItem::timerEvent(event);
    }
}
