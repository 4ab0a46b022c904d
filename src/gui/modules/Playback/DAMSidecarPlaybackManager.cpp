/*
 * Keeps this client's captures of sidecar streams in step with the playback status the sidecar
 * sends. A status message starts captures for newly listed streams, corrects those already
 * registered and ends those no longer listed. Play, pause and seek commands go to the sidecar, and
 * the capture follows when a later status reports the change. Files are opened on a one-thread
 * pool, while registration returns to this object's thread. mutex_ guards records_ and watchers_
 * and must be recursive, since methods holding it call others that lock it again. Both maps are
 * keyed by the server stream ID; captures and fileInfos_ go by the identifier string.
 */
#include "modules/Playback/DAMSidecarPlaybackManager.h"

#include <QCoreApplication>
#include <QPointer>
#include "modules/Playback/OwnStreams.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "backend/Exception.h"
#include "capture/StreamCapture.h"
#include "capture/StreamSettings.h"
#include "capture/StreamUtils.h"
#include "capture/file/VideoFileCapture.h"
#include "capture/file/VideoFileMetadata.h"
#include "log/Logger.h"
#include "modules/DAMStreamMetadata/DAMStreamMetadataController.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

using Halvoren::Logger;
using Halvoren::Backend::DAMServiceClient;

using Halvoren::Playback::OutgoingStreams;
using Halvoren::Playback::OwnCapture;

namespace {

constexpr const char* kCategory = "DAMPlayback";
// How close to its end a capture counts as finished: at a length of 10000 ms, position 9950
// restarts it and 9949 does not.
constexpr int64_t kLoopWindowMs = 50;
// The capture reports its volume as a float and the sidecar as a double, so an exact comparison
// would see a difference in values such as 0.1 and set the volume again at each status.
constexpr double kVolumeEpsilon = 0.001;

QString PlaybackInstructionFailed()
{
    return QString::fromStdString(
        SharedPlaybackError::SharedPlaybackErrorTypeToString(SharedPlaybackError::PlaybackInstructionFailed));
}

// A future that has already failed, so that callers get an early error the same way as a later
// one: their then() steps are skipped and onFailed() runs. The future is taken before the promise
// goes out of scope and shares its state.
template <typename T>
QFuture<T> FailedFuture(const Halvoren::Backend::Exception& error)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

// Built from the sidecar's entry alone, so the same entry gives the same identifier whenever it is
// computed.
Halvoren::StreamIdentifier IdentifierOf(const DAMSidecarPlaybackManager::SidecarStream& entry)
{
    return Halvoren::StreamIdentifier(Halvoren::StreamType::DAM, entry.id, entry.ownerId,
                                      {.ovlSourceType = {}, .damIntegrationType = static_cast<int32_t>(entry.type),
                                       .remoteAppID = {}});
}

} // namespace

// Compares without touching the capture; UpdateDAMPlaybackStatus carries out the result. The
// corrections are independent, so one status can ask for a toggle, a restart, a seek and a volume
// change together.
DAMSidecarPlaybackManager::PlaybackSync DAMSidecarPlaybackManager::DecideSync(const SidecarStream& entry,
                                                                              const LocalPlayback& local,
                                                                              int64_t toleranceMs)
{
    PlaybackSync sync;
    // A paused entry wins over buffering. An entry that is buffering but not paused gives no
    // toggle, so the capture is left as it is until the sidecar has finished loading. With the
    // entry playing and the capture paused, the result is Play.
    if (entry.isBuffering != local.buffering || entry.isPaused != local.paused) {
        if (entry.isPaused)
            sync.toggle = PlaybackSync::Toggle::Pause;
        else if (!entry.isBuffering)
            sync.toggle = PlaybackSync::Toggle::Play;
    }
    // Only a known length has an end: a capture that cannot tell yet reports 0 and 0, and restarting
    // it at every status would force play on everybody and flood the sidecar.
    if (local.duration > 0 && std::llabs(local.duration - local.position) <= kLoopWindowMs)
        sync.restart = true;
    // A paused picture must show the exact position, so a difference of 1 ms already seeks. During
    // playback some lag is normal: with a tolerance of 500, a drift of 500 is left alone and 501
    // seeks.
    const int64_t drift = std::llabs(local.position - entry.progressMilliseconds);
    if (entry.isPaused ? drift != 0 : drift > toleranceMs)
        sync.seekTo = entry.progressMilliseconds;
    if (std::fabs(static_cast<double>(local.volume) - entry.volume) > kVolumeEpsilon)
        sync.volume = static_cast<float>(entry.volume);
    return sync;
}

