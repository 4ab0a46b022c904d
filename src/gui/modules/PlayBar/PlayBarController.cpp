/*
 * Drives the play bar for one active stream: what it shows, its transport commands, its audio
 * meter and its seek preview. SetActiveStream picks the stream and subscribes to its meter; from
 * then on a poll timer copies the playback manager's snapshot into the properties, and each setter
 * signals QML when a value changes. Commands go to the manager and leave the properties alone, so
 * their effect shows at a later poll. Methods that hold mutex_ call others that take it again, so
 * it must stay a recursive mutex. Meter levels arrive from another thread and are queued to this
 * one.
 */
#include "PlayBarController.h"

#include <cmath>

#include <QTimerEvent>

#include "audio/AudioUtils.h"
#include "log/Logger.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Playback/OVLPlaybackManager.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomServices.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

using Halvoren::Logger;
using Halvoren::StreamDirection;
using Halvoren::StreamType;

namespace {

constexpr const char* kCategory = "PlayBar";

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t RoundHalfAwayFromZero(double value)
{
    return static_cast<int64_t>(std::llround(value));
}

void UnsubscribeEverywhere(const std::string& streamId, const std::string& subscriberId)
{
    const auto room = Halvoren::VideoRoom::Instance();
    if (!room) {
        return;
    }
    // The stream may have changed direction meanwhile (published, then left): both managers forget it.
    if (const auto outgoing = room->GetOutgoingStreamManager()) {
        outgoing->UnsubscribeFromAudioMeter(streamId, subscriberId);
    }
    if (const auto incoming = room->GetIncomingStreamManager()) {
        incoming->UnsubscribeFromAudioMeter(streamId, subscriberId);
    }
}

} // namespace

// Hours appear only from one hour on, and parts of a second are cut off, not rounded: 3725000
// gives "01:02:05" and 65999 gives "01:05".
QString ComposeTimeString(int64_t millis)
{
    const int64_t hours = millis / 3600000;
    const int64_t minutes = (millis / 60000) % 60;
    const int64_t seconds = (millis / 1000) % 60;
    const auto two = [](int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QString text;
    if (hours >= 1) {
        text = two(hours) + QLatin1Char(':');
    }
    return text + two(minutes) + QLatin1Char(':') + two(seconds);
}

// The meter calls from its own thread: it reaches the controller queued, and not at all once the
// controller is going (target is cleared under the lock before the controller's events are dropped).
struct PlayBarController::MeterRelay {
    std::mutex mutex;
    PlayBarController* target = nullptr;
};

PlayBarController::PlayBarController(QQuickItem* parent)
    : QQuickItem(parent), meterRelay_(std::make_shared<MeterRelay>())
{
    meterRelay_->target = this;
    // The two ids are how timerEvent tells the timers apart. Coarse timers may fire a little early
    // or late, so nothing may count ticks to measure time.
    pollTimer_ = startTimer(kPollIntervalMs, Qt::CoarseTimer);
    broadcastTimer_ = startTimer(kBroadcastIntervalMs, Qt::CoarseTimer);
}

PlayBarController::~PlayBarController()
{
    {
        // The relay's lock is released before unsubscribing, so a meter callback waiting for it
        // can go on, find no target and return.
        std::lock_guard lock(meterRelay_->mutex);
        meterRelay_->target = nullptr;
    }
    killTimer(pollTimer_);
    killTimer(broadcastTimer_);
    std::lock_guard lock(mutex_);
    // Needs streamId_ and meterSubscriberId_ as they were when the subscription was made.
    Unsubscribe();
    if (poppedOutConnection_) {
        disconnect(poppedOutConnection_);
    }
}

// These types get the seek controls and the time display. OVL is not among them, though it has a
// playback manager of its own.
bool PlayBarController::IsControllableStreamType(StreamType type)
{
    return type == StreamType::DAM || type == StreamType::File || type == StreamType::URL;
}

void PlayBarController::componentComplete()
{
    QQuickItem::componentComplete();
    // The preview item is declared in QML, so it can be looked up only once the component is
    // complete. Until then preview_ is null, and SetVulkanWindow and SetPreviewProgress pass it
    // by.
    preview_ = findChild<VideoFrameController*>(QStringLiteral("videoFramePreviewController"));
}

void PlayBarController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == pollTimer_) {
        // The state comes first, so that a repeated preview request is worked out from the current
        // duration.
        UpdateActiveStreamPlaybackState();
        AskAgainForLoadingPreview();
    } else if (event->timerId() == broadcastTimer_) {
        // The broadcast is asked of the stream playback manager whatever the active stream is,
        // even when there is none.
        const auto room = LiveRoom();
        if (const auto manager = room ? room->GetStreamPlaybackManager() : nullptr) {
            manager->BroadcastDataChannelPlaybackStatus();
        }
    } else {
        QQuickItem::timerEvent(event);
    }
}

