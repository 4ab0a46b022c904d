#include "rtc/pc/PeerConnectionInterface.h"

#include "rtc/gst/GstUtils.h"

namespace Halvoren::RTC {

// GStreamer's DTLS elements share one certificate per process, made by the first of them under a
// once-guard; making a DTLS decoder here makes it, and an element made meanwhile waits on the guard.
std::shared_future<void> PrepareDtlsCertificate()
{
    static Gst::OnceAhead ahead;
    return ahead.Start([] {
        if (!Gst::EnsureInitialized())
            return;
        if (GstElement* decoder = gst_element_factory_make("dtlsdec", nullptr))
            gst_object_unref(gst_object_ref_sink(decoder));
    });
}

} // namespace Halvoren::RTC
