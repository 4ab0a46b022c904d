#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json_fwd.hpp>

#include "capture/StreamDirection.h"
#include "capture/StreamIdentifier.h"
#include "modules/Playback/SharedPlaybackManagerInterface.h"
#include "room/DataChannelMessage.h"

// The record kept for one shared file or URL stream.
struct DataChannelPlaybackInfo : SharedPlaybackInfo {
    std::string streamId;
    Halvoren::StreamType type = Halvoren::StreamType::File;
    Halvoren::StreamDirection direction = Halvoren::StreamDirection::Incoming;
};

// Playback of the room's shared media files and URLs: executes play, pause, seek and volume on the
// streams this client publishes and exchanges "shared-file-playback" messages with the others (an
// action to the publisher, a status from the publisher to everybody).
//
// Threads: everything but the volume sender runs on the GUI thread. recordsMutex_ (recursive: a
// status broadcast runs inside an obeyed action) guards records_; readers copy records out.
// volumeMutex_ guards the volume queue, which a sender thread of its own empties: a volume drag
// sends its first value at once, then at most one every 500 ms, always ending with the latest.
class SharedPlaybackManager : public SharedPlaybackManagerInterface {
    Q_OBJECT
public:
    SharedPlaybackManager();
    ~SharedPlaybackManager() override;

    void GetStreamPreview(const std::string& streamId, int64_t position,
                          std::shared_ptr<Halvoren::VideoFrameBuffer>& frame, bool& loading) override;
    void SeekStream(const std::string& streamId, int64_t millis, bool relative) override;
    void PlayStream(const std::string& streamId) override;
    void PauseStream(const std::string& streamId) override;
    void SetStreamVolume(const std::string& streamId, double volume) override;
    std::optional<SharedPlaybackInfo> GetSharedPlaybackInfo(const std::string& streamId) override;

    // Whether the room has a stream; a message makes a record only for such a stream, so that nobody
    // grows the records by naming streams that do not exist. Without it no message makes one.
    void SetRoomStreamLookup(std::function<bool(const std::string&)> roomHasStream);
    // Where the messages go (the room's data channel); without it, straight to the core room. Called
    // on the GUI thread and on the volume sender's.
    void SetSender(std::function<bool(const std::string&)> sender);
    // Drops every message that is not a well-formed "shared-file-playback" one.
    void ProcessDataChannelMessage(const Halvoren::DataChannelMessage& message);
    // A record for a File or URL stream that has none; true when one was made.
    bool SetUpDataChannelPlaybackInfo(const std::string& streamId, Halvoren::StreamType type,
                                      Halvoren::StreamDirection direction);
    // The type from the ID, the direction from whether this client publishes it.
    bool SetUpDataChannelPlaybackInfo(const std::string& streamId);
    bool StreamDataChannelExists(const std::string& streamId);
    std::optional<DataChannelPlaybackInfo> GetDataChannelPlaybackInfo(const std::string& streamId);
    bool RemoveStreamDataChannel(const std::string& streamId);
    // Refreshes and sends the status of every own shared stream.
    void BroadcastDataChannelPlaybackStatus();
    void BroadcastDataChannelPlaybackStatus(const std::shared_ptr<DataChannelPlaybackInfo>& record);
    void QueueSetVolumeMessage(const std::string& text);

Q_SIGNALS:
    void IsBufferingChanged(bool isBuffering);

protected:
    // The room's data channel; a test manager records instead.
    virtual bool SendDataChannelMessage(const std::string& text);

private:
    std::shared_ptr<DataChannelPlaybackInfo> FindRecord(const std::string& streamId);
    std::optional<DataChannelPlaybackInfo> CopyRecord(const std::string& streamId);
    static std::string ActionText(const std::string& streamId, const char* action, const nlohmann::json& params);
    void PlayOrPause(const std::string& streamId, bool play);
    void ShowInstructionFailure();
    void RunVolumeSender();

    std::recursive_mutex recordsMutex_;
    std::map<std::string, std::shared_ptr<DataChannelPlaybackInfo>> records_;
    std::function<bool(const std::string&)> roomHasStream_;
    std::mutex senderMutex_;
    std::function<bool(const std::string&)> sender_;

    std::mutex volumeMutex_;
    std::condition_variable volumeWake_;
    bool volumeSenderRunning_ = false;
    std::string pendingVolumeText_;
    std::thread volumeSender_;
};
