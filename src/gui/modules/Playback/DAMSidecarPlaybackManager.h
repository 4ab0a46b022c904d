#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <QFuture>

#include "backend/DAMIntegrationType.h"
#include "capture/StreamIdentifier.h"
#include "modules/Playback/SharedPlaybackManagerInterface.h"

namespace Halvoren::Backend {
class DAMServiceClient;
}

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
// play bar actions go to the sidecar, whose statuses bring every client into line.
//
// This form keeps the records, answers the room's questions about them, stops sidecar streams and
// forwards play bar actions; starting local captures from the sidecar's statuses comes with the
// asset-library panel. Threads: the GUI thread; mutex_ (recursive: a stop re-enters through the
// room's reaction to an ended capture) guards records_.
class DAMSidecarPlaybackManager : public SharedPlaybackManagerInterface {
    Q_OBJECT
public:
    DAMSidecarPlaybackManager(std::string userId, bool ownStreamsOnly,
                              std::shared_ptr<Halvoren::Backend::DAMServiceClient> client);
    ~DAMSidecarPlaybackManager() override;

    // Null when there is no record under the sidecar's stream ID.
    std::shared_ptr<DAMPlaybackInfo> GetDAMPlaybackInfo(const std::string& serverStreamId);
    std::shared_ptr<DAMPlaybackInfo> GetDAMPlaybackInfoByStreamId(const std::string& streamId);
    bool DAMStreamExists(const std::string& serverStreamId);
    bool DAMStreamExistsByStreamId(const std::string& streamId);
    // Asks the sidecar to remove the stream of the room stream ID; finished at once without a record.
    QFuture<void> StopDAMSidecarStream(const std::string& streamId);
    // Every recorded stream; finished at once.
    QFuture<void> StopAllLocalDAMSidecarStreams();
    bool RemoveDAMStream(const std::string& serverStreamId);
    bool IsOwnStreamsOnly() const { return ownStreamsOnly_; }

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

private:
    std::string userId_;
    bool ownStreamsOnly_;
    std::recursive_mutex mutex_;
    std::map<std::string, std::shared_ptr<DAMPlaybackInfo>> records_;
    std::shared_ptr<Halvoren::Backend::DAMServiceClient> client_;
};
