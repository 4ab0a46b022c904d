/*
 * Joins the tracks, directions and codec preferences set by the application to GStreamer's send
 * and receive streams and to webrtcbin's transceiver object. In Sender, feedback from the far side
 * updates one rate controller under mutex_, and ApplyTargetLocked passes the resulting target and
 * link state to the video stream, the pacer and the retransmission buffer. A track and a send
 * stream may come in either order: SetTrack and both attach methods end in Rewire, which connects
 * whatever pair exists by then. Rewire, Detach and ApplyTargetLocked copy the pointers under the
 * lock and call out only after releasing it.
 */
#include "rtc/gst/Transceiver.h"

#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/gst/RtpPacer.h"

#include <gst/gst.h>
// webrtcbin's library API is marked unstable; 1.22 is the version we build against.
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

namespace Halvoren::RTC::Gst {

// ---- ReceiverVideoSource

void ReceiverVideoSource::GenerateKeyFrame()
{
    std::function<void()> request;
    {
        // The copy is called after the lock is released, so a requester may itself call
        // SetKeyFrameRequester without deadlock. A request copied just before a replacement can
        // still run once afterwards.
        std::lock_guard lock(mutex_);
        request = requestKeyFrame_;
    }
    if (request)
        request();
}

// An empty function unbinds the source; GenerateKeyFrame then does nothing.
void ReceiverVideoSource::SetKeyFrameRequester(std::function<void()> request)
{
    std::lock_guard lock(mutex_);
    requestKeyFrame_ = std::move(request);
}

// ---- Sender

Sender::Sender(MediaType kind, std::string id, std::vector<std::string> streamIds)
    : kind_(kind), id_(std::move(id)), streamIds_(std::move(streamIds))
{
    // There is one encoding from the start: GetParameters indexes encodings[0] unchecked, and
    // SetParameters refuses any other count.
    parameters_.encodings.resize(1);
}

// Null clears the track. A track of the other kind is refused and the current one stays; this
// check is what makes the static_casts in Rewire and Detach valid.
bool Sender::SetTrack(MediaStreamTrackInterface* track)
{
    if (track && track->kind() != (kind_ == MediaType::VIDEO ? "video" : "audio"))
        return false;
    // Keeps the old track alive until Rewire has removed the sinks from it, as track_ may have
    // held the last reference.
    scoped_refptr<MediaStreamTrackInterface> old;
    {
        std::lock_guard lock(mutex_);
        old = track_;
        track_ = track;
    }
    Rewire(old.get());
    return true;
}

scoped_refptr<MediaStreamTrackInterface> Sender::track() const
{
    std::lock_guard lock(mutex_);
    return track_;
}

std::vector<std::string> Sender::stream_ids() const
{
    std::lock_guard lock(mutex_);
    return streamIds_;
}

void Sender::SetStreams(const std::vector<std::string>& stream_ids)
{
    std::lock_guard lock(mutex_);
    streamIds_ = stream_ids;
}

RtpParameters Sender::GetParameters() const
{
    std::lock_guard lock(mutex_);
    auto parameters = parameters_;
    // The SSRC lives in its own atomic, so it is filled into the copy here; an ssrc that a caller
    // passed to SetParameters never shows up.
    parameters.encodings[0].ssrc = ssrc_.load();
    return parameters;
}

// All checks come before the first write, so a refused call leaves the parameters and the rate
// bounds as they were.
RTCError Sender::SetParameters(const RtpParameters& parameters)
{
    if (parameters.encodings.size() != 1)
        return RTCError(RTCErrorType::INVALID_MODIFICATION, "Exactly one encoding is supported");
    const auto& encoding = parameters.encodings[0];
    // The bounds are compared only when both are given: 500000 to 300000 is refused, equal values
    // pass. Below, a minimum of 0 is accepted but a maximum of 0 is not.
    if (encoding.min_bitrate_bps && encoding.max_bitrate_bps && *encoding.min_bitrate_bps > *encoding.max_bitrate_bps)
        return RTCError(RTCErrorType::INVALID_RANGE, "Minimum bitrate above maximum");
    if ((encoding.min_bitrate_bps && *encoding.min_bitrate_bps < 0) || (encoding.max_bitrate_bps && *encoding.max_bitrate_bps <= 0))
        return RTCError(RTCErrorType::INVALID_RANGE, "Negative bitrate");
    std::shared_ptr<VideoSendStream> video;
    std::shared_ptr<AudioSendStream> audio;
    int target = 0;
    bool linkLimited = false;
    bool hold = false;
    bool mayShrink = false;
    {
        std::lock_guard lock(mutex_);
        // Only the encodings and the degradation preference are taken over; the mid in parameters_
        // stays as set_mid left it.
        parameters_.encodings = parameters.encodings;
        parameters_.degradation_preference = parameters.degradation_preference;
        rateController_.SetBounds(encoding.min_bitrate_bps, encoding.max_bitrate_bps);
        const int64_t now = TimeMicros();
        // Read after SetBounds, so the new limits already count in the target handed to the stream
        // below.
        target = rateController_.TargetBps(now);
        linkLimited = rateController_.LinkLimited(now);
        hold = linkLimited && FrameRateMayFallLocked();
        mayShrink = ResolutionMayFallLocked();
        video = videoStream_;
        audio = audioStream_;
    }
    if (video) {
        video->SetActive(encoding.active);
        video->SetTargetBitrate(target);
        video->SetHoldToTarget(hold);
        video->SetLinkLimited(linkLimited);
        video->SetResolutionMayFall(mayShrink);
    }
    if (audio)
        audio->SetActive(encoding.active);
    return RTCError::OK();
}

void Sender::OnRemb(int64_t bps)
{
    std::unique_lock lock(mutex_);
    rateController_.OnRemb(bps);
    // The lock is passed on while held and comes back released.
    ApplyTargetLocked(lock);
}

void Sender::OnReceiverReport(double fractionLost)
{
    std::unique_lock lock(mutex_);
    // The controller's steps are per second; RTCP may come more often.
    // One clock for the report's step and the congestion check: the transport-wide feedback's time is
    // in microseconds, and a time in whole milliseconds may fall before feedback of the same millisecond.
    const int64_t nowUs = TimeMicros();
    const int64_t now = nowUs / 1000;
    // Reports every 500 ms are thus used at 0, 1000 and 2000 ms: a skipped one does not move
    // lastReportMs_, so skipping cannot go on forever. One that comes 950 ms after the last is
    // used. Zero means no report was used yet.
    if (lastReportMs_ && now - lastReportMs_ < 900)
        return;
    lastReportMs_ = now;
    // fractionLost is never below the report's own; the newest second alone may be above both.
    double newestShare = 0.0;
    // Without a buffer, as for audio, the report's own fraction is used unchanged.
    if (retransmission_) {
        const RetransmissionCounters counters = retransmission_->counters();
        fractionLost = askedForLoss_.OnReport(fractionLost, counters.packetsKept, counters.packetsAskedFor);
        newestShare = askedForLoss_.NewestShare();
    }
    // The controller sees fractionLost only; newestShare counts for lossyLink_ alone. With 0.01
    // and 0.03 the rate reacts to 1 % loss, while the larger value exceeds 0.02 and marks the link
    // lossy unless it is congested. Exactly 0.02 does not.
    rateController_.OnReceiverReport(fractionLost);
    // Loss on a full link is the queue overflowing: the rate falls instead, and key frames would
    // only add to the queue.
    lossyLink_ = std::max(fractionLost, newestShare) > kLossyLinkFraction && !rateController_.Congested(nowUs);
    // Set on every report used, so the refresh also ends here once the loss is over.
    if (videoStream_)
        videoStream_->SetKeyFrameRefresh(lossyLink_ ? kLossyLinkKeyFrameIntervalUs : 0);
    ApplyTargetLocked(lock);
}

void Sender::OnTransportFeedback(const std::vector<TransportPacketResult>& packets)
{
    std::unique_lock lock(mutex_);
    const int64_t now = TimeMicros();
    // Taken before the packets are applied, so the log below speaks only when the usage changes,
    // not on every message.
    const BandwidthUsage before = rateController_.delayBased().Usage();
    // Must be asked before the controller gets this message, which would itself count as feedback.
    if (!rateController_.HasTransportFeedback(now))
        LOG(Halvoren::Logger::Info, "WebRTC", "Transport-wide feedback on SSRC %u: the delay-based estimate takes part", ssrc_.load());
    rateController_.OnTransportFeedback(packets, now);
    const DelayBasedEstimator& estimator = rateController_.delayBased();
    if (estimator.Usage() != before)
        LOG(Halvoren::Logger::Debug, "WebRTC", "Send delay %s (trend %.1f, threshold %.1f ms): estimate %lld bit/s",
            estimator.Usage() == BandwidthUsage::kOverusing ? "overuse" : estimator.Usage() == BandwidthUsage::kUnderusing ? "underuse" : "normal",
            estimator.Trend(), estimator.Threshold(), (long long)estimator.EstimateBps());
    // Congestion ends the key-frame refresh at once, without waiting for the next receiver report.
    // The reverse does not happen here: only a report or a packet asked for again marks the link
    // lossy.
    if (rateController_.Congested(now) && lossyLink_) {
        lossyLink_ = false;
        if (videoStream_)
            videoStream_->SetKeyFrameRefresh(0);
    }
    ApplyTargetLocked(lock);
}

// Works in two locked steps, with the buffer called in between without mutex_. On a link already
// marked lossy the stream pointer stays null: the packet is still requested, but the loss check is
// skipped.
void Sender::OnPacketAskedFor(uint16_t sequenceNumber)
{
    std::shared_ptr<RetransmissionBuffer> buffer;
    std::shared_ptr<VideoSendStream> video;
    {
        std::lock_guard lock(mutex_);
        buffer = retransmission_;
        video = lossyLink_ ? nullptr : videoStream_;
    }
    // The order matters: Request comes before the test of video, so the packet is asked of the
    // buffer even when there is no stream to refresh. A request the buffer turns down is no sign
    // of loss.
    if (!buffer || !buffer->Request(sequenceNumber) || !video)
        return;
    const RetransmissionCounters counters = buffer->counters();
    std::lock_guard lock(mutex_);
    // The state is checked anew because the lock was released: a report may have set lossyLink_
    // meanwhile, or Detach or AttachVideo may have changed the stream.
    if (lossyLink_ || videoStream_ != video || rateController_.Congested(TimeMicros())
        || !askedForLoss_.AboveSinceReport(kLossyLinkFraction, counters.packetsKept, counters.packetsAskedFor))
        return;
    // Under the lock, as a report sets it: the stream's refresh and lossyLink_ agree.
    lossyLink_ = true;
    video->SetKeyFrameRefresh(kLossyLinkKeyFrameIntervalUs);
}

// The caller must hold mutex_ through lock, and it returns unlocked, so guarded members must not
// be touched after the call. The callers make it their last step.
void Sender::ApplyTargetLocked(std::unique_lock<std::mutex>& lock)
{
    auto video = videoStream_;
    auto retransmission = retransmission_;
    auto pacer = pacer_;
    // One time for all three queries, so that target, congestion and link limit describe the same
    // moment.
    const int64_t now = TimeMicros();
    const int target = rateController_.TargetBps(now);
    const bool congested = rateController_.Congested(now);
    const bool linkLimited = rateController_.LinkLimited(now);
    // Holding to the target needs both a limiting link and a preference that lets the frame rate
    // fall.
    const bool hold = linkLimited && FrameRateMayFallLocked();
    const bool mayShrink = ResolutionMayFallLocked();
    // The local shared_ptr copies keep the stream, buffer and pacer alive even if Detach or a
    // setter drops the members now.
    lock.unlock();
    if (pacer)
        pacer->SetLinkLimited(linkLimited);
    if (video) {
        video->SetTargetBitrate(target);
        video->SetHoldToTarget(hold);
        video->SetLinkLimited(linkLimited);
        video->SetResolutionMayFall(mayShrink);
    }
    if (retransmission)
        retransmission->SetLinkFull(congested);
}

// With no preference set, both frame rate and resolution may fall. MAINTAIN_FRAMERATE leaves only
// the resolution to give way, MAINTAIN_RESOLUTION only the frame rate, and DISABLED neither.
bool Sender::FrameRateMayFallLocked() const
{
    const auto preference = parameters_.degradation_preference;
    return !preference || (*preference != DegradationPreference::DISABLED && *preference != DegradationPreference::MAINTAIN_FRAMERATE);
}

bool Sender::ResolutionMayFallLocked() const
{
    const auto preference = parameters_.degradation_preference;
    return !preference || (*preference != DegradationPreference::DISABLED && *preference != DegradationPreference::MAINTAIN_RESOLUTION);
}

void Sender::set_mid(const std::string& mid)
{
    std::lock_guard lock(mutex_);
    parameters_.mid = mid;
}

// The stream must not be null, as it is used right away. It gets its target and resolution rule
// before Rewire connects it to the track, so the first frame already meets them.
void Sender::AttachVideo(std::shared_ptr<VideoSendStream> stream)
{
    {
        std::lock_guard lock(mutex_);
        videoStream_ = std::move(stream);
        videoStream_->SetTargetBitrate(rateController_.TargetBps(TimeMicros()));
        videoStream_->SetResolutionMayFall(ResolutionMayFallLocked());
    }
    Rewire(nullptr);
}

// No bitrate is set here: the controller's target goes to video streams only.
void Sender::AttachAudio(std::shared_ptr<AudioSendStream> stream)
{
    {
        std::lock_guard lock(mutex_);
        audioStream_ = std::move(stream);
    }
    Rewire(nullptr);
}

std::shared_ptr<VideoSendStream> Sender::videoStream() const
{
    std::lock_guard lock(mutex_);
    return videoStream_;
}

void Sender::set_retransmission(std::shared_ptr<RetransmissionBuffer> buffer)
{
    std::lock_guard lock(mutex_);
    retransmission_ = std::move(buffer);
}

void Sender::set_pacer(std::shared_ptr<RtpPacer> pacer)
{
    std::lock_guard lock(mutex_);
    pacer_ = std::move(pacer);
}

std::shared_ptr<RetransmissionBuffer> Sender::retransmission() const
{
    std::lock_guard lock(mutex_);
    return retransmission_;
}

// Removes the streams from oldTrack, then adds them to the current track, so no stream hangs on
// two tracks at once. Null for oldTrack means there is nothing to remove. Either side may still be
// missing; the later call of SetTrack or an attach method then completes the pair.
void Sender::Rewire(MediaStreamTrackInterface* oldTrack)
{
    std::shared_ptr<VideoSendStream> video;
    std::shared_ptr<AudioSendStream> audio;
    scoped_refptr<MediaStreamTrackInterface> track;
    {
        std::lock_guard lock(mutex_);
        video = videoStream_;
        audio = audioStream_;
        track = track_;
    }
    if (oldTrack && video)
        static_cast<VideoTrackInterface*>(oldTrack)->RemoveSink(video.get());
    if (oldTrack && audio)
        static_cast<AudioTrackInterface*>(oldTrack)->RemoveSink(audio.get());
    // The track is given a raw pointer, so the sink has to be removed before the stream goes away;
    // Detach does this while its own reference still holds the stream.
    if (track && video)
        static_cast<VideoTrackInterface*>(track.get())->AddOrUpdateSink(video.get(), VideoSinkWants());
    if (track && audio)
        static_cast<AudioTrackInterface*>(track.get())->AddSink(audio.get());
}

// Moving the streams out makes a second call find nothing to do. track_ stays, so track() still
// answers, and a later SetTrack connects nothing until a stream is attached again.
void Sender::Detach()
{
    std::shared_ptr<VideoSendStream> video;
    std::shared_ptr<AudioSendStream> audio;
    scoped_refptr<MediaStreamTrackInterface> track;
    {
        std::lock_guard lock(mutex_);
        video = std::move(videoStream_);
        audio = std::move(audioStream_);
        track = track_;
    }
    if (track && video)
        static_cast<VideoTrackInterface*>(track.get())->RemoveSink(video.get());
    if (track && audio)
        static_cast<AudioTrackInterface*>(track.get())->RemoveSink(audio.get());
    // Stopped only after the track has let go of it.
    if (video)
        video->Stop();
}

// ---- Receiver

Receiver::Receiver(MediaType kind, std::string id, scoped_refptr<MediaStreamTrackInterface> track,
                   scoped_refptr<AdaptedVideoTrackSource> videoSource, scoped_refptr<AudioSource> audioSource)
    : kind_(kind), id_(std::move(id)), track_(std::move(track)), videoSource_(std::move(videoSource)),
      audioSource_(std::move(audioSource))
{
}

std::vector<std::string> Receiver::stream_ids() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& stream : streams_)
        ids.push_back(stream->id());
    return ids;
}

