#pragma once

#include "rtc/codecs/AudioDecoder.h"
#include "rtc/codecs/AudioEncoder.h"
#include "rtc/audio/AudioMixer.h"
#include "rtc/codecs/DecodedImageCallback.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/pc/ResolutionSteps.h"
#include "rtc/audio/PushResampler.h"
#include "rtc/codecs/SdpAudioFormat.h"
#include "rtc/codecs/SdpVideoFormat.h"
#include "rtc/codecs/VideoDecoder.h"
#include "rtc/codecs/VideoEncoder.h"
#include "rtc/video/VideoFrame.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

typedef struct _GstElement GstElement;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstCaps GstCaps;

namespace Halvoren::RTC {
class VideoEncoderFactory;
class VideoDecoderFactory;
class AudioEncoderFactory;
class AudioDecoderFactory;
}

namespace Halvoren::RTC::Gst {

class RetransmissionBuffer;
class RtpPacer;

struct VideoSendCounters {
    uint32_t framesEncoded = 0;
    uint32_t keyFramesEncoded = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    double framesPerSecond = 0;
    uint32_t keyFrameRequests = 0;
    int targetBps = 0;
    // Seconds spent in the encoder's Encode calls.
    double totalEncodeTime = 0;
    // Frames given up before the encoder.
    uint32_t framesDropped = 0;
};

// Frames of the sending track → our encoder → encoded access units into the sender's appsrc.
// Frames that come while an encode runs wait their turn, so an encoder that keeps up on average loses
// none to its slower frames. One that does not keep up (a 2160p encode slower than the frame interval)
// is sent the rate it holds with some headroom, its frames spread evenly over the source's: each frame
// finds the encoder idle, so none waits behind another and the latency stays one encode, where a frame
// replaced at every encode made the latency jump about.
// Thread: OnFrame on the capture thread, the encoder on its own thread, rates and key-frame requests
// from any thread; mutex_ guards waiting_, the settings and the counters.
class VideoSendStream : public VideoSinkInterface<VideoFrame>, private EncodedImageCallback {
public:
    // The pacer, when given, follows the target bitrate.
    VideoSendStream(GstElement* appsrc, VideoEncoderFactory* factory, SdpVideoFormat format,
                    std::shared_ptr<RtpPacer> pacer = nullptr);
    ~VideoSendStream() override;

    void OnFrame(const VideoFrame& frame) override;
    void RequestKeyFrame();
    // While on (an interval over 0), a key frame goes out at least this often. On a lossy link a packet
    // that the media server never gets (it asks for it twice at most) or that one subscriber never gets
    // from it stalls that subscriber's picture until a key frame, and a stock browser asks for one only
    // after about three seconds.
    void SetKeyFrameRefresh(int64_t intervalUs);
    // The sender's packets kept for NACKs: the newest frames' go out again ahead of each key frame.
    void SetRetransmission(std::weak_ptr<RetransmissionBuffer> retransmission);
    void SetTargetBitrate(int bps);
    // While held, a frame is given up before the encoder (the frame rate falls) whenever what the
    // encoder gave out stands more than kMostAheadUs of the target above the target: a narrow link
    // takes the excess into its queue. An encoder at its coarsest quantizer sends what the picture
    // needs whatever its target (640x480 VP8 of a detailed moving picture: ~290 kbit/s for a target of
    // 30 kbit/s), and a key frame is several frames' worth; the skipped frames bring it back to the
    // target. What the encoder gave out before the hold began does not count.
    void SetHoldToTarget(bool hold);
    // Whether the link decides the target. While it does, a frame that finds the encoder more than
    // kMostAheadUs above the target counts towards a smaller size (SetResolutionMayFall) whether or not
    // the hold gives it up: a sender that keeps its frame rate steps down on the same signal.
    void SetLinkLimited(bool limited);
    // While allowed, a hold that keeps giving frames up steps the encoder's input down to a smaller
    // size and back up as the target allows (ResolutionSteps): the frame rate stays, as a browser's
    // does. Each step restarts the encoder with a key frame at the new size (VP8 and H.264 carry the
    // size in key frames), which the receivers decode like any other.
    void SetResolutionMayFall(bool allowed);
    void SetActive(bool active);
    VideoSendCounters counters() const;