// Lengthens a step to one frame and keeps its direction: with 40 ms frames, 10 becomes 40, -10
// becomes -40 and -100 stays. A step of 0 counts as forward and becomes 40.
int64_t DAMSidecarPlaybackManager::RelativeSeekStep(int64_t millis, int64_t frameDuration)
{
    if (std::llabs(millis) < frameDuration)
        return millis < 0 ? -frameDuration : frameDuration;
    return millis;
}

// Widens the tolerance after a slow seek; otherwise the time lost in seeking could itself count as
// drift and cause the next seek. With a tolerance of 100, a seek of 200 ms gives 300, while one of
// 80 ms leaves 100. The value never shrinks.
int64_t DAMSidecarPlaybackManager::RaisedTolerance(int64_t toleranceMs, int64_t elapsedMs)
{
    return elapsedMs > toleranceMs ? static_cast<int64_t>(static_cast<double>(elapsedMs) * 1.5) : toleranceMs;
}

// The client may be null; methods that need the sidecar then return early or report a failure.
DAMSidecarPlaybackManager::DAMSidecarPlaybackManager(std::string userId, bool ownStreamsOnly,
                                                     std::shared_ptr<DAMServiceClient> client)
    : userId_(std::move(userId)), ownStreamsOnly_(ownStreamsOnly),
      capturePool_(std::make_unique<Halvoren::ThreadPool>(1)), client_(std::move(client))
{
    if (client_) {
        // Direct connections run the handlers on the thread that emits the signal, so they take
        // mutex_ for the maps and pass the work on the capture to the application's thread.
        connect(client_.get(), &DAMServiceClient::PlaybackStatusUpdated, this,
                &DAMSidecarPlaybackManager::ProcessDAMStatusMessage, Qt::DirectConnection);
        connect(client_.get(), &DAMServiceClient::PlaybackErrorReceived, this,
                &DAMSidecarPlaybackManager::ProcessDAMErrorMessage, Qt::DirectConnection);
    }
}

DAMSidecarPlaybackManager::~DAMSidecarPlaybackManager()
{
    // The worker finishes the capture it is on while every member is still whole; queued ones are dropped.
    stopping_ = true;
    capturePool_.reset();
}

// The record must not be null, and it replaces one with the same server stream ID. std::move is
// only a cast here, so the key is still read from a valid pointer before the assignment takes it.
void DAMSidecarPlaybackManager::AddRecord(std::shared_ptr<DAMPlaybackInfo> record)
{
    std::lock_guard lock(mutex_);
    records_[record->serverStreamId] = std::move(record);
}

std::optional<Halvoren::Backend::AuthToken> DAMSidecarPlaybackManager::SidecarToken() const
{
    return client_ ? client_->GetSidecarToken() : std::nullopt;
}

// The caller shares ownership, so the record stays valid even if RemoveDAMStream drops it from the
// map meanwhile.
std::shared_ptr<DAMPlaybackInfo> DAMSidecarPlaybackManager::GetDAMPlaybackInfo(const std::string& serverStreamId)
{
    std::lock_guard lock(mutex_);
    const auto found = records_.find(serverStreamId);
    return found == records_.end() ? nullptr : found->second;
}

// Searches record by record, because the map is keyed by the server's ID and not by the identifier
// string that the play bar uses.
std::shared_ptr<DAMPlaybackInfo> DAMSidecarPlaybackManager::GetDAMPlaybackInfoByStreamId(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    for (const auto& [key, record] : records_) {
        if (record->streamIdentifier == streamId) {
            return record;
        }
    }
    return nullptr;
}

