#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "room/ICECandidate.h"
#include "room/ICEServerSettings.h"
#include "room/RoomStreams.h"
#include "room/StatsCollector.h"
#include "rtc/pc/PeerConnectionInterface.h"

namespace Halvoren {

namespace RTC {
class Thread;
}

// The WebRTC side of one room connection: the peer-connection factory and its threads, one peer
// connection per stream ID, the data channels, the one-shot offer and answer callbacks through which
// SDP reaches the signalling client, and the statistics thread. It reaches the room only through the
// stream managers it is made with.
// Threads: the connection calls everything on the Qt main thread, SendDataChannelMessage comes from any
// thread; every WebRTC observer (and so every callback) runs on the signalling thread.
// peerConnectionMutex guards peerConnections; dataChannelMutex (recursive) guards the data-channel
// records; callbacksMutex the callbacks; statsMutex the statistics thread's wait and pendingStats.
class RTCHandler {
public:
    using SDPCallback = std::function<void(const std::string& sdp)>;
    using ICECandidateCallback = std::function<void(const ICECandidate&)>;
    using ICECompleteCallback = std::function<void(const std::string& streamId, bool outgoing)>;
    // A stream's peer connection came up (connected true) or failed for good (false).
    using ConnectionStateCallback = std::function<void(const std::string& streamId, bool outgoing, bool connected)>;

    class PeerConnectionObserver;
    class CreateSessionDescriptionObserver;
    class SetSessionDescriptionObserver;
    class DataChannelObserver;

    struct PeerConnectionResources {
        std::string streamId;
        int32_t incoming = 0;
        // Incoming: the media server's participant whose subscription this is; it alone speaks on it.
        std::string participantId;
        bool tracksAdded = false;
        RTC::scoped_refptr<RTC::PeerConnectionInterface> peerConnection;
        RTC::scoped_refptr<CreateSessionDescriptionObserver> descriptionObserver;
        // Declared last so that it goes first: no event reaches a half-destroyed record.
        std::unique_ptr<PeerConnectionObserver> observer;
        PeerConnectionResources();
        ~PeerConnectionResources();
    };

    struct DataChannelResources {
        RTC::scoped_refptr<RTC::DataChannelInterface> channel;
        std::shared_ptr<DataChannelObserver> observer;
    };

    struct StreamResources {
        RTC::scoped_refptr<SetSessionDescriptionObserver> setObserver;
    };

    explicit RTCHandler(RoomStreams streams);
    RTCHandler(const RTCHandler&) = delete;
    RTCHandler& operator=(const RTCHandler&) = delete;
    virtual ~RTCHandler();

    // The STUN and TURN servers of the peer connections made after the next Init (none: host
    // candidates only); the default STUN server until set.
    void SetICEServers(ICEServers servers) { iceServers_ = std::move(servers); }
    virtual bool Init();
    virtual void Terminate();
    virtual void ClosePeerConnections();
    std::shared_ptr<RTC::Thread> SignalingThread() const { return signalingThread_; }
    // The configuration every peer connection is made with; for tests and diagnostics.
    const RTC::PeerConnectionInterface::RTCConfiguration& Configuration() const { return configuration_; }

    void SetICECandidateCallback(ICECandidateCallback callback);
    void SetICECompleteCallback(ICECompleteCallback callback);
    void SetConnectionStateCallback(ConnectionStateCallback callback);
    void SetSDPOfferCallback(SDPCallback callback, const std::string& streamId);
    void SetSDPAnswerCallback(SDPCallback callback, const std::string& streamId);

    std::shared_ptr<PeerConnectionResources> GetPeerConnection(const std::string& streamId) const;
    void SetPeerConnection(std::shared_ptr<PeerConnectionResources> resources);