std::shared_ptr<RoomServices> PlayBarController::LiveRoom() const
{
    return room_.lock();
}

std::string PlayBarController::LocalUserID() const
{
    const auto information = information_.lock();
    return information ? information->GetUserID() : std::string();
}

RoomMode PlayBarController::LocalRoomMode() const
{
    const auto information = information_.lock();
    // Without room information the mode counts as Conference, which does not by itself forbid
    // playback control.
    return information ? information->GetRoomMode() : RoomMode::Conference;
}

// Only the references are replaced. The active stream and its meter subscription stay until
// SetActiveStream is called.
void PlayBarController::SetRoom(std::weak_ptr<RoomServices> services, std::weak_ptr<RoomInformation> information)
{
    room_ = std::move(services);
    information_ = std::move(information);
    Q_EMIT CanExportNextFrameChanged();
}

void PlayBarController::SetVulkanWindow(VulkanRenderHost* window)
{
    if (preview_) {
        preview_->SetVulkanWindow(window, false);
    }
}

std::shared_ptr<StreamItem> PlayBarController::GetActiveStream()
{
    std::lock_guard lock(mutex_);
    return stream_;
}

std::string PlayBarController::GetMeterSubscriberID()
{
    std::lock_guard lock(mutex_);
    return meterSubscriberId_;
}

// DAM and OVL streams have their own managers; the other types share the stream playback manager.
// Null when there is no active stream or the room is gone, so each caller tests it. The pointer is
// borrowed, not owned.
SharedPlaybackManagerInterface* PlayBarController::GetActivePlaybackManager()
{
    std::lock_guard lock(mutex_);
    const auto room = LiveRoom();
    if (!stream_ || !room) {
        return nullptr;
    }
    switch (stream_->GetStreamType()) {
    case StreamType::DAM:
        return room->GetSidecarPlaybackManager().get();
    case StreamType::OVL:
        return room->GetOVLPlaybackManager().get();
    default:
        return room->GetStreamPlaybackManager().get();
    }
}

// Called with mutex_ held. Clearing the id makes a second call do nothing.
void PlayBarController::Unsubscribe()
{
    if (!meterSubscriberId_.empty() && !streamId_.empty()) {
        UnsubscribeEverywhere(streamId_, meterSubscriberId_);
    }
    meterSubscriberId_.clear();
}