// Returns a copy whose references keep the streams alive even if SetStreams replaces the list
// meanwhile.
std::vector<scoped_refptr<MediaStreamInterface>> Receiver::streams() const
{
    std::lock_guard lock(mutex_);
    return streams_;
}

void Receiver::SetStreams(std::vector<scoped_refptr<MediaStreamInterface>> streams)
{
    std::lock_guard lock(mutex_);
    streams_ = std::move(streams);
}

// Built anew on each call and carries nothing but the SSRC, which is 0 until the receiving stream
// is bound.
RtpParameters Receiver::GetParameters() const
{
    RtpParameters parameters;
    parameters.encodings.resize(1);
    parameters.encodings[0].ssrc = ssrc;
    return parameters;
}

// ---- Transceiver

Transceiver::Transceiver(MediaType kind, scoped_refptr<Sender> sender, scoped_refptr<Receiver> receiver,
                         RtpTransceiverDirection direction, GstWebRTCRTPTransceiver* gstTransceiver)
    : kind_(kind), sender_(std::move(sender)),
      gstTransceiver_(gstTransceiver ? GST_WEBRTC_RTP_TRANSCEIVER(gst_object_ref(gstTransceiver)) : nullptr), direction_(direction),
      receiver_(std::move(receiver))
{
}