bool DAMSidecarPlaybackManager::DAMStreamExists(const std::string& serverStreamId)
{
    return GetDAMPlaybackInfo(serverStreamId) != nullptr;
}

bool DAMSidecarPlaybackManager::DAMStreamExistsByStreamId(const std::string& streamId)
{
    return GetDAMPlaybackInfoByStreamId(streamId) != nullptr;
}

// Asking creates the watcher when there is none, so use HasStartDAMCaptureWatcher for a mere
// check.
std::shared_ptr<DAMSidecarPlaybackManager::Watcher>
DAMSidecarPlaybackManager::GetStartDAMCaptureWatcher(const std::string& serverStreamId)
{
    std::lock_guard lock(mutex_);
    auto& watcher = watchers_[serverStreamId];
    if (!watcher)
        watcher = std::make_shared<Watcher>();
    return watcher;
}

void DAMSidecarPlaybackManager::ResetStartDAMCaptureWatcher(const std::string& serverStreamId)
{
    std::lock_guard lock(mutex_);
    watchers_.erase(serverStreamId);
}

bool DAMSidecarPlaybackManager::HasStartDAMCaptureWatcher(const std::string& serverStreamId)
{
    std::lock_guard lock(mutex_);
    return watchers_.count(serverStreamId) > 0;
}

// Takes the server stream ID. Without a client the answer is an empty entity, not a failure.
QFuture<Halvoren::Backend::DAMItemEntity>
DAMSidecarPlaybackManager::GetDAMFileInfoByStreamId(const std::string& serverStreamId)
{
    if (!client_)
        return QtFuture::makeReadyFuture(Halvoren::Backend::DAMItemEntity{});
    return client_->GetFileInfo(serverStreamId);
}

// Replies continue on the application and reach this object through a guard: Qt 6.4 asserts when a
// continuation's context object has gone before its future finishes (a panel closed mid-request).
void DAMSidecarPlaybackManager::ProcessDAMStatusMessage(const std::list<SidecarStream>& streams)
{
    // IDs the sidecar still lists. Streams skipped by ownStreamsOnly_ are left out, so the sweep
    // below treats them as gone.
    std::vector<std::string> seen;
    for (const auto& entry : streams) {
        if (ownStreamsOnly_ && entry.ownerId != userId_)
            continue;
        seen.push_back(entry.id);
        // For a registered stream the future is ready at once and the status is applied. If
        // starting the capture fails, this step is skipped.
        StartDAMCapture(entry).then(QCoreApplication::instance(), [this, guard = QPointer(this)](const SidecarStream& started) { if (!guard) return; UpdateDAMPlaybackStatus(started); });
    }
    std::lock_guard lock(mutex_);
    // The IDs are collected first because EndDAMCapture erases from records_, which would
    // invalidate the iterator of the loop over it.
    std::vector<std::string> gone;
    for (const auto& [id, record] : records_) {
        if (std::find(seen.begin(), seen.end(), id) == seen.end())
            gone.push_back(id);
    }
    for (const auto& id : gone)
        EndDAMCapture(id);
}

// Starts at most one capture per stream. For a stream that is registered or still being opened it
// returns the entry unchanged; in the second case UpdateDAMPlaybackStatus finds no record and does
// nothing. After a failed attempt there is neither a record nor a running watcher, so the next
// status that lists the stream tries again.
QFuture<DAMSidecarPlaybackManager::SidecarStream> DAMSidecarPlaybackManager::StartDAMCapture(const SidecarStream& entry)
{
    std::lock_guard lock(mutex_);
    const auto watcher = GetStartDAMCaptureWatcher(entry.id);
    if (records_.count(entry.id) > 0 || watcher->isRunning())
        return QtFuture::makeReadyFuture(entry);
    const auto token = SidecarToken();
    if (!token)
        return FailedFuture<SidecarStream>(Halvoren::Backend::Exception("No access token.", {}));
    auto promise = std::make_shared<QPromise<SidecarStream>>();
    watcher->setFuture(promise->future());
    // Started while the lock is still held: the watcher counts as running only from here on, and a
    // second status arriving before that would queue the same capture again.
    promise->start();
    capturePool_->Enqueue([this, promise, entry, token = *token] { RunCapture(promise, entry, token); });
    return promise->future();
}

