#pragma once

#include <map>
#include <string>
#include <vector>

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

// Connectivity checks (and gathering requests) go out every 5 ms instead of libnice's 20: with the few
// candidates a connection has, the connection comes up about 45 ms sooner. Call before it gathers.
void PaceConnectivityChecks(GstElement* webrtc);

// The socket of each selected candidate pair gets larger kernel buffers (receive kSocketReceiveBytes,
// send kSocketSendBytes, as far as net.core.rmem_max and wmem_max allow): a 2160p key frame is hundreds
// of packets arriving at once, more than the default 208 kB holds while the receiving thread is busy,
// and a datagram the buffer cannot take is lost. Call before the connection gathers.
inline constexpr int kSocketReceiveBytes = 2 * 1024 * 1024;
inline constexpr int kSocketSendBytes = 1024 * 1024;
void EnlargeSocketBuffers(GstElement* webrtc);
// The buffer sizes the kernel gave a socket, in bytes as it counts them (twice those asked for).
struct SocketBuffers {
    int receive = 0;
    int send = 0;
};
SocketBuffers SetSocketBuffers(int fd);

// A local address candidates may be gathered on, with the interface that carries it.
struct LocalAddress {
    std::string address;
    std::string interfaceName;
};

// Every address of an interface that is up and not loopback, IPv4 and IPv6 (IPv6 link-local ones
// need a scope a candidate cannot carry, so they are left out), in the order the system lists them.
std::vector<LocalAddress> UsableLocalAddresses();
// Those addresses, each mapped to the interface that carries it.
std::map<std::string, std::string> InterfacesByAddress();

// libnice leaves out interfaces whose names start with "docker", "veth", "virbr" or "vnet" when it
// picks addresses itself, so a container or virtual machine whose only route is such an interface
// would gather nothing. The agent is given every usable address instead, as browsers gather them.
// Returns how many it took; call before the connection gathers.
int GiveAgentLocalAddresses(GstElement* webrtc);

// libnice writes its warnings to stderr, once for every agent: a STUN server whose name does not
// resolve would be reported again by each connection. They go to our log instead, each text once (the
// agent and stream it names left out); repeats only at debug level. Call once, at start.
void RouteAgentWarningsToLog();

} // namespace Halvoren::RTC::Gst