// Gives back the reference the constructor took. The pointer is const for the whole lifetime,
// which is why current_direction reads it without mutex_.
Transceiver::~Transceiver()
{
    if (gstTransceiver_)
        gst_object_unref(gstTransceiver_);
}

scoped_refptr<RtpReceiverInterface> Transceiver::receiver() const
{
    std::lock_guard lock(mutex_);
    return receiver_;
}

scoped_refptr<Receiver> Transceiver::receiverImpl() const
{
    std::lock_guard lock(mutex_);
    return receiver_;
}

// The receiver can be replaced, unlike the sender, so its getters lock and return a counted
// reference rather than a reference to the member.
void Transceiver::set_receiver(scoped_refptr<Receiver> receiver)
{
    std::lock_guard lock(mutex_);
    receiver_ = std::move(receiver);
}

std::optional<std::string> Transceiver::mid() const
{
    std::lock_guard lock(mutex_);
    return mid_;
}

// The sender takes its own mutex, so this one is released first and the two are never nested here.
void Transceiver::set_mid(const std::string& mid)
{
    {
        std::lock_guard lock(mutex_);
        mid_ = mid;
    }
    sender_->set_mid(mid);
}

RtpTransceiverDirection Transceiver::direction() const
{
    std::lock_guard lock(mutex_);
    return direction_;
}