void PlayBarController::SetActiveStream(std::shared_ptr<StreamItem> stream)
{
    // Without a live room nothing changes, not even for a null stream.
    const auto room = LiveRoom();
    if (!room) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (stream == stream_) {
        return;
    }
    // Must come before streamId_ is cleared, since the subscription is found by both ids.
    Unsubscribe();
    streamId_.clear();
    // Only the active stream's pop-out state is followed; an earlier stream is let go.
    if (poppedOutConnection_) {
        disconnect(poppedOutConnection_);
        poppedOutConnection_ = {};
    }
    stream_ = std::move(stream);
    // With no stream these are only placeholders; the test below catches null before either is
    // used.
    const StreamType type = stream_ ? stream_->GetStreamType() : StreamType::Participant;
    const StreamDirection direction = stream_ ? stream_->GetStreamDirection() : StreamDirection::Outgoing;

    // A participant's stream hides the bar just as null does, but stays in stream_. streamId_
    // stays empty and no meter is subscribed.
    if (!stream_ || type == StreamType::Participant) {
        SetPlayBarVisible(false);
        SetStreamName(QString());
        SetPlaybackControlsVisible(false);
        SetCurrentTimeVisible(false);
        SetAudioLevelsVisible(false);
        SetAudioLossless(false);
        SetVolumeControlVisible(false);
        SetVolumeControlEnabled(false);
        SetMetadataButtonVisible(false);
        return;
    }

    const Halvoren::StreamIdentifier identifier = stream_->GetID();
    streamId_ = identifier.ToString(true);
    SetStreamName(stream_->GetSourceName());
    const bool controllable = IsControllableStreamType(type);
    SetPlaybackControlsVisible(controllable);
    SetCurrentTimeVisible(controllable);
    // Silences the previous stream's levels, so they are not shown for the new one before its
    // first reading.
    SetAudioLevels({});
    SetAudioLevelsVisible(stream_->HasAudioSource());
    SetAudioLossless(stream_->IsAudioLossless());
    // An outgoing stream can always be adjusted here. An incoming controllable one shows the
    // control but enables it for its owner only, until the state update below applies the
    // snapshot's privileges. An incoming OVL stream shows no volume control.
    SetVolumeControlVisible(direction == StreamDirection::Outgoing || controllable);
    if (direction == StreamDirection::Outgoing) {
        SetVolumeControlEnabled(true);
    } else if (!controllable) {
        SetVolumeControlEnabled(false);
    } else {
        SetVolumeControlEnabled(identifier.ownerID == LocalUserID());
    }

    // The callback holds the relay weakly and not the controller itself, so a meter that outlives
    // the controller finds nothing to call.
    const std::weak_ptr<MeterRelay> relay = meterRelay_;
    const auto onLevels = [relay](const std::vector<double>& levels, double minimum, double maximum) {
        const auto cell = relay.lock();
        if (!cell) {
            return;
        }
        // Held while posting, so the destructor cannot clear the target between the test and the
        // post. An event already queued is dropped with its receiver, which is why the lambda may
        // use the bare pointer.
        std::lock_guard relayLock(cell->mutex);
        if (cell->target) {
            QMetaObject::invokeMethod(
                cell->target,
                [target = cell->target, levels, minimum, maximum] { target->ApplyMeterLevels(levels, minimum, maximum); },
                Qt::QueuedConnection);
        }
    };
    // The direction chooses the manager that meters the stream. If either the room or that manager
    // is absent, the subscriber id stays empty.
    if (const auto video = Halvoren::VideoRoom::Instance()) {
        if (direction == StreamDirection::Incoming) {
            if (const auto incoming = video->GetIncomingStreamManager()) {
                meterSubscriberId_ = incoming->SubscribeToAudioMeter(streamId_, onLevels);
            }
        } else if (const auto outgoing = video->GetOutgoingStreamManager()) {
            meterSubscriberId_ = outgoing->SubscribeToAudioMeter(streamId_, onLevels);
        }
    }
    // The bar is still shown without a meter; its levels just stay silent.
    if (meterSubscriberId_.empty()) {
        LOG(Logger::Warning, kCategory, "Failed to subscribe to stream audio level meter");
    }

    SetMetadataButtonVisible(true);
    // Runs before the bar is made visible, so it appears with the state of the new stream when a
    // snapshot is there.
    UpdateActiveStreamPlaybackState();
    SetPlayBarVisible(true);
    // Forgets the last place previewed: the same position in the new stream is another picture and
    // must be asked for.
    lastPreviewMs_ = -1;

    StreamItem* item = stream_.get();
    // The bare item pointer holds because stream_ keeps the item alive and this connection is cut
    // before stream_ is replaced. Capturing the shared pointer would make the item keep itself
    // alive through its own connection.
    poppedOutConnection_ = connect(item, &StreamItem::IsPoppedOutChanged, this,
                                   [this, item] { SetPlayBarPoppedOut(item->IsPoppedOut()); });
}

