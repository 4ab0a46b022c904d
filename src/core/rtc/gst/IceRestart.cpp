#include "rtc/gst/IceRestart.h"

#include "log/Logger.h"
#include "rtc/gst/NiceAgent.h"

#include <gst/gst.h>
#include <nice/agent.h>

namespace Halvoren::RTC::Gst {

namespace {
constexpr const char* kCategory = "WebRTC";
// libnice numbers streams from 1; with max-bundle there is one, a few more cover unbundled ones.
constexpr guint kMaxStreamId = 16;
}

bool RestartIceAgent(GstElement* webrtc, const IceCredentials& local, const IceCredentials& remote)
{
    NiceAgent* agent = NiceAgentOf(webrtc);
    if (!agent) {
        LOG(Halvoren::Logger::Error, kCategory, "%s", "webrtcbin's ICE agent is not libnice; no ICE restart");
        return false;
    }
    int restarted = 0;
    for (guint id = 1; id <= kMaxStreamId; ++id) {
        // Asking for the candidates of an unknown stream is quiet; other calls warn.
        GSList* candidates = nice_agent_get_local_candidates(agent, id, NICE_COMPONENT_TYPE_RTP);
        if (!candidates)
            continue;
        g_slist_free_full(candidates, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
        // Restarting makes up new local credentials: put the described ones back.
        if (nice_agent_restart_stream(agent, id)
            && nice_agent_set_local_credentials(agent, id, local.ufrag.c_str(), local.pwd.c_str())
            && nice_agent_set_remote_credentials(agent, id, remote.ufrag.c_str(), remote.pwd.c_str()))
            ++restarted;
    }
    g_object_unref(agent);
    LOG(Halvoren::Logger::Info, kCategory, "ICE restarted on %d stream(s)", restarted);
    return restarted > 0;
}

} // namespace Halvoren::RTC::Gst
