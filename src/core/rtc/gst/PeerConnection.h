#pragma once

#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/gst/IceRestart.h"
#include "rtc/gst/RetransmissionBuffer.h"
#include "rtc/gst/TransportSequence.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _GObject GObject;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstWebRTCDataChannel GstWebRTCDataChannel;

namespace Halvoren::RTC {
class Thread;
}

namespace Halvoren::RTC::Gst {

class MediaEngine;
class PeerConnectionDescriptions;
class PeerConnectionRtcp;
class Sender;
class Transceiver;
class DataChannel;

// The streams and track of a sender, written into the descriptions we create.
struct SenderIds {
    std::vector<std::string> streamIds;
    std::string trackId;
};

// A peer connection on one GstPipeline with webrtcbin. Thread: the API from any thread; webrtcbin's
// signals arrive on its streaming threads and only post to the signalling thread; observer calls run on
// the signalling thread and stop once closed_ is set. mutex_ guards transceivers_, channels_, the
// descriptions, the cached states and the remote streams of PeerConnectionDescriptions.
class PeerConnection : public PeerConnectionInterface {
public:
    static scoped_refptr<PeerConnection> Create(const RTCConfiguration& configuration, PeerConnectionObserver* observer,
                                                Thread* signalingThread, std::shared_ptr<MediaEngine> engine,
                                                RTCError* error);

    RTCErrorOr<scoped_refptr<RtpSenderInterface>> AddTrack(scoped_refptr<MediaStreamTrackInterface> track,
                                                           const std::vector<std::string>& stream_ids) override;
    RTCErrorOr<scoped_refptr<RtpTransceiverInterface>> AddTransceiver(scoped_refptr<MediaStreamTrackInterface> track,
                                                                      const RtpTransceiverInit& init) override;
    RTCErrorOr<scoped_refptr<RtpTransceiverInterface>> AddTransceiver(MediaType media_type,
                                                                      const RtpTransceiverInit& init) override;
    RTCError RemoveTrackOrError(scoped_refptr<RtpSenderInterface> sender) override;
    std::vector<scoped_refptr<RtpSenderInterface>> GetSenders() const override;
    std::vector<scoped_refptr<RtpReceiverInterface>> GetReceivers() const override;
    std::vector<scoped_refptr<RtpTransceiverInterface>> GetTransceivers() const override;
    RTCErrorOr<scoped_refptr<DataChannelInterface>> CreateDataChannelOrError(const std::string& label,
                                                                             const DataChannelInit* config) override;
    void CreateOffer(CreateSessionDescriptionObserver* observer, const RTCOfferAnswerOptions& options) override;
    void CreateAnswer(CreateSessionDescriptionObserver* observer, const RTCOfferAnswerOptions& options) override;
    void SetLocalDescription(SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc) override;
    void SetRemoteDescription(SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc) override;
    bool AddIceCandidate(const IceCandidateInterface* candidate) override;
    const SessionDescriptionInterface* local_description() const override;
    const SessionDescriptionInterface* remote_description() const override;
    const SessionDescriptionInterface* pending_remote_description() const override;
    const SessionDescriptionInterface* current_remote_description() const override;
    void GetStats(RTCStatsCollectorCallback* callback) override;
    SignalingState signaling_state() override;
    IceConnectionState ice_connection_state() override;
    PeerConnectionState peer_connection_state() override;
    IceGatheringState ice_gathering_state() override;
    RTCConfiguration GetConfiguration() override;
    RTCError SetConfiguration(const RTCConfiguration& config) override;
    void RestartIce() override;
    void Close() override;

    // For webrtcbin's signal handlers (static trampolines in the implementation).
    void HandleIceCandidate(unsigned mline, const char* candidate);
    void HandleNegotiationNeeded();
    void HandlePadAdded(GstPad* pad);
    std::string RemoteDescriptionText() const;
    void HandleDataChannel(GstWebRTCDataChannel* channel);
    void HandleStateNotify(const char* property);