// Runs on the pool's worker, since reading the file's metadata may take long. Each path has to
// finish the promise or hand it on, because an unfinished one keeps the watcher running and blocks
// further attempts for this stream.
void DAMSidecarPlaybackManager::RunCapture(const std::shared_ptr<QPromise<SidecarStream>>& promise,
                                           const SidecarStream& entry, const Halvoren::Backend::AuthToken& token)
{
    const Halvoren::Backend::Exception failed("Failed to get file metadata", {});
    if (stopping_) {
        promise->setException(failed);
        promise->finish();
        return;
    }
    const Halvoren::FileLocation location{entry.videoUrl, {}};
    const std::optional<Halvoren::VideoFileMetadata> metadata = Halvoren::VideoFileMetadata::Read(location, true, token);
    const Halvoren::StreamIdentifier identifier = IdentifierOf(entry);
    const std::string streamId = identifier.ToString(true);
    const auto outgoing = OutgoingStreams();
    if (metadata && outgoing) {
        // The capture takes its format from the file's own metadata; the resolution is the nearest
        // supported one, and the bit rate follows from it.
        const auto resolution = Halvoren::StreamUtils::GetNearestResolutionForDimensions(metadata->width, metadata->height);
        const int bitrate = Halvoren::StreamUtils::GetDefaultBitRateForResolution(resolution);
        Halvoren::DAMStreamSettings settings;
        settings.integrationType = entry.type;
        settings.coreID = entry.id;
        auto& file = settings.parameters;
        file.locationKind = 1;
        file.location = location;
        file.displayName = entry.id;
        file.authToken = token;
        file.useHardwareAcceleration = metadata->hardwareAccelerationAvailable;
        file.fastSeek = true;
        file.playbackControlPrivileges = Halvoren::PlaybackControlPrivileges::OnlyLocal;
        file.video.resolution = resolution;
        file.video.frameRate = metadata->frameRate;
        file.video.pixelFormat = metadata->pixelFormat;
        file.video.colorCharacteristics = metadata->colorCharacteristics;
        file.audio.sampleRate = metadata->audioSampleRate;
        file.audio.channelLayout = metadata->audioChannelLayout;
        // The same value for both limits pins the bit rate to the default for the resolution.
        file.minBitRate = bitrate;
        file.maxBitRate = bitrate;
        if (outgoing->StartCapture(streamId, settings, false)) {
            // Registration is queued to this object's thread. With this object as the context, Qt
            // discards the call if the object is destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this, promise, entry, identifier] {
                    // Reports the stream as buffering until the first UpdateDAMPlaybackStatus
                    // sends the capture's real state.
                    if (client_)
                        client_->SetStreamStatus(entry.id, true);
                    Register(promise, entry, identifier);
                },
                Qt::QueuedConnection);
            return;
        }
        outgoing->EndCapture(streamId, true);
    }
    // The exception is stored now, but for an own stream the promise finishes only once the
    // sidecar has answered the removal. Until then the watcher still runs, which keeps another
    // status from opening the same file again.
    promise->setException(failed);
    // Only the starter takes a sidecar stream down: another participant's file that this client cannot
    // open stays for everybody else.
    if (!client_ || entry.ownerId != userId_) {
        promise->finish();
        return;
    }
    client_->RemoveStream(entry.id)
        .then(QCoreApplication::instance(), [this, promise, id = entry.id, guard = QPointer(this)] { if (!guard) return;
            RemoveDAMStream(id);
            promise->finish();
        })
        .onFailed(QCoreApplication::instance(), [promise] { promise->finish(); });
}

