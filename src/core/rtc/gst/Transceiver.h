#pragma once

#include "rtc/pc/MediaTracks.h"
#include "rtc/pc/RtpTransceiverInterface.h"
#include "rtc/pc/SendRateController.h"
#include "rtc/gst/MediaStreams.h"
#include "rtc/gst/RetransmissionBuffer.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstWebRTCRTPTransceiver GstWebRTCRTPTransceiver;

namespace Halvoren::RTC::Gst {

class Transceiver;

// The source of a remote video track; a key-frame request goes to the receiving chain bound to it.
// Thread: any; mutex_ guards requestKeyFrame_.
class ReceiverVideoSource : public RemoteVideoTrackSource {
public:
    void GenerateKeyFrame() override;
    void SetKeyFrameRequester(std::function<void()> request);

private:
    std::mutex mutex_;
    std::function<void()> requestKeyFrame_;
};

// Thread: any; mutex_ guards the track, the parameters, the stream pointers and the rate controller.
class Sender : public RtpSenderInterface {
public:
    Sender(MediaType kind, std::string id, std::vector<std::string> streamIds);
    bool SetTrack(MediaStreamTrackInterface* track) override;
    scoped_refptr<MediaStreamTrackInterface> track() const override;
    uint32_t ssrc() const override { return ssrc_; }
    MediaType media_type() const override { return kind_; }
    std::string id() const override { return id_; }
    std::vector<std::string> stream_ids() const override;
    void SetStreams(const std::vector<std::string>& stream_ids) override;
    RtpParameters GetParameters() const override;
    RTCError SetParameters(const RtpParameters& parameters) override;

    // Attaches the send stream to the track (and detaches it from the previous one).
    void AttachVideo(std::shared_ptr<VideoSendStream> stream);
    void AttachAudio(std::shared_ptr<AudioSendStream> stream);
    void Detach();
    std::shared_ptr<VideoSendStream> videoStream() const;
    // The packets a video sender keeps for NACKs; null for audio (Opus is not sent again).
    void set_retransmission(std::shared_ptr<RetransmissionBuffer> buffer);
    std::shared_ptr<RetransmissionBuffer> retransmission() const;
    // The video sender's pacer, told whether the link limits the target.
    void set_pacer(std::shared_ptr<RtpPacer> pacer);
    void set_ssrc(uint32_t ssrc) { ssrc_ = ssrc; }
    void set_mid(const std::string& mid);
    // RTCP from the far side: its bitrate cap, and the loss of a receiver report (used once a second).
    void OnRemb(int64_t bps);
    void OnReceiverReport(double fractionLost);
    // A packet the far side asks for again: sent again from the buffer, and the first sign of a lossy link.
    void OnPacketAskedFor(uint16_t sequenceNumber);
    // The packets of one transport-wide feedback message (the delay-based estimate).
    void OnTransportFeedback(const std::vector<TransportPacketResult>& packets);

    // Above this loss (where the rate stops climbing) a key frame goes out at least every interval:
    // a subscriber stalled by a packet it never got waits no longer than that. A browser asks for one
    // only after about 3 s and does not decode past the lost frame, so each such packet costs it the
    // frames up to our next key frame: half a second keeps the stall under what a viewer counts as a
    // freeze. The price, while the loss lasts: for a 640x480 VP8 camera about a fifth of the bits go
    // into key frames (an eighth at one second), and it sends some 10 % more bits than at one second.
    // The refresh starts with the first few packets asked for again, without waiting for a report (a
    // second or two, in which a stalled subscriber gets nothing); each report then decides whether the
    // loss goes on. Not while the link is full (SendRateController::Congested): the loss is then the
    // sender's own queue overflowing, and the rate falls instead.
    static constexpr double kLossyLinkFraction = 0.02;
    static constexpr int64_t kLossyLinkKeyFrameIntervalUs = 500'000;

private:
    void Rewire(MediaStreamTrackInterface* oldTrack);
    void ApplyTargetLocked(std::unique_lock<std::mutex>& lock);
    // Whether the degradation preference lets the frame rate fall to hold the target; mutex_ held.
    bool FrameRateMayFallLocked() const;
    // Whether it lets the picture become smaller for it; mutex_ held.
    bool ResolutionMayFallLocked() const;

