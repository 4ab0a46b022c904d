#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioTypes.h"
#include "room/SDP.h"
#include "backend/DAMIntegrationType.h"
#include "capture/StreamSettings.h"
#include "video/StreamPixelFormat.h"
#include "rtc/base/ScopedRefptr.h"

namespace Halvoren {

namespace RTC {
class AudioTrackInterface;
class PeerConnectionFactoryInterface;
class PeerConnectionInterface;
class RtpTransceiverInterface;
class VideoTrackInterface;
} // namespace RTC

class FFmpegVideoFile;
class StreamCapture;
class VideoRoomDelegate;
struct DeckLinkMetadata;
struct DeviceMetadata;
struct NDIMetadata;
struct NDISource;
struct OVLMetadata;
struct OVLSourceInfo;
namespace Stream {
class AudioLevelMeterSink;
class AudioPlaybackSink;
class LocalAudioSink;
class LocalVideoSink;
class StreamMetadataBroadcaster;
class VideoColorCharacteristicsBroadcaster;
class VideoColorCharacteristicsSink;
} // namespace Stream

// The room's local streams, each filed under its stream ID with its settings, its capture (of the class
// its stream type needs), the tracks made from it and the sinks on it.
// Threads: the GUI and the offer creation call on the main thread; captures deliver on their own.
// mutex guards streams and is held only to find, insert or erase a record, never while a capture or the
// delegate is called; a record's fields are changed by the thread that starts, publishes or ends it.
// cachedFileMutex guards cachedVideoFile, which the media-file reader may hand over from another thread.
class OutgoingStreamManager {
public:
    // A test's own captures: when set, made for every stream type in place of the type's class.
    using CaptureFactory =
        std::function<std::shared_ptr<StreamCapture>(const std::string& streamId, const StreamSettings& settings)>;

    struct OutgoingStream {
        std::string streamId;
        std::shared_ptr<StreamSettings> settings;
        std::shared_ptr<StreamCapture> capture;
        RTC::scoped_refptr<RTC::VideoTrackInterface> videoTrack;
        RTC::scoped_refptr<RTC::AudioTrackInterface> audioTrack;
        std::shared_ptr<Stream::LocalVideoSink> localVideoSink;
        std::shared_ptr<Stream::LocalAudioSink> localAudioSink;
        std::shared_ptr<Stream::AudioLevelMeterSink> audioLevelMeter;
        // The local monitor: the capture's played audio, mixed into the speaker by the playback mixer.
        std::shared_ptr<Stream::AudioPlaybackSink> audioPlaybackSink;
        std::shared_ptr<Stream::VideoColorCharacteristicsSink> colorSink;
        // Made with each capture and set by its EndCapture: a capture still opening on a worker holds
        // its own copy and shuts itself down when it finishes.
        std::shared_ptr<std::atomic<bool>> ended;
    };

    // Restrict the transceiver's codecs to exactly the stream's codec and profile; nothing matching
    // leaves the full list (logged). Null arguments do nothing.
    static void SelectVideoCodec(const RTC::scoped_refptr<RTC::RtpTransceiverInterface>& transceiver,
                                 const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory, VideoCodec codec,
                                 StreamPixelFormat pixelFormat);
    static void SelectAudioCodec(const RTC::scoped_refptr<RTC::RtpTransceiverInterface>& transceiver,
                                 const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory, AudioCodec codec,
                                 StreamAudioSampleRate sampleRate, StreamAudioChannelLayout channelLayout);

    OutgoingStreamManager();
    ~OutgoingStreamManager();

    void Init(std::weak_ptr<VideoRoomDelegate> delegate);
    void Deinit();
    void SetCaptureFactory(CaptureFactory factory);

    // False for a stream type without settings of its own; the record stays filed.
    bool ApplyStreamSettings(const std::string& streamId, const StreamSettings& settings);
    std::shared_ptr<OutgoingStream> GetStream(const std::string& streamId);
    void SetStream(const std::string& streamId, std::shared_ptr<OutgoingStream> stream);
    void EraseStream(const std::string& streamId);
    std::shared_ptr<StreamCapture> GetCapture(const std::string& streamId);
    // The settings the capture uses, else the record's; null without record. Owned by them.
    const StreamSettings* GetStreamSettings(const std::string& streamId);
    std::vector<std::shared_ptr<OutgoingStream>> GetStreamsWithTypes(const std::vector<StreamType>& types);
    bool IsStreamTypeBeingCaptured(StreamType type, DAMIntegrationType integration);

