#pragma once

#include "rtc/pc/SdpMessage.h"

typedef struct _GstElement GstElement;

namespace Halvoren::RTC::Gst {

// webrtcbin applies changed credentials but never restarts its ICE agent, so a failed transport stays
// failed. This restarts the agent's streams (forgetting remote candidates and checks) and sets both
// sides' new credentials; the caller adds the remote candidates again. Call it from outside webrtcbin's
// signal handlers. False when webrtcbin's agent could not be reached.
bool RestartIceAgent(GstElement* webrtc, const IceCredentials& local, const IceCredentials& remote);

} // namespace Halvoren::RTC::Gst
