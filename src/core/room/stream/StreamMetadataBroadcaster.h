#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>
#include <nlohmann/json.hpp>

#include "room/stream/VideoSourceInfo.h"

namespace Halvoren {
class VideoRoomDelegate;
}

namespace Halvoren::Stream {

// Tells the room, and the local GUI, the frame rate and source name of each published stream: one
// message per stream a second after the first description, then every repeat period while any is held.
//
// Sends {"message":{"sourceData":{"frameRate":<number>,"sourceName":<string>,"streamId":<string>}},
//        "type":"video-metadata-message"}, one description a message, in ascending stream order.
// Threads: AddData, RemoveData and Rebroadcast from any thread (sourcesMutex guards sources); timers
// start, stop and fire on the object's own thread, which alone touches timerId.
class StreamMetadataBroadcaster : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const std::string& text)>;

    // The default sender hands the text to the room's publisher data channel.
    explicit StreamMetadataBroadcaster(std::weak_ptr<VideoRoomDelegate> delegate, Send send = {},
                                       std::chrono::milliseconds firstDelay = std::chrono::seconds(1),
                                       std::chrono::milliseconds repeatPeriod = std::chrono::milliseconds(5000));
    ~StreamMetadataBroadcaster() override;

    void AddData(const VideoSourceInfo& info);
    void RemoveData(const std::string& streamId);
    void Rebroadcast();
    void StopBroadcasting();

    static VideoSourceInfo SanitizeForUTF8(const VideoSourceInfo& info);
    static nlohmann::json Serialize(const VideoSourceInfo& info);
    static std::string MakeMessage(const VideoSourceInfo& info);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void OnOwnThread(std::function<void()> work);
    void StartTimer();
    void StopTimer();

    const std::weak_ptr<VideoRoomDelegate> delegate_;
    const Send send_;
    const std::chrono::milliseconds firstDelay_;
    const std::chrono::milliseconds repeatPeriod_;
    std::map<std::string, VideoSourceInfo> sources_;
    std::recursive_mutex sourcesMutex_;
    int timerId_ = -1;
};

} // namespace Halvoren::Stream
