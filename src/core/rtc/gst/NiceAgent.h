#pragma once

typedef struct _GstElement GstElement;
typedef struct _NiceAgent NiceAgent;

namespace Halvoren::RTC::Gst {

// webrtcbin's libnice agent (a new reference), or null when webrtcbin runs another ICE implementation.
NiceAgent* NiceAgentOf(GstElement* webrtc);

// libnice asks the local router over UPnP to forward a port for every candidate and holds the
// candidates back until the router answers or the request times out. A connection of ours gathers
// host, STUN and TURN candidates only: it opens nothing on the user's router and waits for no one.
// Call before the connection gathers.
void TurnOffPortMapping(GstElement* webrtc);

} // namespace Halvoren::RTC::Gst
