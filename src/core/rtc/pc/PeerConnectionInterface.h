#pragma once

#include "rtc/codecs/AudioDecoderFactory.h"
#include "rtc/audio/AudioDeviceModule.h"
#include "rtc/codecs/AudioEncoderFactory.h"
#include "rtc/audio/AudioMixer.h"
#include "rtc/audio/AudioProcessing.h"
#include "rtc/pc/DataChannelInterface.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/base/RTCError.h"
#include "rtc/pc/RTCStatsReport.h"
#include "rtc/pc/RtpTransceiverInterface.h"
#include "rtc/pc/SessionDescription.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace Halvoren::RTC {

class Thread;
class VideoDecoderFactory;
class VideoEncoderFactory;

// Results of CreateOffer/CreateAnswer, called on the signalling thread.
class CreateSessionDescriptionObserver : public RefCountInterface {
public:
    // Ownership of the description passes to the observer.
    virtual void OnSuccess(SessionDescriptionInterface* desc) = 0;
    virtual void OnFailure(RTCError error) = 0;

protected:
    ~CreateSessionDescriptionObserver() override = default;
};

class SetSessionDescriptionObserver : public RefCountInterface {
public:
    virtual void OnSuccess() = 0;
    virtual void OnFailure(RTCError error) = 0;

protected:
    ~SetSessionDescriptionObserver() override = default;
};

class PeerConnectionInterface : public RefCountInterface {
public:
    enum SignalingState { kStable, kHaveLocalOffer, kHaveLocalPrAnswer, kHaveRemoteOffer, kHaveRemotePrAnswer, kClosed };
    enum IceGatheringState { kIceGatheringNew, kIceGatheringGathering, kIceGatheringComplete };
    enum class PeerConnectionState { kNew, kConnecting, kConnected, kDisconnected, kFailed, kClosed };
    enum IceConnectionState {
        kIceConnectionNew,
        kIceConnectionChecking,
        kIceConnectionConnected,
        kIceConnectionCompleted,
        kIceConnectionFailed,
        kIceConnectionDisconnected,
        kIceConnectionClosed,
        kIceConnectionMax,
    };
    enum class BundlePolicy { kBundlePolicyBalanced, kBundlePolicyMaxBundle, kBundlePolicyMaxCompat };
    enum class RtcpMuxPolicy { kRtcpMuxPolicyNegotiate, kRtcpMuxPolicyRequire };
    enum class IceTransportsType { kNone, kRelay, kNoHost, kAll };
    enum class SdpSemantics { kPlanB_DEPRECATED, kUnifiedPlan };

    struct IceServer {
        std::vector<std::string> urls;
        std::string username;
        std::string password;
    };

    struct RTCConfiguration {
        std::vector<IceServer> servers;
        IceTransportsType type = IceTransportsType::kAll;
        BundlePolicy bundle_policy = BundlePolicy::kBundlePolicyMaxBundle;
        RtcpMuxPolicy rtcp_mux_policy = RtcpMuxPolicy::kRtcpMuxPolicyRequire;
        SdpSemantics sdp_semantics = SdpSemantics::kUnifiedPlan;
        bool enable_dtls_srtp = true;
        // Jitter buffer latency of the receivers.
        int audio_jitter_buffer_max_packets = 200;
        int jitter_buffer_latency_ms = 50;
    };

    struct RTCOfferAnswerOptions {
        static constexpr int kUndefined = -1;
        int offer_to_receive_video = kUndefined;
        int offer_to_receive_audio = kUndefined;
        bool voice_activity_detection = true;
        bool ice_restart = false;
        bool use_rtp_mux = true;
        bool raw_packetization_for_video = false;
        int num_simulcast_layers = 1;
        bool use_obsolete_sctp_sdp = false;
    };

    virtual RTCErrorOr<scoped_refptr<RtpSenderInterface>> AddTrack(scoped_refptr<MediaStreamTrackInterface> track,
                                                                   const std::vector<std::string>& stream_ids) = 0;
    virtual RTCErrorOr<scoped_refptr<RtpTransceiverInterface>> AddTransceiver(
        scoped_refptr<MediaStreamTrackInterface> track, const RtpTransceiverInit& init) = 0;
    virtual RTCErrorOr<scoped_refptr<RtpTransceiverInterface>> AddTransceiver(MediaType media_type,
                                                                              const RtpTransceiverInit& init) = 0;
    virtual RTCError RemoveTrackOrError(scoped_refptr<RtpSenderInterface> sender) = 0;
    virtual std::vector<scoped_refptr<RtpSenderInterface>> GetSenders() const = 0;
    virtual std::vector<scoped_refptr<RtpReceiverInterface>> GetReceivers() const = 0;
    virtual std::vector<scoped_refptr<RtpTransceiverInterface>> GetTransceivers() const = 0;

    virtual RTCErrorOr<scoped_refptr<DataChannelInterface>> CreateDataChannelOrError(const std::string& label,
                                                                                     const DataChannelInit* config) = 0;

    virtual void CreateOffer(CreateSessionDescriptionObserver* observer, const RTCOfferAnswerOptions& options) = 0;
    virtual void CreateAnswer(CreateSessionDescriptionObserver* observer, const RTCOfferAnswerOptions& options) = 0;
    // Ownership of desc passes to the peer connection; a null desc fails through the observer.
    virtual void SetLocalDescription(SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc) = 0;
    virtual void SetRemoteDescription(SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc) = 0;
    virtual bool AddIceCandidate(const IceCandidateInterface* candidate) = 0;