// Makes the started capture known. The record goes in before the promise finishes, because the
// waiting continuations look it up: UpdateDAMPlaybackStatus to apply the first status, WhenStarted
// to store the file ID.
void DAMSidecarPlaybackManager::Register(const std::shared_ptr<QPromise<SidecarStream>>& promise,
                                         const SidecarStream& entry, const Halvoren::StreamIdentifier& identifier)
{
    std::lock_guard lock(mutex_);
    records_[entry.id] = std::make_shared<DAMPlaybackInfo>(entry.id, entry.ownerId, entry.type, identifier);
    const std::string streamId = identifier.ToString(true);
    if (client_) {
        // File information serves the metadata panel only, so a failed request is ignored and the
        // stream plays on. It is kept in fileInfos_ even without a panel, for one that is set
        // later.
        client_->GetFileInfo(entry.id)
            .then(QCoreApplication::instance(),
                  [this, streamId, guard = QPointer(this)](const Halvoren::Backend::DAMItemEntity& file) { if (!guard) return;
                      fileInfos_[streamId] = file;
                      if (panel_)
                          panel_->AddFileInfo(streamId, file);
                  })
            .onFailed(QCoreApplication::instance(), [] {});
    }
    if (const auto outgoing = OutgoingStreams())
        outgoing->AddOutgoingStream(streamId);
    promise->addResult(entry);
    promise->finish();
}

// Applies one sidecar entry to the local capture. It does nothing while the stream has no record
// or its capture is not a video file.
void DAMSidecarPlaybackManager::UpdateDAMPlaybackStatus(const SidecarStream& entry)
{
    const auto record = GetDAMPlaybackInfo(entry.id);
    if (!record)
        return;
    const std::string streamId = record->streamIdentifier.ToString(true);
    const auto file = std::dynamic_pointer_cast<Halvoren::Stream::VideoFileCaptureInterface>(OwnCapture(streamId));
    if (!file)
        return;
    LocalPlayback local;
    local.volume = file->GetCaptureVolume();
    file->GetDurationAndPosition(local.duration, local.position);
    local.paused = file->IsPaused();
    local.buffering = file->IsBuffering();
    // Buffering on either side counts, and GetSharedPlaybackInfo shows this combined value.
    record->isBuffering = local.buffering || entry.isBuffering;
    const PlaybackSync sync = DecideSync(entry, local, record->seekToleranceMs.load());
    if (sync.toggle == PlaybackSync::Toggle::Pause)
        file->Pause();
    else if (sync.toggle == PlaybackSync::Toggle::Play)
        file->Play();
    // A restart goes through the sidecar and so affects the shared stream, whereas the toggle
    // above and the seek and volume below change only the local capture.
    if (sync.restart) {
        SeekStream(streamId, 0, false);
        PlayStream(streamId);
    }
    if (sync.seekTo) {
        // The seek is timed so that a slow file gets a wider tolerance from the next status on.
        const auto started = std::chrono::steady_clock::now();
        file->Seek(*sync.seekTo, false);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        record->seekToleranceMs = RaisedTolerance(record->seekToleranceMs.load(), elapsed.count());
    }
    if (sync.volume)
        file->SetCaptureVolume(*sync.volume);
    // Sends the buffering state read before the corrections above, not the state they lead to.
    if (client_)
        client_->SetStreamStatus(entry.id, local.buffering);
}