void PlayBarController::UpdateActiveStreamPlaybackState()
{
    std::lock_guard lock(mutex_);
    auto* manager = GetActivePlaybackManager();
    const auto room = LiveRoom();
    if (!manager || !room || !stream_) {
        return;
    }
    SetStreamName(stream_->GetSourceName());
    SetAudioLossless(stream_->IsAudioLossless());
    // With no snapshot the name and the lossless mark are already refreshed, and everything else
    // keeps its last value.
    const auto snapshot = manager->GetSharedPlaybackInfo(streamId_);
    if (!snapshot) {
        return;
    }
    // The duration must be set before the controls are decided below, which read durationMs_.
    SetTotalTime(snapshot->duration);
    SetCurrentTimeMillis(snapshot->progress);
    SetPaused(snapshot->isPaused);

    const StreamType type = stream_->GetStreamType();
    const bool outgoing = stream_->GetStreamDirection() == StreamDirection::Outgoing;
    const bool everyone = snapshot->privileges == 1;
    const RoomMode mode = LocalRoomMode();
    // The local mode can forbid control whatever the stream is. Otherwise it takes an outgoing
    // stream, a DAM stream or privileges for everyone: an incoming File stream with privileges 0
    // cannot be controlled, and with 1 it can.
    SetCanControlPlayback(mode != RoomMode::ViewOnly && mode != RoomMode::Recording
                          && (outgoing || type == StreamType::DAM || everyone));
    // Without a known length there is nothing to seek in, so a controllable stream with duration 0
    // shows no controls until a snapshot brings one.
    const bool controls = IsControllableStreamType(type) && durationMs_ > 0;
    SetPlaybackControlsVisible(controls);
    SetCurrentTimeVisible(controls);
    // A negative volume in the snapshot leaves the shown volume as it is.
    if (snapshot->volume >= 0 && snapshot->volume != currentVolume_) {
        SetCurrentVolume(snapshot->volume);
    }
    // Unlike playback control, volume does not depend on the room mode, and the owner of an
    // incoming URL or File stream may set it without the shared privilege.
    if (outgoing || type == StreamType::DAM || everyone) {
        SetVolumeControlEnabled(true);
    } else if (type == StreamType::URL || type == StreamType::File) {
        SetVolumeControlEnabled(stream_->GetID().ownerID == LocalUserID());
    } else {
        SetVolumeControlEnabled(false);
    }
    // Only DAM snapshots drive the buffering mark; for other types it is left untouched.
    if (type == StreamType::DAM) {
        SetBuffering(snapshot->isBuffering);
    }
}

void PlayBarController::RemoveStreamIfExists(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto room = LiveRoom();
    if (!room) {
        return;
    }
    // Done for whichever stream is removed, active or not; the bar itself reacts only when the id
    // is the active one.
    if (const auto manager = room->GetStreamPlaybackManager()) {
        manager->RemoveStreamDataChannel(streamId);
    }
    if (stream_ && streamId_ == streamId) {
        // Clears the stream before the signal, so a handler of streamRemoved already finds no
        // active stream.
        SetActiveStream(nullptr);
        Q_EMIT streamRemoved();
    }
}

// Maps decibels to a share of the meter's range: with -60 to 0, a level of -15 becomes 45 / 60 =
// 0.75. Levels under the minimum become 0, but those over the maximum are not capped: 3 gives
// 1.05. An empty range gives 0 for each channel, which avoids dividing by zero.
void PlayBarController::ApplyMeterLevels(const std::vector<double>& levels, double minimumDB, double maximumDB)
{
    QList<double> normalised;
    normalised.reserve(static_cast<qsizetype>(levels.size()));
    const double range = maximumDB - minimumDB;
    for (const double level : levels) {
        const double value = range != 0 ? (level - minimumDB) / range : 0.0;
        normalised.push_back(value < 0 ? 0.0 : value);
    }
    SetAudioLevels(normalised);
}

// Commands.

int64_t PlayBarController::MillisForProgress(double progress) const
{
    return RoundHalfAwayFromZero(progress * static_cast<double>(durationMs_));
}

void PlayBarController::activeStreamPlay()
{
    std::lock_guard lock(mutex_);
    if (auto* manager = GetActivePlaybackManager()) {
        manager->PlayStream(streamId_);
    }
}

void PlayBarController::activeStreamPause()
{
    std::lock_guard lock(mutex_);
    if (auto* manager = GetActivePlaybackManager()) {
        manager->PauseStream(streamId_);
    }
}

void PlayBarController::activeStreamNextFrame()
{
    std::lock_guard lock(mutex_);
    if (auto* manager = GetActivePlaybackManager()) {
        // The same call as in activeStreamSeek, but with the flag set the number is a step of one
        // and not a position in milliseconds.
        manager->SeekStream(streamId_, 1, true);
    }
}