    const MediaType kind_;
    const std::string id_;
    std::atomic<uint32_t> ssrc_ {0};
    mutable std::mutex mutex_;
    scoped_refptr<MediaStreamTrackInterface> track_;
    std::vector<std::string> streamIds_;
    RtpParameters parameters_;
    std::shared_ptr<VideoSendStream> videoStream_;
    std::shared_ptr<AudioSendStream> audioStream_;
    std::shared_ptr<RetransmissionBuffer> retransmission_;
    std::shared_ptr<RtpPacer> pacer_;
    SendRateController rateController_ {std::nullopt, std::nullopt};
    int64_t lastReportMs_ = 0;
    AskedForLoss askedForLoss_;
    bool lossyLink_ = false;
};

class Receiver : public RtpReceiverInterface {
public:
    Receiver(MediaType kind, std::string id, scoped_refptr<MediaStreamTrackInterface> track,
             scoped_refptr<AdaptedVideoTrackSource> videoSource, scoped_refptr<AudioSource> audioSource);
    scoped_refptr<MediaStreamTrackInterface> track() const override { return track_; }
    std::vector<std::string> stream_ids() const override;
    std::vector<scoped_refptr<MediaStreamInterface>> streams() const override;
    MediaType media_type() const override { return kind_; }
    std::string id() const override { return id_; }
    RtpParameters GetParameters() const override;

    void SetStreams(std::vector<scoped_refptr<MediaStreamInterface>> streams);
    const scoped_refptr<AdaptedVideoTrackSource>& videoSource() const { return videoSource_; }
    const scoped_refptr<AudioSource>& audioSource() const { return audioSource_; }

    // Bound on pad-added; read by statistics.
    std::mutex streamMutex;
    std::shared_ptr<VideoReceiveStream> videoStream;
    std::shared_ptr<AudioReceiveStream> audioStream;
    std::string codecName;
    uint32_t ssrc = 0;

private:
    const MediaType kind_;
    const std::string id_;
    const scoped_refptr<MediaStreamTrackInterface> track_;
    const scoped_refptr<AdaptedVideoTrackSource> videoSource_;
    const scoped_refptr<AudioSource> audioSource_;
    mutable std::mutex mutex_;
    std::vector<scoped_refptr<MediaStreamInterface>> streams_;
};

class Transceiver : public RtpTransceiverInterface {
public:
    Transceiver(MediaType kind, scoped_refptr<Sender> sender, scoped_refptr<Receiver> receiver,
                RtpTransceiverDirection direction, GstWebRTCRTPTransceiver* gstTransceiver);
    ~Transceiver() override;

    MediaType media_type() const override { return kind_; }
    std::optional<std::string> mid() const override;
    scoped_refptr<RtpSenderInterface> sender() const override { return sender_; }
    scoped_refptr<RtpReceiverInterface> receiver() const override;
    bool stopped() const override { return direction() == RtpTransceiverDirection::kStopped; }
    RtpTransceiverDirection direction() const override;
    RTCError SetDirectionWithError(RtpTransceiverDirection direction) override;
    std::optional<RtpTransceiverDirection> current_direction() const override;
    RTCError StopStandard() override;
    RTCError SetCodecPreferences(const std::vector<RtpCodecCapability>& codecs) override;
    std::vector<RtpCodecCapability> codec_preferences() const override;

    const scoped_refptr<Sender>& senderImpl() const { return sender_; }
    scoped_refptr<Receiver> receiverImpl() const;
    void set_receiver(scoped_refptr<Receiver> receiver);
    GstWebRTCRTPTransceiver* gstTransceiver() const { return gstTransceiver_; }
    void set_mid(const std::string& mid);

    // Sending chain elements (owned by the pipeline).
    GstElement* appsrc = nullptr;
    GstPad* sinkPad = nullptr;
    int payloadType = 0;
    // The fmtp of the video encoder's format; nothing for audio, whose caps carry it.
    std::optional<std::string> sendFmtp;

private:
    const MediaType kind_;
    const scoped_refptr<Sender> sender_;
    GstWebRTCRTPTransceiver* const gstTransceiver_;
    mutable std::mutex mutex_;
    RtpTransceiverDirection direction_;
    std::optional<std::string> mid_;
    std::vector<RtpCodecCapability> preferences_;
    scoped_refptr<Receiver> receiver_;
};

} // namespace Halvoren::RTC::Gst