// Turns the watcher's signals into a future that yields the server stream ID. The lambdas hold the
// raw pointer, since a shared one would make the watcher keep itself alive through its own
// connections.
QFuture<std::string> DAMSidecarPlaybackManager::OnStartDAMCaptureWatcherUpdated(const std::string& serverStreamId)
{
    std::lock_guard lock(mutex_);
    const auto watcher = GetStartDAMCaptureWatcher(serverStreamId);
    auto promise = std::make_shared<QPromise<std::string>>();
    promise->start();
    Watcher* raw = watcher.get();
    // Qt marks a future that holds an exception as cancelled, so a failed start arrives here.
    // Calling result() rethrows the stored exception, which is then passed on to the promise.
    connect(raw, &Watcher::canceled, this, [raw, promise] {
        try {
            promise->addResult(raw->future().result().id);
        } catch (const Halvoren::Backend::Exception& error) {
            promise->setException(error);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    connect(raw, &Watcher::finished, this, [raw, promise, serverStreamId] {
        // A cancelled future emits finished as well; the handler above has dealt with it.
        if (raw->future().isCanceled())
            return;
        promise->addResult(serverStreamId);
        promise->finish();
    });
    return promise->future();
}

// Follows a start request until its capture is registered, then stores the file ID in the record,
// from where RemoveDAMStream reports it. If the start fails, the error passes through to the
// returned future.
QFuture<void> DAMSidecarPlaybackManager::WhenStarted(QFuture<std::string> serverStreamId, const std::string& fileId)
{
    return serverStreamId
        .then(QCoreApplication::instance(),
              [this, guard = QPointer(this)](const std::string& id) { if (!guard) return QFuture<std::string>();
                  LOG(Logger::Debug, kCategory, "Waiting to add stream ID: %s", id.c_str());
                  // The sidecar may list the new stream before it answers the start: a capture that
                  // registered already has nothing more to report, and waiting would never end.
                  if (DAMStreamExists(id))
                      return QtFuture::makeReadyFuture(id);
                  return OnStartDAMCaptureWatcherUpdated(id);
              })
        .unwrap()
        .then(QCoreApplication::instance(), [this, fileId, guard = QPointer(this)](const std::string& id) { if (!guard) return;
            std::lock_guard lock(mutex_);
            // The stream may have been removed again between its registration and this step.
            if (const auto found = records_.find(id); found != records_.end())
                found->second->fileId = fileId;
        });
}

// Stops the user's own streams first, without waiting for the sidecar to confirm; the overload for
// a link leaves them running.
QFuture<void> DAMSidecarPlaybackManager::StartDAMSidecarStream(const std::string& fileId,
                                                               Halvoren::DAMIntegrationType integration,
                                                               Halvoren::PlaybackControlPrivileges privileges)
{
    StopAllLocalDAMSidecarStreams();
    LOG(Logger::Debug, kCategory, "Attempting to start stream: %s", fileId.c_str());
    if (!client_)
        return FailedFuture<void>(Halvoren::Backend::Exception("Failed to start a stream", {}));
    return WhenStarted(client_->StartStream(fileId, integration, privileges), fileId);
}

QFuture<void> DAMSidecarPlaybackManager::StartDAMSidecarStream(const std::string& link,
                                                               Halvoren::PlaybackControlPrivileges privileges)
{
    LOG(Logger::Debug, kCategory, "Attempting to start stream: %s", link.c_str());
    if (!client_)
        return FailedFuture<void>(Halvoren::Backend::Exception("Failed to start a stream", {}));
    // The link takes the place of the file ID, so DAMSidecarStreamRemoved later carries the link.
    return WhenStarted(client_->StartStream(link, privileges), link);
}

// Ends the capture before the record goes, because the record holds the identifier that the
// capture is known by. An unknown ID is ignored.
void DAMSidecarPlaybackManager::EndDAMCapture(const std::string& serverStreamId)
{
    std::lock_guard lock(mutex_);
    const auto record = GetDAMPlaybackInfo(serverStreamId);
    if (!record)
        return;
    const auto watcher = GetStartDAMCaptureWatcher(serverStreamId);
    if (const auto outgoing = OutgoingStreams())
        outgoing->EndCapture(record->streamIdentifier.ToString(true), true);
    Q_EMIT watcher->finished();
    RemoveDAMStream(serverStreamId);
}

// Drops only the bookkeeping; ending the capture is up to the caller. Returns whether there was a
// record.
bool DAMSidecarPlaybackManager::RemoveDAMStream(const std::string& serverStreamId)
{
    LOG(Logger::Debug, kCategory, "Removing DAM stream: server ID = %s", serverStreamId.c_str());
    std::lock_guard lock(mutex_);
    const auto found = records_.find(serverStreamId);
    const bool had = found != records_.end();
    // Emitted before the erase, while the record's file ID can still be read, and with mutex_
    // held. Directly connected slots therefore run inside the lock and still find the record.
    if (had)
        Q_EMIT DAMSidecarStreamRemoved(found->second->fileId);
    watchers_.erase(serverStreamId);
    records_.erase(serverStreamId);
    return had;
}

// Takes the identifier string, not the server's ID. The panel loses its entry at once, while the
// capture runs on until EndDAMCapture, when a status no longer lists the stream.
QFuture<void> DAMSidecarPlaybackManager::StopDAMSidecarStream(const std::string& streamId)
{
    const auto record = GetDAMPlaybackInfoByStreamId(streamId);
    if (!record || !client_)
        return QtFuture::makeReadyFuture();
    const std::string serverId = record->serverStreamId;
    {
        std::lock_guard lock(mutex_);
        watchers_.erase(serverId);
    }
    fileInfos_.erase(streamId);
    if (panel_)
        panel_->RemoveFileInfo(streamId);
    return client_->RemoveStream(serverId)
        .then(QCoreApplication::instance(), [this, serverId, guard = QPointer(this)] { if (!guard) return QFuture<std::string>(); return OnStartDAMCaptureWatcherUpdated(serverId); })
        .unwrap()
        .then(QCoreApplication::instance(), [this, guard = QPointer(this)](const std::string& id) { if (!guard) return; RemoveDAMStream(id); });
}

// The returned future is finished from the start, so it tells nothing about when the sidecar has
// removed the streams.
QFuture<void> DAMSidecarPlaybackManager::StopAllLocalDAMSidecarStreams()
{
    // IDs are copied under the lock and the streams stopped after it is released, so mutex_ is not
    // held during the requests and the loop does not depend on records_ staying unchanged.
    std::vector<std::string> streams;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, record] : records_) {
            // Another participant's shared file is theirs to stop, at a new file of ours as at our leaving.
            if (record->ownerId == userId_)
                streams.push_back(record->streamIdentifier.ToString(true));
        }
    }
    for (const auto& stream : streams) {
        StopDAMSidecarStream(stream);
    }
    return QtFuture::makeReadyFuture();
}