    static constexpr int64_t kMostAheadUs = 200'000;
    void Stop();

private:
    void Run();
    // Brings aheadBits_ to nowUs at the target; mutex_ held.
    void DrainAheadLocked(int64_t nowUs);
    // Whether what the encoder gives out is held against the target (the hold, or a link that decides
    // it), and how far above it may run; mutex_ held.
    bool AccountedLocked() const { return holdToTarget_ || linkLimited_; }
    double AllowanceBitsLocked() const { return double(targetBps_) * double(kMostAheadUs) / 1e6; }
    Result OnEncodedImage(const EncodedImage& image, const CodecSpecificInfo* info) override;

    GstElement* const appsrc_;
    VideoEncoderFactory* const factory_;
    const SdpVideoFormat format_;
    const std::shared_ptr<RtpPacer> pacer_;
    std::unique_ptr<VideoEncoder> encoder_;
    int encoderWidth_ = 0;
    int encoderHeight_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<VideoFrame> waiting_;
    // The encoder fell behind and has not yet caught up with the headroom to spare (for the log).
    bool falling_ = false;
    // Frames of the rate held, owed to the encoder: a frame goes when a whole one is owed.
    double credit_ = 1.0;
    // Mean encode time against the frames' mean interval, both in microseconds.
    double encodeUs_ = 0;
    double intervalUs_ = 0;
    int64_t lastFrameUs_ = 0;
    bool stopping_ = false;
    bool active_ = true;
    bool keyFrameRequested_ = true;
    int64_t keyFrameRefreshUs_ = 0;
    int64_t lastKeyFrameUs_ = 0; // when the last key frame was encoded
    std::weak_ptr<RetransmissionBuffer> retransmission_;
    int targetBps_ = 300000;
    bool ratesChanged_ = true;
    bool holdToTarget_ = false;
    bool linkLimited_ = false;
    // Bits the encoder gave out beyond the target since the hold began, as of aheadAtUs_.
    double aheadBits_ = 0;
    int64_t aheadAtUs_ = 0;
    bool resolutionMayFall_ = false;
    ResolutionSteps steps_;
    VideoSendCounters counters_;
    // Only on the encoder thread.
    std::optional<ColorSpace> sentColour_;
    int64_t firstFrameUs_ = 0;
    std::thread thread_;
};

struct VideoReceiveCounters {
    uint32_t framesReceived = 0;
    uint32_t framesDecoded = 0;
    uint32_t keyFramesDecoded = 0;
    uint32_t framesDropped = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    double framesPerSecond = 0;
    uint32_t freezeCount = 0;
    double totalFreezesDuration = 0; // seconds
    uint32_t keyFrameRequests = 0;
    // Gaps in the sequence numbers that the jitter buffer gave up on.
    uint32_t sequenceGaps = 0;
    // Seconds spent in the decoder's Decode calls.
    double totalDecodeTime = 0;
};

// Access units from the receiver's appsink → our decoder → the remote track's source. Nothing is decoded
// but a key frame at the start, after a decode error and after a gap in the RTP sequence numbers that
// retransmission did not fill (the last picture stays, frozen, rather than one decoded from missing
// references); while it waits, every RTP packet may ask the sender for a key frame, at most one request
// per kKeyFrameRequestIntervalUs. A decoder that falls so far behind that access units wait longer than
// kMaxDecodeWaitUs skips to the next key frame (and asks for one) instead of letting the delay grow.
// Thread: the streaming thread of the receiving chain (packets and access units), OnStalledGap from the
// jitter buffer's input thread, Stop from the closing one; decodingMutex_ guards the decoder and its
// state, mutex_ the counters.
class VideoReceiveStream : private DecodedImageCallback {
public:
    VideoReceiveStream(VideoDecoderFactory* factory, SdpVideoFormat format, scoped_refptr<AdaptedVideoTrackSource> source,
                       std::function<void()> requestKeyFrame);
    ~VideoReceiveStream() override;

    static constexpr int64_t kMaxDecodeWaitUs = 1'000'000;
    static constexpr int64_t kKeyFrameRequestIntervalUs = 300'000;

    // Every RTP packet as the jitter buffer lets it go, before the depayloader; a placeholder stands for
    // a packet given up for the key frame asked for (AttachKeyFrameCatchUp).
    void OnRtpPacket(uint16_t sequenceNumber, bool placeholder = false);
    // A packet the jitter buffer still waits for has been missing so long that a key frame is asked
    // for now, while frames are decoded on should the packet still come. Called from the jitter
    // buffer's input thread.
    void OnStalledGap();

