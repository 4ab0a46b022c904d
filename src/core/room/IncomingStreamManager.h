#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <QObject>

namespace Halvoren {

class VideoRoomDelegate;
struct DataChannelMessage;
namespace Backend {
struct ConnectivityStats;
}

// The room's remote streams. Lives on the Qt main thread, where every call but
// OnConnectivityStatsUpdate (statistics thread) arrives; mutex guards delegate.
class IncomingStreamManager : public QObject {
    Q_OBJECT
public:
    void Init(std::weak_ptr<VideoRoomDelegate> delegate);
    void ShutDown();
    void AddIncomingStream(const std::string& streamId);
    void RemoveStream(const std::string& streamId);
    void OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues);
    void OnDataChannelOpened(const std::string& streamId, bool open);
    void OnDataChannelMessage(const DataChannelMessage& message);
    void OnConnectivityStatsUpdate(const Backend::ConnectivityStats& stats);

private:
    std::shared_ptr<VideoRoomDelegate> Delegate();

    std::mutex mutex;
    std::weak_ptr<VideoRoomDelegate> delegate;
};

} // namespace Halvoren