// GStreamer has no stopped direction, so kStopped becomes inactive like kInactive.
static GstWebRTCRTPTransceiverDirection ToGst(RtpTransceiverDirection direction)
{
    switch (direction) {
    case RtpTransceiverDirection::kSendRecv: return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
    case RtpTransceiverDirection::kSendOnly: return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
    case RtpTransceiverDirection::kRecvOnly: return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY;
    case RtpTransceiverDirection::kInactive:
    case RtpTransceiverDirection::kStopped: break;
    }
    return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
}

// Stopping is final: once stopped, any new direction is refused. The property is set under the
// lock so that concurrent calls cannot leave direction_ and webrtcbin with different values.
RTCError Transceiver::SetDirectionWithError(RtpTransceiverDirection direction)
{
    std::lock_guard lock(mutex_);
    if (direction_ == RtpTransceiverDirection::kStopped)
        return RTCError(RTCErrorType::INVALID_STATE, "Transceiver is stopped");
    if (direction == RtpTransceiverDirection::kStopped)
        return RTCError(RTCErrorType::INVALID_PARAMETER, "Use StopStandard to stop");
    direction_ = direction;
    if (gstTransceiver_)
        g_object_set(gstTransceiver_, "direction", ToGst(direction), nullptr);
    return RTCError::OK();
}

