#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>

#include "backend/AuthToken.h"
#include "backend/DAMIntegrationType.h"
#include "backend/DAMServiceClient.h"
#include "backend/PlaybackControlPrivileges.h"
#include "backend/model/DAMEntities.h"
#include "capture/StreamIdentifier.h"
#include "modules/Playback/SharedPlaybackManagerInterface.h"
#include "threading/ThreadPool.h"

#include "modules/DAMStreamMetadata/DAMStreamMetadataController.h"

// The record of one asset-library stream that the room's playback sidecar plays and this client
// captures.
struct DAMPlaybackInfo {
    DAMPlaybackInfo(std::string serverStreamId, std::string ownerId, Halvoren::DAMIntegrationType integrationType,
                    Halvoren::StreamIdentifier streamIdentifier)
        : serverStreamId(std::move(serverStreamId)), ownerId(std::move(ownerId)), integrationType(integrationType),
          streamIdentifier(std::move(streamIdentifier))
    {
    }

    std::string serverStreamId;
    std::string ownerId;
    Halvoren::DAMIntegrationType integrationType;
    Halvoren::StreamIdentifier streamIdentifier;
    std::string fileId;
    bool isBuffering = false;
    std::atomic<int64_t> seekToleranceMs{5000};
};

// Playback of asset-library files through the room's playback sidecar, which owns their state:
// every client captures the sidecar's video-player URL of each stream as an asset stream and keeps
// it in line with the sidecar's statuses; play bar actions go to the sidecar, whose next status
// brings every client, the sender included, into line.
//
// Threads: statuses, errors, the interface operations, the registration of a started capture, the
// file records and the metadata panel on the main thread; the metadata read and StartCapture on the
// capture pool's one worker, one stream after another. mutex_ (recursive: ending a capture re-enters
// through the room's reaction to it) guards watchers_ and records_; fileInfos_ is main-thread only.
class DAMSidecarPlaybackManager : public SharedPlaybackManagerInterface {
    Q_OBJECT
public:
    using SidecarStream = Halvoren::Backend::DAMServiceClient::Stream;

    // What one status asks of the local capture.
    struct LocalPlayback {
        float volume = 0;
        int64_t duration = 0;
        int64_t position = 0;
        bool paused = false;
        bool buffering = false;
    };
    struct PlaybackSync {
        enum class Toggle { None, Pause, Play };
        Toggle toggle = Toggle::None;
        bool restart = false; // at the end: back to the start and play, through the sidecar
        std::optional<int64_t> seekTo;
        std::optional<float> volume;
        bool operator==(const PlaybackSync&) const = default;
    };
    static PlaybackSync DecideSync(const SidecarStream& entry, const LocalPlayback& local, int64_t toleranceMs);
    // A relative step shorter than a frame becomes one frame in its direction (0 forwards).
    static int64_t RelativeSeekStep(int64_t millis, int64_t frameDuration);
    // The tolerance after a local seek that took `elapsedMs`: only ever raised.
    static int64_t RaisedTolerance(int64_t toleranceMs, int64_t elapsedMs);

    DAMSidecarPlaybackManager(std::string userId, bool ownStreamsOnly,
                              std::shared_ptr<Halvoren::Backend::DAMServiceClient> client);
    ~DAMSidecarPlaybackManager() override;

