#include "rtc/pc/PeerConnectionInterface.h"

#include "rtc/gst/GstUtils.h"

namespace Halvoren::RTC {

namespace {
// One element of each plugin a connection uses (webrtcbin's transport, its RTP session, our payloaders,
// codecs and the application's sources and sinks), in the order a first join meets them.
constexpr const char* kConnectionElements[] = {
    "webrtcbin", "rtpbin", "nicesrc", "srtpenc", "sctpenc", "queue", "appsrc", "rtpvp8pay", "vp8enc", "vp8dec",
};
} // namespace

std::shared_future<void> PrepareConnectionPlugins()
{
    static Gst::OnceAhead ahead;
    return ahead.Start([] {
        if (!Gst::EnsureInitialized())
            return;
        for (const char* name : kConnectionElements) {
            GstElementFactory* factory = gst_element_factory_find(name);
            if (!factory)
                continue;
            // Loads the plugin's library and registers its types; the class is made too, which the first
            // element of it would otherwise make.
            if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory))) {
                if (const GType type = gst_element_factory_get_element_type(GST_ELEMENT_FACTORY(loaded)))
                    g_type_class_unref(g_type_class_ref(type));
                gst_object_unref(loaded);
            }
            gst_object_unref(factory);
        }
    });
}

} // namespace Halvoren::RTC
