/*
 * Reaches through webrtcbin to the libnice agent inside it and adjusts how that agent gathers,
 * paces its checks and buffers its sockets. Each function that takes the element fetches its own
 * agent reference through NiceAgentOf, makes its change and drops the reference; without a libnice
 * agent it changes nothing. The list of local addresses is read afresh from the system at each
 * call and serves both the agent and the lookup by address. The log handler stands apart from all
 * this: it belongs to the process, not to one agent.
 */
#include "rtc/gst/NiceAgent.h"

#include "log/Logger.h"

#include <gst/gst.h>
#include <nice/agent.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>
#include <set>

namespace Halvoren::RTC::Gst {

namespace {
// The least pacing the ICE specification allows; libnice's 20 ms took three ticks of the join.
constexpr int kCheckPacingMs = 5;
} // namespace

NiceAgent* NiceAgentOf(GstElement* webrtc)
{
    GObject* ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return nullptr;
    NiceAgent* agent = nullptr;
    // The class is asked first because g_object_get on a property that does not exist logs a
    // warning; agent then simply stays null.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
        g_object_get(ice, "agent", &agent, nullptr);
    // g_object_get gave the agent its own reference, so it outlives this release of its parent.
    // The caller gives it back with g_object_unref.
    gst_object_unref(ice);
    return agent;
}

void TurnOffPortMapping(GstElement* webrtc)
{
    NiceAgent* agent = NiceAgentOf(webrtc);
    if (!agent) {
        LOG(Halvoren::Logger::Warning, "WebRTC", "%s", "webrtcbin's ICE agent is not libnice; UPnP left as it is");
        return;
    }
    g_object_set(agent, "upnp", FALSE, nullptr);
    g_object_unref(agent);
}

void PaceConnectivityChecks(GstElement* webrtc)
{
    NiceAgent* agent = NiceAgentOf(webrtc);
    if (!agent)
        return;
    g_object_set(agent, "stun-pacing-timer", guint(kCheckPacingMs), nullptr);
    g_object_unref(agent);
}

SocketBuffers SetSocketBuffers(int fd)
{
    SocketBuffers buffers;
    // A negative descriptor leaves both sizes at 0.
    if (fd < 0)
        return buffers;
    // Capped by the system's maximum without an error; what was given is read back.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketReceiveBytes, sizeof kSocketReceiveBytes);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBytes, sizeof kSocketSendBytes);
    socklen_t length = sizeof buffers.receive;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffers.receive, &length);
    // getsockopt overwrites the length it is given, so it is set again before the second call.
    length = sizeof buffers.send;
    getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffers.send, &length);
    return buffers;
}

void EnlargeSocketBuffers(GstElement* webrtc)
{
    NiceAgent* agent = NiceAgentOf(webrtc);
    if (!agent)
        return;
    // Emitted on the agent's thread with the agent unlocked, for the first pair and after an ICE restart.
    g_signal_connect(agent, "new-selected-pair",
                     G_CALLBACK(+[](NiceAgent* selected, guint stream, guint component, gchar*, gchar*, gpointer) {
                         GSocket* socket = nice_agent_get_selected_socket(selected, stream, component);
                         if (!socket)
                             return;
                         const auto buffers = SetSocketBuffers(g_socket_get_fd(socket));
                         g_object_unref(socket);
                         // Linux reports twice what it granted. With a maximum of 212992 bytes,
                         // 425984 is read back, below 2097152, and the message appears; with a
                         // maximum of 1 MiB exactly 2097152 is read back and nothing is logged.
                         if (buffers.receive < kSocketReceiveBytes)
                             LOG(Halvoren::Logger::Info, "WebRTC",
                                 "Socket receive buffer %d bytes (net.core.rmem_max limits it); bursts of large "
                                 "frames may be lost",
                                 buffers.receive);
                     }),
                     nullptr);
    g_object_unref(agent);
}

std::vector<LocalAddress> UsableLocalAddresses()
{
    std::vector<LocalAddress> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read.
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* address = &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
            if (IN6_IS_ADDR_LINKLOCAL(address) || IN6_IS_ADDR_LOOPBACK(address))
                continue;
            inet_ntop(AF_INET6, address, text, sizeof text);
        } else {
            // Other families, such as the link-layer entries Linux lists for each interface, are
            // no addresses a candidate could use.
            continue;
        }
        addresses.push_back({text, entry->ifa_name ? entry->ifa_name : ""});
    }
    freeifaddrs(list);
    return addresses;
}

std::map<std::string, std::string> InterfacesByAddress()
{
    std::map<std::string, std::string> interfaces;
    // emplace keeps the first entry, so an address carried by two interfaces maps to the one
    // listed first.
    for (auto& local : UsableLocalAddresses())
        interfaces.emplace(std::move(local.address), std::move(local.interfaceName));
    return interfaces;
}

int GiveAgentLocalAddresses(GstElement* webrtc)
{
    NiceAgent* agent = NiceAgentOf(webrtc);
    if (!agent)
        return 0;
    int added = 0;
    for (const auto& local : UsableLocalAddresses()) {
        NiceAddress address;
        nice_address_init(&address);
        // Counts an address only when it both parses and is accepted by the agent.
        if (nice_address_set_from_string(&address, local.address.c_str()) && nice_agent_add_local_address(agent, &address))
            ++added;
    }
    g_object_unref(agent);
    return added;
}

void RouteAgentWarningsToLog()
{
    // The fatal and recursion flags are part of the mask because GLib hands a message that carries
    // them only to a handler registered for them.
    g_log_set_handler(
        "libnice", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
            // "Agent: 0x55d0c0a4b2c0: s:1: Can't resolve STUN server: ..." is the same fault for every agent.
            std::string text = message ? message : "";
            // The order follows the text: the first pass cuts "Agent: 0x55d0c0a4b2c0: ", which
            // brings "s:1: " to the front for the second. The search starts behind the prefix so
            // that the colon and space of "Agent: " itself do not end it.
            for (const std::string prefix : {"Agent: ", "s:"}) {
                const auto end = text.rfind(prefix, 0) == 0 ? text.find(": ", prefix.size()) : std::string::npos;
                if (end != std::string::npos)
                    text.erase(0, end + 2);
            }
            static std::mutex mutex;
            static std::set<std::string> reported;
            bool first = false;
            {
                // Agents may log from different threads, so the set is locked, but only for the
                // insertion; the logging below runs without the lock.
                std::lock_guard lock(mutex);
                first = reported.insert(text).second;
            }
            LOG(first ? Halvoren::Logger::Warning : Halvoren::Logger::Debug, "WebRTC", "ICE agent: %s", text.c_str());
        },
        nullptr);
}

} // namespace Halvoren::RTC::Gst
