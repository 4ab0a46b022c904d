#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "room/ConnectionParameters.h"
#include "rtc/pc/MediaStreamInterface.h"

namespace Halvoren {

class VideoRoomDelegate;
struct DataChannelMessage;
enum class VideoCodec : int32_t;
enum class AudioCodec : int32_t;

namespace Backend {
struct ConnectivityStatsEntity;
}
namespace Stream {
class IncomingStreamAudioHandler;
class IncomingStreamVideoHandler;
class VideoColorCharacteristicsProvider;
} // namespace Stream

// What a remote publisher announced about its own camera and microphone.
struct RemoteStreamState {
    bool isAudioEnabled = true;
    bool isVideoEnabled = true;
};

// The room's remote streams: their tracks, switches, volumes and announced state, and the readers of
// received data-channel messages.
//
// Reads {"message":{"isAudioEnabled":<bool>,"isVideoEnabled":<bool>},"streamId":<sender's camera>,
//        "type":"stream-state-broadcast" or "stream-mic-broadcast"}, filed under the stream the message
// arrived on, and {"message":{"sourceData":{"frameRate":…,"sourceName":…,"streamId":…}},
// "type":"video-metadata-message"}, handed to the delegate. Every message then reaches the delegate.
//
// Lives on the Qt main thread, where every call but OnConnectivityStatsUpdate (statistics thread)
// arrives. stateMutex guards remoteStates, mutex guards delegate, the handlers and remoteStreams; no
// lock is held while a handler or the delegate is called.
class IncomingStreamManager : public QObject {
    Q_OBJECT
public:
    IncomingStreamManager();
    ~IncomingStreamManager() override;

    void Init(std::weak_ptr<VideoRoomDelegate> delegate);
    void ShutDown();
    void AddIncomingStream(const std::string& streamId);
    void AddIncomingStream(const std::string& streamId, RTC::scoped_refptr<RTC::MediaStreamInterface> stream,
                           VideoCodec videoCodec, AudioCodec audioCodec);
    RTC::scoped_refptr<RTC::MediaStreamInterface> GetIncomingMediaStream(const std::string& streamId);
    void RemoveStream(const std::string& streamId);
    void OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues);
    void OnDataChannelOpened(const std::string& streamId, bool open);
    void OnDataChannelMessage(const DataChannelMessage& message);
    void OnConnectivityStatsUpdate(const Backend::ConnectivityStatsEntity& stats);

    void BroadcastLocalState();
    // Broadcasts after 1, 3, 7 and 15 times the first interval (2 s by default); a new call restarts.
    void BroadcastLocalStateDelayed();
    void SetLocalStateBroadcastInterval(std::chrono::milliseconds firstInterval);

    void ParseStreamStateMessage(const DataChannelMessage& message);
    RemoteStreamState GetStreamState(const std::string& streamId);
    void ClearStreamState(const std::string& streamId);
    bool IsAudioCaptureEnabled(const std::string& streamId);
    bool IsVideoCaptureEnabled(const std::string& streamId);

    void SetVideoRenderEnabled(const std::string& streamId, bool on);
    bool IsVideoRenderEnabled(const std::string& streamId) const;
    void SetAudioPlaybackEnabled(const std::string& streamId, bool on);
    bool IsAudioPlaybackEnabled(const std::string& streamId);
    bool IsAudioLossless(const std::string& streamId);
    void SetRemoteVolume(const std::string& streamId, double volume);
    float GetRemoteVolume(const std::string& streamId);
    // The levels of a remote stream's audio as the GUI's meters show them; an empty ID without handler.
    std::string SubscribeToAudioMeter(const std::string& streamId,
                                      std::function<void(const std::vector<double>&, double, double)> callback);
    void UnsubscribeFromAudioMeter(const std::string& streamId, const std::string& subscriberId);
    void SetSubscriptionOptions(const SubscriptionOptions& options);
    SubscriptionOptions GetSubscriptionOptions() const;

    std::shared_ptr<Stream::IncomingStreamAudioHandler> GetAudioHandler() const;
    std::shared_ptr<Stream::IncomingStreamVideoHandler> GetVideoHandler() const;

Q_SIGNALS:
    void IsAudioPlaybackEnabledChanged(std::string streamId);
    void IsVideoRenderEnabledChanged(std::string streamId);
    void RemoteVolumeChanged(std::string streamId);

private:
    void OnRoomAudioMutedChanged();
    void OnRoomAudioDisabledChanged();
    void OnRoomVideoDisabledChanged();
    void OnRoomStreamAudioPlaybackVolumeChanged();
    void OnRoomCameraAudioPlaybackVolumeChanged();
    void ReadStreamDescription(const DataChannelMessage& message, VideoRoomDelegate& delegate);
    void OnBroadcastTimer();

    std::shared_ptr<VideoRoomDelegate> Delegate() const;

    // The subscription's audio and video switches, read by the handlers at each use.
    const std::shared_ptr<std::atomic<bool>> audioAllowed_ = std::make_shared<std::atomic<bool>>(true);
    const std::shared_ptr<std::atomic<bool>> videoAllowed_ = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> subscribe_ {true};

    std::mutex stateMutex_;
    std::map<std::string, RemoteStreamState> remoteStates_;
    QTimer broadcastTimer_;
    std::chrono::milliseconds firstBroadcastInterval_ {2000};

    mutable std::mutex mutex_;
    std::weak_ptr<VideoRoomDelegate> delegate_;
    std::shared_ptr<Stream::IncomingStreamAudioHandler> audioHandler_;
    std::shared_ptr<Stream::IncomingStreamVideoHandler> videoHandler_;
    std::shared_ptr<Stream::VideoColorCharacteristicsProvider> colorProvider_;
    std::map<std::string, RTC::scoped_refptr<RTC::MediaStreamInterface>> remoteStreams_;
    std::vector<QMetaObject::Connection> delegateConnections_;
};

} // namespace Halvoren
