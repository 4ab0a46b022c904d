#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioTypes.h"
#include "room/SDP.h"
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

class StreamCapture;
class VideoRoomDelegate;

// The room's local streams: their settings and captures. Any thread; mutex guards streams, delegate
// and captureFactory.
class OutgoingStreamManager {
public:
    // Makes and starts the capture of a stream from its settings; null when it cannot run. The
    // capture classes register here, so that this manager does not depend on each of them. The
    // capture owns its track sources and makes its tracks.
    using CaptureFactory =
        std::function<std::shared_ptr<StreamCapture>(const std::string& streamId, const StreamSettings& settings)>;

    struct OutgoingStream {
        std::string streamId;
        std::shared_ptr<StreamSettings> settings;
        std::shared_ptr<StreamCapture> capture;
        RTC::scoped_refptr<RTC::VideoTrackInterface> videoTrack;
        RTC::scoped_refptr<RTC::AudioTrackInterface> audioTrack;
    };

    // Restrict the transceiver's codecs to exactly the stream's codec and profile; nothing matching
    // leaves the full list (logged). Null arguments do nothing.
    static void SelectVideoCodec(const RTC::scoped_refptr<RTC::RtpTransceiverInterface>& transceiver,
                                 const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory, VideoCodec codec,
                                 StreamPixelFormat pixelFormat);
    static void SelectAudioCodec(const RTC::scoped_refptr<RTC::RtpTransceiverInterface>& transceiver,
                                 const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory, AudioCodec codec,
                                 StreamAudioSampleRate sampleRate, StreamAudioChannelLayout channelLayout);

    void Init(std::weak_ptr<VideoRoomDelegate> delegate);
    void Deinit();
    void SetCaptureFactory(CaptureFactory factory);
    void ApplyStreamSettings(const std::string& streamId, const StreamSettings& settings);
    std::shared_ptr<OutgoingStream> GetStream(const std::string& streamId);
    std::shared_ptr<StreamCapture> GetCapture(const std::string& streamId);
    std::shared_ptr<StreamSettings> GetStreamSettings(const std::string& streamId);
    std::vector<std::shared_ptr<OutgoingStream>> GetStreamsWithTypes(const std::vector<StreamType>& types);
    bool StartCapture(const std::string& streamId, bool reinitialise);
    void EndCapture(const std::string& streamId, bool removeStream);
    void AddOutgoingStream(const std::string& streamId);
    bool CreateAudioTrack(const std::string& streamId, const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                          const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection);
    bool CreateVideoTrack(const std::string& streamId, const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                          const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection);

private:
    // The stream's capture has no source of this medium but one of the other: a participant without a
    // microphone (or camera) publishes what it has, so there is no track to add and that is no failure.
    static bool HasOnlyOtherMedium(const StreamCapture& capture, const std::string& streamId, bool video);

    std::mutex mutex_;
    std::weak_ptr<VideoRoomDelegate> delegate_;
    CaptureFactory captureFactory_;
    std::map<std::string, std::shared_ptr<OutgoingStream>> streams_;
};

} // namespace Halvoren
