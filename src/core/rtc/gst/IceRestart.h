#pragma once

#include <string>

typedef struct _GstElement GstElement;

namespace Halvoren::RTC::Gst {

// The ICE credentials a description announces (its first ufrag and password); empty when it has none.
struct IceCredentials {
    std::string ufrag;
    std::string pwd;
    bool operator==(const IceCredentials&) const = default;
};
IceCredentials IceCredentialsOf(const std::string& sdp);

// webrtcbin applies changed credentials but never restarts its ICE agent, so a failed transport stays
// failed. This restarts the agent's streams (forgetting remote candidates and checks) and sets both
// sides' new credentials; the caller adds the remote candidates again. Call it from outside webrtcbin's
// signal handlers. False when webrtcbin's agent could not be reached.
bool RestartIceAgent(GstElement* webrtc, const IceCredentials& local, const IceCredentials& remote);

} // namespace Halvoren::RTC::Gst