    // waitedUs: how long the unit waited since the jitter buffer let it go.
    void OnAccessUnit(GstBuffer* buffer, GstCaps* caps, int64_t waitedUs = 0);
    VideoReceiveCounters counters() const;
    // Whether everything up to the next key frame is dropped. Any thread.
    bool WaitingForKeyFrame() const { return waitingForKeyFrame_; }
    // Releases the decoder once the connection closes (the counters stay for statistics); later
    // access units are dropped.
    void Stop();

private:
    int32_t Decoded(VideoFrame& frame) override;
    // Asks for a key frame unless one was asked for within the interval; decodingMutex_ held.
    void RequestKeyFrameLimited(int64_t nowUs);

    VideoDecoderFactory* const factory_;
    const SdpVideoFormat format_;
    const scoped_refptr<AdaptedVideoTrackSource> source_;
    const std::function<void()> requestKeyFrame_;
    std::mutex decodingMutex_;
    std::unique_ptr<VideoDecoder> decoder_;
    bool stopped_ = false;
    // Also read by the jitter buffer's side (WaitingForKeyFrame).
    std::atomic<bool> waitingForKeyFrame_ {true};
    std::optional<uint16_t> lastSequenceNumber_;
    int64_t lastKeyRequestUs_ = 0;
    int64_t lastFrameUs_ = 0;
    double averageIntervalUs_ = 0;
    int64_t firstFrameUs_ = 0;
    mutable std::mutex mutex_;
    VideoReceiveCounters counters_;
};

// 10 ms blocks of the sending audio track → remixed and resampled to the encoder's format → our
// encoder → payloads into the sender's appsrc. Thread: OnData on the source's audio thread; mutex_
// guards the encoder and the conversion state.
class AudioSendStream : public AudioTrackSinkInterface {
public:
    AudioSendStream(GstElement* appsrc, scoped_refptr<AudioEncoderFactory> factory, SdpAudioFormat format, int payloadType);
    ~AudioSendStream() override;
    void OnData(const void* audio_data, int bits_per_sample, int sample_rate, size_t number_of_channels,
                size_t number_of_frames) override;
    void SetActive(bool active) { active_ = active; }

private:
    GstElement* const appsrc_;
    std::mutex mutex_;
    std::unique_ptr<AudioEncoder> encoder_;
    std::atomic<bool> active_ {true};
    uint32_t rtpTimestamp_ = 0;
    Buffer encoded_;
    std::vector<int16_t> remixed_;
    std::vector<int16_t> resampled_;
    std::vector<int16_t> silence_;
    PushResampler resampler_;
    bool warnedFormat_ = false;
};

// Payloads from the receiver's appsink → our decoder → 10 ms blocks for the remote track's sinks and,
// as a mixer source, for the device mix (resampled to the mix rate, scaled by the source's volume).
// Thread: decoding on the streaming thread, GetAudioFrameWithInfo on the device thread; mutex_
// guards fifo_, resampler_ is the device thread's.
class AudioReceiveStream : public AudioMixer::Source {
public:
    AudioReceiveStream(scoped_refptr<AudioDecoderFactory> factory, SdpAudioFormat format,
                       scoped_refptr<AudioSource> source, scoped_refptr<AudioTrack> track);
    ~AudioReceiveStream() override;

    void OnPayload(GstBuffer* buffer);
    AudioFrameInfo GetAudioFrameWithInfo(int sample_rate_hz, AudioFrame* audio_frame) override;
    int Ssrc() const override { return ssrc_; }
    int PreferredSampleRate() const override;
    // The peak of the audio decoded last, or 0 once nothing has arrived for a while: a sender that
    // stopped sending is silent, not as loud as its last packet.
    double audioLevel() const;
    uint64_t totalSamples() const { return totalSamples_; }
    double totalEnergy() const { return totalEnergy_; }

private:
    void Deliver(const int16_t* samples, size_t count);

    std::unique_ptr<AudioDecoder> decoder_;
    const scoped_refptr<AudioSource> source_;
    const scoped_refptr<AudioTrack> track_;
    const int ssrc_;
    std::mutex mutex_;
    std::deque<int16_t> fifo_;
    std::vector<int16_t> pcm_;
    std::vector<int16_t> block_;
    PushResampler resampler_;
    std::atomic<double> audioLevel_ {0};
    std::atomic<int64_t> levelAtMs_ {0};
    std::atomic<uint64_t> totalSamples_ {0};
    std::atomic<double> totalEnergy_ {0};
};

} // namespace Halvoren::RTC::Gst