    virtual bool CreateOfferSDP(const std::string& streamId, bool reconfigure, bool* fatal);
    virtual bool HandleSDPAnswer(const std::string& streamId, const std::string& sdp);
    // participantId: the media server's participant of the subscription, the sender of every
    // message that arrives on its data channels.
    virtual bool CreateAnswerSDP(const std::string& sdp, const std::string& streamId,
                                 const std::string& participantId = {});
    bool AddICECandidate(const std::string& streamId, const ICECandidate& candidate);

    virtual void AddIncomingStream(const std::string& streamId);
    virtual void RemoveStream(const std::string& streamId);
    virtual void StopStreamAndCloseConnection(const std::string& streamId);
    // The stream's peer connection goes and a new subscription's is awaited: its publisher is still in
    // the room, so a remote application it carries stays registered (with its permissions and control).
    void RenewIncomingStream(const std::string& streamId);
    virtual bool SendDataChannelMessage(const std::string& text);

    void StartStatsThread();
    void StopStatsThread();
    virtual bool GetActiveSpeaker(std::string& speaker, const std::vector<std::string>& excluded);
    StatsCollector& Stats() { return statsCollector_; }

private:
    friend class PeerConnectionObserver;
    friend class CreateSessionDescriptionObserver;

    void SendSDPOffer(const std::string& streamId, std::unique_ptr<RTC::SessionDescriptionInterface> offer);
    void SendSDPAnswer(const std::string& streamId, std::unique_ptr<RTC::SessionDescriptionInterface> answer);
    DataChannelResources CreateDataChannel(const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection,
                                           const std::string& streamId, const std::string& label,
                                           const std::string& participantId = {});
    static void RemoveDataChannel(DataChannelResources& resources);
    // Channels the media server opens towards a subscribed stream; they carry its publisher's messages.
    void AddPeerOpenedDataChannel(const std::string& streamId, const std::string& participantId,
                                  RTC::scoped_refptr<RTC::DataChannelInterface> channel);
    void CollectStats();

    bool CallOfferCallback(const std::string& streamId, const std::string& sdp);
    bool CallAnswerCallback(const std::string& streamId, const std::string& sdp);
    void CallICECandidateCallback(const ICECandidate& candidate);
    void CallICECompleteCallback(const std::string& streamId, bool outgoing);
    void CallConnectionStateCallback(const std::string& streamId, bool outgoing, bool connected);

    const RoomStreams streams_;
    bool initialised_ = false;
    std::shared_ptr<RTC::Thread> networkThread_;
    std::shared_ptr<RTC::Thread> workerThread_;
    std::shared_ptr<RTC::Thread> signalingThread_;
    std::mutex statsMutex_;
    std::thread statsThread_;
    std::condition_variable statsWakeUp_;
    std::atomic<bool> statsRunning_ {false};
    // The report the statistics thread waits for; a stop cancels it.
    RTC::scoped_refptr<StatsObserver> pendingStats_;
    StatsCollector statsCollector_;
    ICEServers iceServers_ = DefaultICEServers();
    RTC::PeerConnectionInterface::RTCConfiguration configuration_;
    RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface> factory_;
    mutable std::mutex peerConnectionMutex_;
    std::map<std::string, std::shared_ptr<PeerConnectionResources>> peerConnections_;
    std::vector<std::unique_ptr<RTC::IceCandidateInterface>> parsedCandidates_;
    std::mutex callbacksMutex_;
    ICECandidateCallback iceCandidateCallback_;
    ICECompleteCallback iceCompleteCallback_;
    ConnectionStateCallback connectionStateCallback_;
    std::shared_ptr<StreamResources> streamResources_;
    std::map<std::string, SDPCallback> offerCallbacks_;
    std::map<std::string, SDPCallback> answerCallbacks_;
    std::recursive_mutex dataChannelMutex_;
    std::optional<DataChannelResources> outgoingDataChannel_;
    std::map<std::string, DataChannelResources> incomingDataChannels_;
    std::map<std::string, std::vector<DataChannelResources>> peerOpenedDataChannels_;
};

} // namespace Halvoren
