/*
 * A fixed table ties each encoding name to its RTP elements and caps, and a linear search reads
 * it.
 */
#include "rtc/gst/CodecTable.h"

#include <glib.h>

namespace Halvoren::RTC::Gst {

namespace {

// Video entries carry fixed caps; audio entries hold null there, so check before using the field.
const CodecInfo kCodecs[] = {
    {"VP8", MediaType::VIDEO, 90000, "rtpvp8pay", "rtpvp8depay", "video/x-vp8"},
    {"VP9", MediaType::VIDEO, 90000, "rtpvp9pay", "rtpvp9depay", "video/x-vp9"},
    {"AV1", MediaType::VIDEO, 90000, "halvorenav1pay", "halvorenav1depay", "video/x-av1,stream-format=obu-stream,alignment=tu"},
    {"H264", MediaType::VIDEO, 90000, "rtph264pay", "rtph264depay", "video/x-h264,stream-format=byte-stream,alignment=au"},
    // Audio caps depend on the format: AudioElementaryCaps.
    {"OPUS", MediaType::AUDIO, 48000, "rtpopuspay", "rtpopusdepay", nullptr},
    {"MULTIOPUS", MediaType::AUDIO, 48000, "rtpopuspay", "rtpopusdepay", nullptr},
    {"L16", MediaType::AUDIO, 48000, "rtpL16pay", "rtpL16depay", nullptr},
};

} // namespace

// Compares whole names, so "multiopus" does not stop at the OPUS entry. The pointer refers to
// static storage and must not be freed.
const CodecInfo* FindCodec(const std::string& name)
{
    for (const auto& codec : kCodecs)
        if (g_ascii_strcasecmp(codec.name, name.c_str()) == 0)
            return &codec;
    return nullptr;
}

} // namespace Halvoren::RTC::Gst