void PlayBarController::activeStreamPrevFrame()
{
    std::lock_guard lock(mutex_);
    if (auto* manager = GetActivePlaybackManager()) {
        manager->SeekStream(streamId_, -1, true);
    }
}

void PlayBarController::activeStreamSeek(double progress)
{
    std::lock_guard lock(mutex_);
    if (auto* manager = GetActivePlaybackManager()) {
        manager->SeekStream(streamId_, MillisForProgress(progress), false);
    }
}

// currentVolume_ is not touched here; it follows when a poll reads the new volume from the
// manager's snapshot.
void PlayBarController::activeStreamSetVolume(double volume)
{
    std::lock_guard lock(mutex_);
    if (auto* manager = GetActivePlaybackManager()) {
        manager->SetStreamVolume(streamId_, volume);
    }
}

// Uses the same rounding as activeStreamSeek, so the time shown for a place is the one a seek
// there asks for.
QString PlayBarController::getTimeForProgress(double progress) const
{
    return ComposeTimeString(MillisForProgress(progress));
}

// Preview.

void PlayBarController::SetPreviewProgress(double progress)
{
    std::lock_guard lock(mutex_);
    if (!preview_ || !stream_) {
        SetHasPreview(false);
        return;
    }
    auto* manager = GetActivePlaybackManager();
    if (!manager) {
        return;
    }
    const int64_t position = MillisForProgress(progress);
    // Small pointer moves within one millisecond ask nothing new: with a duration of 10000, both
    // 0.25 and 0.25004 give 2500.
    if (position == lastPreviewMs_) {
        return;
    }
    // The fraction is kept beside the position so that AskAgainForLoadingPreview can repeat the
    // request.
    previewProgress_ = progress;
    lastPreviewMs_ = position;
    std::shared_ptr<Halvoren::VideoFrameBuffer> frame;
    bool loading = false;
    manager->GetStreamPreview(streamId_, position, frame, loading);
    preview_->SetCurrentFrame(frame);
    SetPreviewLoading(loading);
    // A preview still loading counts as present, even with no frame yet. It goes away only when
    // there is neither a frame nor one on its way.
    SetHasPreview(loading || frame != nullptr);
    Q_EMIT PreviewProgressChanged();
}

// A place asked while the capture still makes its previews is asked again until its picture comes: a
// pointer resting on the seek line gets it without moving.
void PlayBarController::AskAgainForLoadingPreview()
{
    std::lock_guard lock(mutex_);
    // A negative position means that no place has been asked for since the stream was set.
    if (!previewLoading_ || lastPreviewMs_ < 0)
        return;
    // Without this reset SetPreviewProgress would see an unchanged position and return at once. It
    // stores the position again when it asks.
    lastPreviewMs_ = -1;
    SetPreviewProgress(previewProgress_);
}

// Derived values.

double PlayBarController::GetVideoProgress() const
{
    if (positionMs_ > 0 && durationMs_ > 0) {
        return static_cast<double>(positionMs_) / static_cast<double>(durationMs_);
    }
    return 0.0;
}

double PlayBarController::GetDefaultVolumePosition() const
{
    return Halvoren::AudioUtils::GetDefaultVolumePosition();
}

// From -60 dB down the volume reads as silence. Above that it has one decimal, and a plus sign
// only when positive: 6 gives "+6.0dB", 0 gives "0.0dB" and -12.34 gives "-12.3dB".
QString PlayBarController::GetCurrentVolumeDB() const
{
    const double db = Halvoren::AudioUtils::ConvertVolumePositionToDB(currentVolume_);
    if (db <= -60.0) {
        return QStringLiteral("-∞dB");
    }
    return (db > 0 ? QStringLiteral("+") : QString()) + QString::number(db, 'f', 1) + QStringLiteral("dB");
}

// Plain setters: each announces a change only.

#define PLAYBAR_SETTER(Name, Type, member, Signal)                                                                     \
    void PlayBarController::Name(Type value)                                                                           \
    {                                                                                                                  \
        if (member == value) {                                                                                         \
            return;                                                                                                    \
        }                                                                                                              \
        member = value;                                                                                                \
        Q_EMIT Signal();                                                                                               \
    }