    // Stops this client's other library streams first, so one library file streams at a time.
    virtual QFuture<void> StartDAMSidecarStream(const std::string& fileId, Halvoren::DAMIntegrationType integration,
                                                Halvoren::PlaybackControlPrivileges privileges);
    // A file by link; stops nothing.
    QFuture<void> StartDAMSidecarStream(const std::string& link, Halvoren::PlaybackControlPrivileges privileges);
    // Null when there is no record under the sidecar's stream ID.
    std::shared_ptr<DAMPlaybackInfo> GetDAMPlaybackInfo(const std::string& serverStreamId);
    std::shared_ptr<DAMPlaybackInfo> GetDAMPlaybackInfoByStreamId(const std::string& streamId);
    bool DAMStreamExists(const std::string& serverStreamId);
    bool DAMStreamExistsByStreamId(const std::string& streamId);
    // Asks the sidecar to remove the stream of the room stream ID; finished at once without a record.
    QFuture<void> StopDAMSidecarStream(const std::string& streamId);
    // The streams this client started (never other participants'); finished at once.
    virtual QFuture<void> StopAllLocalDAMSidecarStreams();
    bool RemoveDAMStream(const std::string& serverStreamId);
    bool IsOwnStreamsOnly() const { return ownStreamsOnly_; }
    void SetDAMStreamMetadataController(DAMStreamMetadataController* panel);
    DAMStreamMetadataController* GetDAMStreamMetadataController() const { return panel_.data(); }
    QFuture<Halvoren::Backend::DAMItemEntity> GetDAMFileInfoByStreamId(const std::string& serverStreamId);
    void ResetStartDAMCaptureWatcher(const std::string& serverStreamId);
    bool HasStartDAMCaptureWatcher(const std::string& serverStreamId);

    // The sidecar client's messages, on the main thread.
    void ProcessDAMStatusMessage(const std::list<SidecarStream>& streams);
    void ProcessDAMErrorMessage(Halvoren::Backend::DAMServiceClient::PlaybackErrorType type, const std::string& message,
                                const std::vector<std::string>& streamIds);

    void GetStreamPreview(const std::string& streamId, int64_t position,
                          std::shared_ptr<Halvoren::VideoFrameBuffer>& frame, bool& loading) override;
    void SeekStream(const std::string& streamId, int64_t millis, bool relative) override;
    void PlayStream(const std::string& streamId) override;
    void PauseStream(const std::string& streamId) override;
    void SetStreamVolume(const std::string& streamId, double volume) override;
    std::optional<SharedPlaybackInfo> GetSharedPlaybackInfo(const std::string& streamId) override;

Q_SIGNALS:
    void DAMSidecarStreamRemoved(const std::string& fileId);

protected:
    // Records are made as captures of the sidecar's streams start; tests add them directly.
    void AddRecord(std::shared_ptr<DAMPlaybackInfo> record);
    // The token of the sidecar's video-player URLs; the client's.
    virtual std::optional<Halvoren::Backend::AuthToken> SidecarToken() const;
    // A finished future with the entry while a capture of it is recorded or starting.
    QFuture<SidecarStream> StartDAMCapture(const SidecarStream& entry);

private:
    using Watcher = QFutureWatcher<SidecarStream>;
    std::shared_ptr<Watcher> GetStartDAMCaptureWatcher(const std::string& serverStreamId);
    QFuture<std::string> OnStartDAMCaptureWatcherUpdated(const std::string& serverStreamId);
    void RunCapture(const std::shared_ptr<QPromise<SidecarStream>>& promise, const SidecarStream& entry,
                    const Halvoren::Backend::AuthToken& token);
    void Register(const std::shared_ptr<QPromise<SidecarStream>>& promise, const SidecarStream& entry,
                  const Halvoren::StreamIdentifier& identifier);
    void EndDAMCapture(const std::string& serverStreamId);
    void UpdateDAMPlaybackStatus(const SidecarStream& entry);
    QFuture<void> WhenStarted(QFuture<std::string> serverStreamId, const std::string& fileId);

    std::string userId_;
    bool ownStreamsOnly_;
    std::map<std::string, std::shared_ptr<Watcher>> watchers_;
    std::unique_ptr<Halvoren::ThreadPool> capturePool_;
    std::map<std::string, std::shared_ptr<DAMPlaybackInfo>> records_;
    std::recursive_mutex mutex_;
    std::shared_ptr<Halvoren::Backend::DAMServiceClient> client_;
    QPointer<DAMStreamMetadataController> panel_;
    std::map<std::string, Halvoren::Backend::DAMItemEntity> fileInfos_;
    std::atomic<bool> stopping_{false};
};