// What was negotiated, as webrtcbin reports it, while direction() is what was asked for. Before
// negotiation, or without a webrtcbin transceiver, there is no value.
std::optional<RtpTransceiverDirection> Transceiver::current_direction() const
{
    if (!gstTransceiver_)
        return std::nullopt;
    GstWebRTCRTPTransceiverDirection current;
    g_object_get(gstTransceiver_, "current-direction", &current, nullptr);
    switch (current) {
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV: return RtpTransceiverDirection::kSendRecv;
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY: return RtpTransceiverDirection::kSendOnly;
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY: return RtpTransceiverDirection::kRecvOnly;
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE: return RtpTransceiverDirection::kInactive;
    default: return std::nullopt;
    }
}

// Marks the transceiver stopped before detaching, and detaches outside mutex_ because that calls
// into the track and the stream. A second call changes nothing and succeeds too.
RTCError Transceiver::StopStandard()
{
    {
        std::lock_guard lock(mutex_);
        direction_ = RtpTransceiverDirection::kStopped;
        if (gstTransceiver_)
            g_object_set(gstTransceiver_, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE, nullptr);
    }
    sender_->Detach();
    return RTCError::OK();
}

// One codec of the wrong kind refuses the whole list and keeps the former one. An empty list
// passes and clears the preferences.
RTCError Transceiver::SetCodecPreferences(const std::vector<RtpCodecCapability>& codecs)
{
    for (const auto& codec : codecs)
        if (codec.kind != kind_)
            return RTCError(RTCErrorType::INVALID_MODIFICATION, "Codec of the other media kind: " + codec.name);
    std::lock_guard lock(mutex_);
    preferences_ = codecs;
    return RTCError::OK();
}

std::vector<RtpCodecCapability> Transceiver::codec_preferences() const
{
    std::lock_guard lock(mutex_);
    return preferences_;
}

} // namespace Halvoren::RTC::Gst
