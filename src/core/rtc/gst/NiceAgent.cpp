#include "rtc/gst/NiceAgent.h"

#include "log/Logger.h"

#include <gst/gst.h>
#include <nice/agent.h>

namespace Halvoren::RTC::Gst {

NiceAgent* NiceAgentOf(GstElement* webrtc)
{
    GObject* ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return nullptr;
    NiceAgent* agent = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
        g_object_get(ice, "agent", &agent, nullptr);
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

} // namespace Halvoren::RTC::Gst
