#include "room/RTCHandler.h"

#include "log/Logger.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

namespace Halvoren {

namespace {
const char* kCategory = "WebRTC";
}

bool RTCHandler::Init()
{
    return true;
}

void RTCHandler::Terminate()
{
    LOG(Logger::Debug, kCategory, "Quitting");
    std::lock_guard lock(callbacksMutex);
    iceCandidateCallback = nullptr;
    iceCompleteCallback = nullptr;
    offerCallbacks.clear();
    answerCallbacks.clear();
}

void RTCHandler::ClosePeerConnections()
{
    LOG(Logger::Debug, kCategory, "Closing all peer connections");
}

void RTCHandler::SetICECandidateCallback(ICECandidateCallback callback)
{
    std::lock_guard lock(callbacksMutex);
    iceCandidateCallback = std::move(callback);
}

void RTCHandler::SetICECompleteCallback(ICECompleteCallback callback)
{
    std::lock_guard lock(callbacksMutex);
    iceCompleteCallback = std::move(callback);
}

void RTCHandler::SetSDPOfferCallback(SDPCallback callback, const std::string& streamId)
{
    std::lock_guard lock(callbacksMutex);
    offerCallbacks[streamId] = std::move(callback);
}

void RTCHandler::SetSDPAnswerCallback(SDPCallback callback, const std::string& streamId)
{
    std::lock_guard lock(callbacksMutex);
    answerCallbacks[streamId] = std::move(callback);
}

bool RTCHandler::CallOfferCallback(const std::string& streamId, const std::string& sdp)
{
    SDPCallback callback;
    {
        std::lock_guard lock(callbacksMutex);
        auto it = offerCallbacks.find(streamId);
        if (it == offerCallbacks.end()) {
            LOG(Logger::Error, kCategory, "SDP offer callback not set");
            return false;
        }
        callback = std::move(it->second);
        offerCallbacks.erase(it);
    }
    callback(sdp);
    return true;
}

bool RTCHandler::CallAnswerCallback(const std::string& streamId, const std::string& sdp)
{
    SDPCallback callback;
    {
        std::lock_guard lock(callbacksMutex);
        auto it = answerCallbacks.find(streamId);
        if (it == answerCallbacks.end()) {
            LOG(Logger::Error, kCategory, "SDP response callback not set");
            return false;
        }
        callback = std::move(it->second);
        answerCallbacks.erase(it);
    }
    callback(sdp);
    return true;
}

void RTCHandler::CallICECandidateCallback(const ICECandidate& candidate)
{
    ICECandidateCallback callback;
    {
        std::lock_guard lock(callbacksMutex);
        callback = iceCandidateCallback;
    }
    if (!callback) {
        LOG(Logger::Error, kCategory, "ICE candidate callback not set");
        return;
    }
    callback(candidate);
}

void RTCHandler::CallICECompleteCallback(const std::string& streamId, bool outgoing)
{
    ICECompleteCallback callback;
    {
        std::lock_guard lock(callbacksMutex);
        callback = iceCompleteCallback;
    }
    if (!callback) {
        LOG(Logger::Error, kCategory, "ICE completion callback not set");
        return;
    }
    callback(streamId, outgoing);
}

// Until the peer-connection layer is part of the build, no stream can be negotiated: publishing
// fails for the one stream and received offers fail the connection, as a factory failure would.

bool RTCHandler::CreateOfferSDP(const std::string& streamId, bool, bool* fatal)
{
    LOG(Logger::Debug, kCategory, "Creating SDP offer for stream: %s", streamId.c_str());
    LOG(Logger::Error, kCategory, "Failed to create peer connection: %s", "no peer-connection factory");
    if (fatal)
        *fatal = false;
    return false;
}

bool RTCHandler::HandleSDPAnswer(const std::string& streamId, const std::string&)
{
    LOG(Logger::Error, kCategory, "No peer connection for stream: %s", streamId.c_str());
    return false;
}

bool RTCHandler::CreateAnswerSDP(const std::string&, const std::string& streamId)
{
    LOG(Logger::Debug, kCategory, "Creating SDP answer for stream: %s", streamId.c_str());
    LOG(Logger::Error, kCategory, "Failed to create peer connection: %s", "no peer-connection factory");
    return false;
}

void RTCHandler::AddIncomingStream(const std::string& streamId)
{
    auto manager = VideoRoom::Instance()->GetIncomingStreamManager();
    QMetaObject::invokeMethod(manager.get(), [manager, streamId] { manager->AddIncomingStream(streamId); },
                              Qt::QueuedConnection);
}

void RTCHandler::RemoveStream(const std::string& streamId)
{
    StopStreamAndCloseConnection(streamId);
}

void RTCHandler::StopStreamAndCloseConnection(const std::string& streamId)
{
    VideoRoom::Instance()->GetOutgoingStreamManager()->EndCapture(streamId, true);
    auto manager = VideoRoom::Instance()->GetIncomingStreamManager();
    QMetaObject::invokeMethod(manager.get(), [manager, streamId] { manager->RemoveStream(streamId); },
                              Qt::QueuedConnection);
}

bool RTCHandler::SendDataChannelMessage(const std::string&)
{
    LOG(Logger::Error, kCategory, "Data channel message: No data channel resource allocated");
    return false;
}

bool RTCHandler::GetActiveSpeaker(std::string&, const std::vector<std::string>&)
{
    return false;
}

} // namespace Halvoren
