#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "room/ICECandidate.h"

namespace Halvoren {

// The WebRTC side of one room connection: one peer connection per stream ID, the data channels,
// and the one-shot offer and answer callbacks through which SDP reaches the signalling client.
// Threads: the connection calls everything on the Qt main thread, SendDataChannelMessage comes from
// any thread; callbacks run on the handler's signalling thread. callbacksMutex guards the callbacks.
class RTCHandler {
public:
    using SDPCallback = std::function<void(const std::string& sdp)>;
    using ICECandidateCallback = std::function<void(const ICECandidate&)>;
    using ICECompleteCallback = std::function<void(const std::string& streamId, bool outgoing)>;

    RTCHandler() = default;
    RTCHandler(const RTCHandler&) = delete;
    RTCHandler& operator=(const RTCHandler&) = delete;
    virtual ~RTCHandler() = default;

    virtual bool Init();
    virtual void Terminate();
    virtual void ClosePeerConnections();

    void SetICECandidateCallback(ICECandidateCallback callback);
    void SetICECompleteCallback(ICECompleteCallback callback);
    void SetSDPOfferCallback(SDPCallback callback, const std::string& streamId);
    void SetSDPAnswerCallback(SDPCallback callback, const std::string& streamId);

    virtual bool CreateOfferSDP(const std::string& streamId, bool reconfigure, bool* fatal);
    virtual bool HandleSDPAnswer(const std::string& streamId, const std::string& sdp);
    virtual bool CreateAnswerSDP(const std::string& sdp, const std::string& streamId);
    virtual void AddIncomingStream(const std::string& streamId);
    virtual void RemoveStream(const std::string& streamId);
    virtual void StopStreamAndCloseConnection(const std::string& streamId);
    virtual bool SendDataChannelMessage(const std::string& text);
    virtual bool GetActiveSpeaker(std::string& speaker, const std::vector<std::string>& excluded);

protected:
    // Calls and removes the one-shot callback of a stream; false when none was set.
    bool CallOfferCallback(const std::string& streamId, const std::string& sdp);
    bool CallAnswerCallback(const std::string& streamId, const std::string& sdp);
    void CallICECandidateCallback(const ICECandidate& candidate);
    void CallICECompleteCallback(const std::string& streamId, bool outgoing);

    std::mutex callbacksMutex;
    ICECandidateCallback iceCandidateCallback;
    ICECompleteCallback iceCompleteCallback;
    std::map<std::string, SDPCallback> offerCallbacks;
    std::map<std::string, SDPCallback> answerCallbacks;
};

} // namespace Halvoren
