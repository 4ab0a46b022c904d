#include "rtc/gst/GstUtils.h"

#include "log/Logger.h"

#include <mutex>

namespace Halvoren::RTC::Gst {

bool EnsureInitialized()
{
    static bool ok = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            LOG(Halvoren::Logger::Error, "WebRTC", "GStreamer initialisation failed: %s", error ? error->message : "");
            g_clear_error(&error);
            return false;
        }
        GstElementFactory* factory = gst_element_factory_find("webrtcbin");
        if (!factory) {
            LOG(Halvoren::Logger::Error, "WebRTC", "%s", "GStreamer has no webrtcbin element");
            return false;
        }
        gst_object_unref(factory);
        return true;
    }();
    return ok;
}

std::string ToStdString(gchar* owned)
{
    std::string text = owned ? owned : "";
    g_free(owned);
    return text;
}

bool StructureNumber(const GstStructure* s, const char* field, double* out)
{
    const GValue* value = gst_structure_get_value(s, field);
    if (!value)
        return false;
    GValue converted = G_VALUE_INIT;
    g_value_init(&converted, G_TYPE_DOUBLE);
    const bool ok = g_value_transform(value, &converted);
    if (ok)
        *out = g_value_get_double(&converted);
    g_value_unset(&converted);
    return ok;
}

std::string StructureString(const GstStructure* s, const char* field)
{
    const gchar* value = gst_structure_get_string(s, field);
    return value ? value : "";
}

} // namespace Halvoren::RTC::Gst
