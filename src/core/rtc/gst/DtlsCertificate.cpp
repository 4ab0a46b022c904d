#include "rtc/pc/PeerConnectionInterface.h"

#include "rtc/gst/GstUtils.h"

#include <future>
#include <mutex>

namespace Halvoren::RTC {

// GStreamer's DTLS elements share one certificate per process, made by the first of them under a
// once-guard; making a DTLS decoder here makes it, and an element made meanwhile waits on the guard.
std::shared_future<void> PrepareDtlsCertificate()
{
    // Static, so the program's exit waits for a key still being made instead of unloading beneath it.
    static std::once_flag started;
    static std::shared_future<void> prepared;
    std::call_once(started, [] {
        prepared = std::async(std::launch::async, [] {
                       if (!Gst::EnsureInitialized())
                           return;
                       if (GstElement* decoder = gst_element_factory_make("dtlsdec", nullptr))
                           gst_object_unref(gst_object_ref_sink(decoder));
                   }).share();
    });
    return prepared;
}

} // namespace Halvoren::RTC