    bool StartCapture(const std::string& streamId, const StreamSettings& settings, bool restart);
    bool StartCapture(const std::string& streamId, bool restart);
    void EndCapture(const std::string& streamId, bool removeFromRoom);
    void EndCaptureQueued(const std::string& streamId);
    void EndAllCaptures();
    void OnStreamStopped(const std::string& streamId);
    void RemoveStreamFromRoom(const std::string& streamId);

    void AddOutgoingStream(const std::string& streamId);
    void StartSourceMetadataBroadcast(const std::string& streamId);
    void BroadcastStreamsMetadata();
    bool CreateAudioTrack(const std::string& streamId, const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                          const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection);
    bool CreateVideoTrack(const std::string& streamId, const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                          const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection);

    std::string SubscribeToAudioMeter(const std::string& streamId,
                                      std::function<void(const std::vector<double>&, double, double)> callback);
    void UnsubscribeFromAudioMeter(const std::string& streamId, const std::string& subscriberId);
    void SetExportNextFrame(const std::string& streamId);
    void SetExportFrameFileName(const std::string& streamId, const std::string& fileName);
    void SetCachedVideoFile(std::shared_ptr<FFmpegVideoFile> file);

    Stream::VideoColorCharacteristicsBroadcaster& GetColorBroadcaster() { return *colorBroadcaster_; }

    // Source discovery for the source modals: listeners on the process-wide managers, called on
    // their discovery threads. The IDs are the managers' own.
    uint64_t StartOVLSourceDiscovery(const std::function<void(const std::vector<OVLSourceInfo>&)>& callback);
    void StopOVLSourceDiscovery(uint64_t listenerId);
    std::optional<OVLSourceInfo> GetOVLSourceWithID(const std::string& sourceId);
    uint64_t StartNDISourceDiscovery(const std::function<void(const std::vector<NDISource>&)>& callback);
    void StopNDISourceDiscovery(uint64_t listenerId);
    // Metadata observers on a local stream's capture, when the stream is of the kind and has its
    // capture class; nothing otherwise. Callbacks run on the capture's threads.
    void StartOVLSourceMetadataObserver(const std::string& streamId, const std::function<void(OVLMetadata)>& callback);
    void StartOVLFrameMetadataObserver(const std::string& streamId, const std::function<void(OVLMetadata)>& callback);
    void StopOVLFrameMetadataObserver(const std::string& streamId);
    void StartNDIMetadataObserver(const std::string& streamId, const std::function<void(NDIMetadata)>& callback);
    void StartDeviceMetadataObserver(const std::string& streamId, const std::function<void(DeviceMetadata)>& callback);
    void StartDeckLinkMetadataObserver(const std::string& streamId,
                                       const std::function<void(DeckLinkMetadata)>& callback);
    // By the stream's kind: the editor's source observer (not its frame observer), the network or card one.
    void StopStreamMetadataObserver(const std::string& streamId);

private:
    // The stream's capture has no source of this medium but one of the other: a participant without a
    // microphone (or camera) publishes what it has, so there is no track to add and that is no failure.
    static bool HasOnlyOtherMedium(const StreamCapture& capture, const std::string& streamId, bool video);
    std::shared_ptr<StreamCapture> MakeCapture(StreamType type, const std::string& streamId, const StreamSettings& settings);
    bool StartKind(const std::shared_ptr<OutgoingStream>& stream, StreamType type, bool restart);
    static bool IsCaptureOfType(const StreamCapture& capture, StreamType type);
    std::shared_ptr<FFmpegVideoFile> TakeCachedVideoFile();
    std::shared_ptr<VideoRoomDelegate> Delegate();

    std::unique_ptr<Stream::VideoColorCharacteristicsBroadcaster> colorBroadcaster_;
    std::shared_ptr<Stream::StreamMetadataBroadcaster> metadataBroadcaster_;
    std::mutex metadataMutex_;
    std::mutex cachedFileMutex_;
    std::shared_ptr<FFmpegVideoFile> cachedVideoFile_;
    std::mutex mutex_;
    std::weak_ptr<VideoRoomDelegate> delegate_;
    std::atomic<bool> boundToDelegate_ {false};
    CaptureFactory captureFactory_;
    std::map<std::string, std::shared_ptr<OutgoingStream>> streams_;
};

} // namespace Halvoren