// Null detaches the panel. A new one is given the information that has already arrived, since
// Register passes on only what comes in while a panel is set.
void DAMSidecarPlaybackManager::SetDAMStreamMetadataController(DAMStreamMetadataController* panel)
{
    panel_ = panel;
    if (!panel_)
        return;
    for (const auto& [streamId, file] : fileInfos_)
        panel_->AddFileInfo(streamId, file);
}

// The user sees one fixed text however many streams are named; the sidecar's own message goes to
// the log only.
void DAMSidecarPlaybackManager::ProcessDAMErrorMessage(DAMServiceClient::PlaybackErrorType, const std::string& message,
                                                       const std::vector<std::string>& streamIds)
{
    LOG(Logger::Warning, kCategory, "Error message received: %s", message.c_str());
    ShowFailure(static_cast<int>(Toast::Type::Error), QStringLiteral("DAM playback error"));
    // These are server stream IDs. The lock is taken anew for each, and IDs without a record are
    // skipped.
    for (const auto& id : streamIds) {
        std::lock_guard lock(mutex_);
        const auto record = GetDAMPlaybackInfo(id);
        if (!record)
            continue;
        if (const auto outgoing = OutgoingStreams())
            outgoing->EndCapture(record->streamIdentifier.ToString(true), true);
        RemoveDAMStream(id);
    }
}

// There are no previews for sidecar streams: a null frame with loading set to false tells the
// caller not to wait for one.
void DAMSidecarPlaybackManager::GetStreamPreview(const std::string&, int64_t,
                                                 std::shared_ptr<Halvoren::VideoFrameBuffer>& frame, bool& loading)
{
    frame.reset();
    loading = false;
}

