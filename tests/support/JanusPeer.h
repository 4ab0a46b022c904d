#pragma once

#include "rtc/pc/PeerConnectionInterface.h"
#include "support/JanusSignalling.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace Halvoren::Test {

// A peer connection's observer that keeps its candidates for trickling to Janus. Observer calls
// arrive on the signalling thread; the test thread takes what they left.
struct JanusPeer : RTC::PeerConnectionObserver {
    void OnSignalingChange(RTC::PeerConnectionInterface::SignalingState) override {}
    void OnDataChannel(RTC::scoped_refptr<RTC::DataChannelInterface>) override {}
    void OnIceGatheringChange(RTC::PeerConnectionInterface::IceGatheringState state) override
    {
        if (state == RTC::PeerConnectionInterface::kIceGatheringComplete)
            gatheringComplete = true;
    }
    void OnIceCandidate(const RTC::IceCandidateInterface* candidate) override
    {
        std::string text;
        candidate->ToString(&text);
        std::lock_guard lock(candidatesMutex);
        candidates.push_back(
            {{"sdpMid", candidate->sdp_mid()}, {"sdpMLineIndex", candidate->sdp_mline_index()}, {"candidate", text}});
    }
    void OnConnectionChange(RTC::PeerConnectionInterface::PeerConnectionState state) override { connection = state; }

    std::vector<nlohmann::json> TakeCandidates()
    {
        std::lock_guard lock(candidatesMutex);
        return std::exchange(candidates, {});
    }

    // Sends the candidates gathered so far; once gathering is over, also the end marker. True when
    // the marker went.
    bool Trickle(JanusSignalling& janus, uint64_t handle)
    {
        // Read before taking: the last candidate comes before the end of gathering.
        const bool complete = gatheringComplete;
        for (auto& candidate : TakeCandidates())
            janus.Trickle(handle, std::move(candidate));
        if (complete)
            janus.Trickle(handle, {{"completed", true}});
        return complete;
    }

    std::mutex candidatesMutex;
    std::vector<nlohmann::json> candidates;
    std::atomic<bool> gatheringComplete {false};
    std::atomic<RTC::PeerConnectionInterface::PeerConnectionState> connection {
        RTC::PeerConnectionInterface::PeerConnectionState::kNew};
};

} // namespace Halvoren::Test