// These take no lock themselves. SetActiveStream and the poll call them with mutex_ held, so a
// directly connected handler runs under that lock and may read back through the locking getters
// only because the mutex is recursive.
PLAYBAR_SETTER(SetPlayBarVisible, bool, playBarVisible_, PlayBarVisibleChanged)
PLAYBAR_SETTER(SetPlayBarPoppedOut, bool, poppedOut_, PlayBarPoppedOutChanged)
PLAYBAR_SETTER(SetStreamName, const QString&, streamName_, StreamNameChanged)
PLAYBAR_SETTER(SetPlaybackControlsVisible, bool, playbackControlsVisible_, PlaybackControlsVisibleChanged)
PLAYBAR_SETTER(SetCurrentTimeVisible, bool, currentTimeVisible_, CurrentTimeVisibleChanged)
PLAYBAR_SETTER(SetAudioLevelsVisible, bool, audioLevelsVisible_, AudioLevelsVisibleChanged)
PLAYBAR_SETTER(SetAudioLossless, bool, audioLossless_, IsAudioLosslessChanged)
PLAYBAR_SETTER(SetVolumeControlVisible, bool, volumeControlVisible_, VolumeControlVisibleChanged)
PLAYBAR_SETTER(SetVolumeControlEnabled, bool, volumeControlEnabled_, VolumeControlEnabledChanged)
PLAYBAR_SETTER(SetMetadataButtonVisible, bool, metadataButtonVisible_, MetadataButtonVisibleChanged)
PLAYBAR_SETTER(SetPaused, bool, paused_, IsPausedChanged)
PLAYBAR_SETTER(SetCanControlPlayback, bool, canControlPlayback_, CanControlPlaybackChanged)
PLAYBAR_SETTER(SetCurrentVolume, double, currentVolume_, CurrentVolumeChanged)
PLAYBAR_SETTER(SetBuffering, bool, buffering_, IsBufferingChanged)
PLAYBAR_SETTER(SetHasPreview, bool, hasPreview_, HasPreviewChanged)
PLAYBAR_SETTER(SetPreviewLoading, bool, previewLoading_, IsPreviewLoadingChanged)

#undef PLAYBAR_SETTER

void PlayBarController::SetFullScreen(bool fullScreen)
{
    // Written out because its signal carries the new value, which the macro's signals do not.
    if (fullScreen == fullScreen_) {
        return;
    }
    fullScreen_ = fullScreen;
    Q_EMIT FullScreenChanged(fullScreen);
}

// Progress is position over duration, so a change of either one must announce it too.
void PlayBarController::SetTotalTime(int64_t millis)
{
    if (millis == durationMs_) {
        return;
    }
    durationMs_ = millis;
    Q_EMIT TotalTimeChanged();
    Q_EMIT VideoProgressChanged();
}

void PlayBarController::SetCurrentTimeMillis(int64_t millis)
{
    if (millis == positionMs_) {
        return;
    }
    positionMs_ = millis;
    Q_EMIT CurrentTimeChanged();
    Q_EMIT VideoProgressChanged();
}

// An empty list silences the meter without dropping channels: 0.4 and 0.2 become 0 and 0, so the
// number of bars stays. A list of another length replaces the channels.
void PlayBarController::SetAudioLevels(const QList<double>& levels)
{
    if (levels.isEmpty()) {
        // An empty reading keeps the channels, silent.
        bool changed = false;
        for (double& level : audioLevels_) {
            changed = changed || level != 0.0;
            level = 0.0;
        }
        // Levels that are already silent send no signal, so repeated empty readings cost QML
        // nothing.
        if (changed) {
            Q_EMIT AudioLevelsChanged();
        }
        return;
    }
    // The size is compared first, which keeps the index within both lists in the loop below.
    bool same = levels.size() == audioLevels_.size();
    for (qsizetype i = 0; same && i < levels.size(); ++i) {
        // A level that is not a number never equals anything: it counts as a change.
        same = levels[i] == audioLevels_[i];
    }
    if (same) {
        return;
    }
    audioLevels_ = levels;
    Q_EMIT AudioLevelsChanged();
}