    virtual const SessionDescriptionInterface* local_description() const = 0;
    virtual const SessionDescriptionInterface* remote_description() const = 0;
    virtual const SessionDescriptionInterface* pending_remote_description() const = 0;
    virtual const SessionDescriptionInterface* current_remote_description() const = 0;

    // The report always arrives, from our own counters when the network side does not answer.
    virtual void GetStats(RTCStatsCollectorCallback* callback) = 0;

    virtual SignalingState signaling_state() = 0;
    virtual IceConnectionState ice_connection_state() = 0;
    virtual IceConnectionState standardized_ice_connection_state() { return ice_connection_state(); }
    virtual PeerConnectionState peer_connection_state() = 0;
    virtual IceGatheringState ice_gathering_state() = 0;

    virtual RTCConfiguration GetConfiguration() = 0;
    virtual RTCError SetConfiguration(const RTCConfiguration& config) = 0;
    // The next offer carries fresh ICE credentials; announced as renegotiation needed.
    virtual void RestartIce() = 0;
    // No observer call is made after Close returns.
    virtual void Close() = 0;

protected:
    ~PeerConnectionInterface() override = default;
};

// Called on the signalling thread.
class PeerConnectionObserver {
public:
    virtual ~PeerConnectionObserver() = default;
    virtual void OnSignalingChange(PeerConnectionInterface::SignalingState new_state) = 0;
    virtual void OnAddStream(scoped_refptr<MediaStreamInterface>) {}
    virtual void OnRemoveStream(scoped_refptr<MediaStreamInterface>) {}
    virtual void OnDataChannel(scoped_refptr<DataChannelInterface> data_channel) = 0;
    virtual void OnRenegotiationNeeded() {}
    virtual void OnNegotiationNeededEvent(uint32_t) {}
    virtual void OnIceConnectionChange(PeerConnectionInterface::IceConnectionState) {}
    virtual void OnStandardizedIceConnectionChange(PeerConnectionInterface::IceConnectionState) {}
    virtual void OnConnectionChange(PeerConnectionInterface::PeerConnectionState) {}
    virtual void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState new_state) = 0;
    virtual void OnIceCandidate(const IceCandidateInterface* candidate) = 0;
    virtual void OnIceCandidateError(const std::string& /*address*/, int /*port*/, const std::string& /*url*/,
                                     int /*error_code*/, const std::string& /*error_text*/)
    {
    }
    virtual void OnIceConnectionReceivingChange(bool) {}
    virtual void OnAddTrack(scoped_refptr<RtpReceiverInterface>, const std::vector<scoped_refptr<MediaStreamInterface>>&) {}
    virtual void OnTrack(scoped_refptr<RtpTransceiverInterface>) {}
    virtual void OnRemoveTrack(scoped_refptr<RtpReceiverInterface>) {}
};

struct PeerConnectionDependencies {
    explicit PeerConnectionDependencies(PeerConnectionObserver* observer) : observer(observer) {}
    PeerConnectionObserver* observer;
};

class PeerConnectionFactoryInterface : public RefCountInterface {
public:
    virtual RTCErrorOr<scoped_refptr<PeerConnectionInterface>> CreatePeerConnectionOrError(
        const PeerConnectionInterface::RTCConfiguration& configuration, PeerConnectionDependencies dependencies) = 0;
    virtual scoped_refptr<VideoTrackInterface> CreateVideoTrack(scoped_refptr<VideoTrackSourceInterface> source,
                                                                const std::string& label) = 0;
    virtual scoped_refptr<AudioSourceInterface> CreateAudioSource(const AudioOptions& options) = 0;
    virtual scoped_refptr<AudioTrackInterface> CreateAudioTrack(const std::string& label, AudioSourceInterface* source) = 0;
    virtual RtpCapabilities GetRtpSenderCapabilities(MediaType kind) const = 0;
    virtual RtpCapabilities GetRtpReceiverCapabilities(MediaType kind) const = 0;

protected:
    ~PeerConnectionFactoryInterface() override = default;
};

// The factory runs observer callbacks on signaling_thread (started here when not running); a null thread
// gets a thread of the factory's own. The media engine uses the given codec factories; the device module
// pulls the mix of the received audio.
scoped_refptr<PeerConnectionFactoryInterface> CreatePeerConnectionFactory(
    Thread* network_thread, Thread* worker_thread, Thread* signaling_thread,
    scoped_refptr<AudioDeviceModule> default_adm, scoped_refptr<AudioEncoderFactory> audio_encoder_factory,
    scoped_refptr<AudioDecoderFactory> audio_decoder_factory,
    std::unique_ptr<VideoEncoderFactory> video_encoder_factory,
    std::unique_ptr<VideoDecoderFactory> video_decoder_factory, scoped_refptr<AudioMixer> audio_mixer,
    scoped_refptr<AudioProcessing> audio_processing);

// Makes the process's DTLS certificate (an RSA key) on a thread of its own, so that a program can have it
// ready before its first connection, which otherwise makes it while the join waits. Later calls return the
// same future; connections made before it is ready wait for it.
std::shared_future<void> PrepareDtlsCertificate();

// Loads the media plugins a connection uses on a thread of its own, so that the first join does not
// load them on the thread that runs its signalling (tens of milliseconds of loading and linking).
// Later calls return the same future; a connection made meanwhile loads what it needs itself.
std::shared_future<void> PrepareConnectionPlugins();

} // namespace Halvoren::RTC
