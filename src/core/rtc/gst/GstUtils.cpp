/*
 * Helpers shared by the GStreamer code: one-time start-up, reading of strings and structure
 * fields, colour conversion in both directions, and searches through a bin. EnsureInitialized has
 * to succeed before the rest of the GStreamer code is used.
 */
#include "rtc/gst/GstUtils.h"

#include "log/Logger.h"
#include "rtc/gst/Av1RtpElements.h"
#include "rtc/gst/NiceAgent.h"

#include <functional>
#include <mutex>

namespace Halvoren::RTC::Gst {

bool EnsureInitialized()
{
    // Runs once, and a failure is kept as well: later calls return false without another try. The
    // AV1 elements can be registered only after gst_init_check. Their result is not looked at, so
    // the other codecs stay usable without them.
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
        RegisterAv1RtpElements();
        RouteAgentWarningsToLog();
        return true;
    }();
    return ok;
}

// Takes over a string allocated by GLib and frees it; null becomes an empty string. Never pass a
// string that someone else still owns.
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
    // Converts any numeric type, so an unsigned 42 arrives as 42.0. When the field is absent or
    // does not convert, *out keeps its old value.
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

// Goes through the ISO code points that both sides share: primaries, transfer and matrix of 1 with
// limited range give "bt709". A range other than full or limited becomes unknown.
std::string ColorimetryString(const ColorSpace& colour)
{
    GstVideoColorimetry colorimetry {};
    colorimetry.range = colour.range() == ColorSpace::RangeID::kFull      ? GST_VIDEO_COLOR_RANGE_0_255
        : colour.range() == ColorSpace::RangeID::kLimited                 ? GST_VIDEO_COLOR_RANGE_16_235
                                                                          : GST_VIDEO_COLOR_RANGE_UNKNOWN;
    colorimetry.matrix = gst_video_color_matrix_from_iso(guint(colour.matrix()));
    colorimetry.transfer = gst_video_transfer_function_from_iso(guint(colour.transfer()));
    colorimetry.primaries = gst_video_color_primaries_from_iso(guint(colour.primaries()));
    return ToStdString(gst_video_colorimetry_to_string(&colorimetry));
}

std::optional<ColorSpace> ColourFromColorimetry(const GstVideoColorimetry& c)
{
    ColorSpace colour;
    bool any = false;
    // Uses |= and not ||, so that each setter runs even after an earlier one has succeeded. The
    // range does not count: a known range with none of the three accepted still gives nullopt.
    any |= colour.set_primaries_from_uint8(uint8_t(gst_video_color_primaries_to_iso(c.primaries)));
    any |= colour.set_transfer_from_uint8(uint8_t(gst_video_transfer_function_to_iso(c.transfer)));
    any |= colour.set_matrix_from_uint8(uint8_t(gst_video_color_matrix_to_iso(c.matrix)));
    if (c.range == GST_VIDEO_COLOR_RANGE_0_255)
        colour.set_range_from_uint8(2);
    else if (c.range == GST_VIDEO_COLOR_RANGE_16_235)
        colour.set_range_from_uint8(1);
    return any ? std::optional<ColorSpace>(colour) : std::nullopt;
}

namespace {

// The elements inside the bin, at any depth, that `wanted` picks.
std::vector<Ref<GstElement>> ElementsWhere(GstBin* bin, const std::function<bool(GstElement*)>& wanted)
{
    std::vector<Ref<GstElement>> found;
    GstIterator* it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        // The iterator's value drops its reference at the reset below, so the list needs one of
        // its own to keep the element alive.
        if (wanted(element))
            found.emplace_back(GST_ELEMENT(gst_object_ref(element)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

} // namespace

std::vector<Ref<GstElement>> ElementsOfFactory(GstBin* bin, const char* factoryName)
{
    return ElementsWhere(bin, [factoryName](GstElement* element) {
        GstElementFactory* factory = gst_element_get_factory(element);
        // An element can be without a factory, and such a one never matches.
        return factory && g_strcmp0(GST_OBJECT_NAME(factory), factoryName) == 0;
    });
}

// Looks at each element's own state, at any depth, so it also finds those that did not follow
// their bin down to NULL.
void StopElementsLeftRunning(GstBin* bin)
{
    // Changed after the iteration: a state change may take the bin's lock.
    for (const auto& element : ElementsWhere(bin, [](GstElement* e) { return GST_STATE(e) != GST_STATE_NULL; }))
        gst_element_set_state(element.get(), GST_STATE_NULL);
}

} // namespace Halvoren::RTC::Gst