    // Runs task on the signalling thread unless the connection is closed by then.
    void Post(std::function<void()> task);
    // Payload type of each send chain → its sender's stream IDs and track ID.
    std::map<int, SenderIds> SendingTrackIds() const;
    // Payload type of each video send chain → the fmtp of its encoder's format.
    std::map<int, std::string> SendingVideoFmtp() const;

protected:
    PeerConnection(const RTCConfiguration& configuration, PeerConnectionObserver* observer, Thread* signalingThread,
                   std::shared_ptr<MediaEngine> engine);
    ~PeerConnection() override;

private:
    // Makes and applies the descriptions over the connection's pipeline, transceivers and state.
    friend class PeerConnectionDescriptions;
    // Watches the bundle's RTP session over the connection's Impl and senders.
    friend class PeerConnectionRtcp;

    bool Build(RTCError* error);
    bool RemoteCertificateVerified();
    void ReportIceConnectionState();
    void FollowIceCredentials(bool answer);
    void RestartIceTransport();
    void GiveUpTransport();
    // Signalling thread: ICE and the connection fail for the given reason, which is logged.
    void ReportTransportFailure(const char* reason);
    void WatchIceChecks();
    scoped_refptr<Transceiver> FindTransceiverByMid(const std::string& mid) const;

    struct Impl;
    RTCConfiguration configuration_;
    PeerConnectionObserver* const observer_;
    Thread* const signalingThread_;
    const std::shared_ptr<MediaEngine> engine_;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<PeerConnectionDescriptions> descriptions_;
    std::unique_ptr<PeerConnectionRtcp> rtcp_;

    mutable std::mutex mutex_;
    std::atomic<bool> closed_ {false};
    // The next offer restarts ICE.
    std::atomic<bool> restartIce_ {false};
    // The credentials the ICE agent checks with; an offer that changes them leaves the restart pending
    // until its answer is applied, and remote candidates of the new session wait for it.
    IceCredentials agentLocal_;
    IceCredentials agentRemote_;
    bool iceRestartPending_ = false;
    std::vector<std::pair<int, std::string>> heldCandidates_;
    // Our own candidates as webrtcbin gathered them (m-line, attribute), announced again after a restart.
    std::vector<std::pair<unsigned, std::string>> localCandidates_;
    // Set on the signalling thread when the peer's certificate failed verification.
    std::atomic<bool> transportGivenUp_ {false};
    // Gathering ended without a single local candidate: the connection has failed for good.
    std::atomic<bool> noLocalCandidate_ {false};
    // Counts the times ICE started checking; a watch over an earlier round does nothing. The watch
    // runs on the signalling thread, where Close drops the token it holds weakly.
    std::atomic<uint64_t> iceCheckRound_ {0};
    std::shared_ptr<int> iceWatchToken_ = std::make_shared<int>(0);
    std::vector<scoped_refptr<Transceiver>> transceivers_;
    std::vector<scoped_refptr<DataChannel>> channels_;
    std::unique_ptr<SessionDescriptionInterface> localDescription_;
    std::unique_ptr<SessionDescriptionInterface> remoteDescription_;
    bool remoteIsPending_ = false;
    SignalingState signalingState_ = kStable;
    IceConnectionState iceConnectionState_ = kIceConnectionNew;
    PeerConnectionState connectionState_ = PeerConnectionState::kNew;
    IceGatheringState gatheringState_ = kIceGatheringNew;
};

// The GStreamer side of a connection, shared by the files that implement it.
struct PeerConnection::Impl {
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    // rtpbin's session of the bundle, once negotiation made it.
    GObject* rtpSession = nullptr;
    GstElement* rtpbin = nullptr;
    // rtpsession's sending pads whose retransmission requests we answer (not referenced).
    std::vector<GstPad*> watchedSendPads;
    // The transport-wide sequence numbers of what the session sends, for its feedback.
    std::shared_ptr<TransportSequence> transportSequence = std::make_shared<TransportSequence>();
    std::vector<GstPad*> numberedSendPads;
    int nextPayloadType = 96;
    int nextSenderId = 0;
    // The jitter buffer of every received SSRC (references held), for the retransmission switch that
    // is set once the stream's kind is known. Guarded by jitterBuffersMutex.
    std::mutex jitterBuffersMutex;
    std::map<uint32_t, GstElement*> jitterBuffers;
};

} // namespace Halvoren::RTC::Gst
