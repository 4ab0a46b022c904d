#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>

#include "rtc/pc/MediaStreamInterface.h"

namespace Halvoren {

class VideoRoomDelegate;
struct DataChannelMessage;
enum class VideoCodec : int32_t;
enum class AudioCodec : int32_t;

namespace Backend {
struct ConnectivityStatsEntity;
}

// The room's remote streams. Lives on the Qt main thread, where every call but
// OnConnectivityStatsUpdate (statistics thread) arrives; mutex guards delegate and remoteStreams.
class IncomingStreamManager : public QObject {
    Q_OBJECT
public:
    void Init(std::weak_ptr<VideoRoomDelegate> delegate);
    void ShutDown();
    void AddIncomingStream(const std::string& streamId);
    // Takes over a remote stream's media; its tracks' sinks are the GUI's to attach.
    void AddIncomingStream(const std::string& streamId, RTC::scoped_refptr<RTC::MediaStreamInterface> stream,
                           VideoCodec videoCodec, AudioCodec audioCodec);
    RTC::scoped_refptr<RTC::MediaStreamInterface> GetIncomingMediaStream(const std::string& streamId);
    void RemoveStream(const std::string& streamId);
    void OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues);
    void OnDataChannelOpened(const std::string& streamId, bool open);
    void OnDataChannelMessage(const DataChannelMessage& message);
    void OnConnectivityStatsUpdate(const Backend::ConnectivityStatsEntity& stats);

private:
    std::shared_ptr<VideoRoomDelegate> Delegate();

    std::mutex mutex_;
    std::weak_ptr<VideoRoomDelegate> delegate_;
    std::map<std::string, RTC::scoped_refptr<RTC::MediaStreamInterface>> remoteStreams_;
};

} // namespace Halvoren