// Asks the sidecar to seek; the local capture moves when a later status shows the drift. An
// absolute position is passed on as it is, while a relative step needs the local capture for its
// frame duration and is dropped without one.
void DAMSidecarPlaybackManager::SeekStream(const std::string& streamId, int64_t millis, bool relative)
{
    const auto record = GetDAMPlaybackInfoByStreamId(streamId);
    if (!record || !client_) {
        return;
    }
    if (relative) {
        const auto file = std::dynamic_pointer_cast<Halvoren::Stream::VideoFileCaptureInterface>(OwnCapture(streamId));
        if (!file) {
            return;
        }
        // A step shorter than a frame would not move the picture at all.
        millis = RelativeSeekStep(millis, file->GetFrameDuration());
    }
    // The client signals a failed seek by a result of 0 or less, whereas play and pause throw.
    if (client_->SeekStream(record->serverStreamId, millis, relative) <= 0) {
        LOG(Logger::Debug, kCategory, "Seek action failed");
        ShowFailure(static_cast<int>(Toast::Type::Warning), QStringLiteral("Error seeking stream"));
    }
}

// A missing record or client is ignored silently; only a backend exception is logged and shown to
// the user.
void DAMSidecarPlaybackManager::PlayStream(const std::string& streamId)
{
    const auto record = GetDAMPlaybackInfoByStreamId(streamId);
    if (!record || !client_) {
        return;
    }
    try {
        client_->PlayStream(record->serverStreamId);
    } catch (const Halvoren::Backend::Exception& error) {
        LOG(Logger::Error, kCategory, "%s", error.GetDescription().c_str());
        ShowFailure(static_cast<int>(Toast::Type::Error), PlaybackInstructionFailed());
    }
}

void DAMSidecarPlaybackManager::PauseStream(const std::string& streamId)
{
    const auto record = GetDAMPlaybackInfoByStreamId(streamId);
    if (!record || !client_) {
        return;
    }
    try {
        client_->PauseStream(record->serverStreamId);
    } catch (const Halvoren::Backend::Exception& error) {
        LOG(Logger::Error, kCategory, "%s", error.GetDescription().c_str());
        ShowFailure(static_cast<int>(Toast::Type::Error), PlaybackInstructionFailed());
    }
}

// With a record, the volume goes to the sidecar and reaches the capture through a later status.
// Without one, it is set directly on the own capture, if there is one. Unlike seek, play and
// pause, a missing client shows a failure here.
void DAMSidecarPlaybackManager::SetStreamVolume(const std::string& streamId, double volume)
{
    const auto record = GetDAMPlaybackInfoByStreamId(streamId);
    if (!record) {
        if (const auto capture = OwnCapture(streamId)) {
            capture->SetCaptureVolume(static_cast<float>(volume));
        }
        return;
    }
    if (!client_ || client_->SetStreamVolume(record->serverStreamId, volume) <= 0) {
        ShowFailure(static_cast<int>(Toast::Type::Error), PlaybackInstructionFailed());
    }
}

// Empty when this client has no capture for the stream. A capture that is not a video file fills
// in only the volume and the privileges.
std::optional<SharedPlaybackInfo> DAMSidecarPlaybackManager::GetSharedPlaybackInfo(const std::string& streamId)
{
    const auto capture = OwnCapture(streamId);
    if (!capture) {
        return std::nullopt;
    }
    SharedPlaybackInfo info;
    info.volume = capture->GetCaptureVolume();
    info.privileges = 1;
    if (const auto file = std::dynamic_pointer_cast<Halvoren::Stream::VideoFileCaptureInterface>(capture)) {
        file->GetDurationAndPosition(info.duration, info.progress);
        info.isPaused = file->IsPaused();
        // Buffering comes from the record and not from the file, so that it includes the sidecar's
        // side; without a record the default stays.
        if (const auto record = GetDAMPlaybackInfoByStreamId(streamId)) {
            info.isBuffering = record->isBuffering;
        }
    }
    return info;
}
