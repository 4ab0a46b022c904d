/*
 * Two GStreamer element types carry AV1 over RTP by wrapping Av1RtpPacketizer and
 * Av1RtpDepacketizer in the RTP base classes. On the way out, each buffer is cut into payloads,
 * and the packets go on as one list. On the way in, packets go one by one into the depacketizer,
 * which yields a frame when it has one. GObject creates the instances and runs no C++
 * constructors, so the depacketizer is made in the init function and deleted in finalize.
 * RegisterAv1RtpElements makes both types known by name and has to run before a pipeline asks for
 * them.
 */
#include "rtc/gst/Av1RtpElements.h"

#include "log/Logger.h"
#include "rtc/codecs/Av1RtpPacketizer.h"

#include <gst/rtp/gstrtpbasedepayload.h>
#include <gst/rtp/gstrtpbasepayload.h>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/video/video.h>

#include <cstring>

using Halvoren::RTC::Av1RtpDepacketizer;
using Halvoren::RTC::Av1RtpPacketizer;

namespace {

// Fixed caps, with the same fields as depayloadSrc below. Change the two together, or the caps set
// on the source pad no longer fit its template.
constexpr const char* kElementaryCaps = "video/x-av1, stream-format=(string)obu-stream, alignment=(string)tu";
// Key-frame requests after a loss, at most this often (the sender answers each with a large frame).
constexpr gint64 kKeyFrameRequestIntervalUs = 500000;

GstStaticPadTemplate payloadSink = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-av1"));
GstStaticPadTemplate payloadSrc = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(
    "application/x-rtp, media=(string)video, clock-rate=(int)90000, encoding-name=(string)AV1"));
GstStaticPadTemplate depayloadSink = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(
    "application/x-rtp, media=(string)video, clock-rate=(int)90000, encoding-name=(string)AV1"));
GstStaticPadTemplate depayloadSrc = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(
    "video/x-av1, stream-format=(string)obu-stream, alignment=(string)tu"));

} // namespace

extern "C" {

// The parent has to stay the first member: GObject and the base class treat a pointer to this
// struct as a pointer to the parent.
struct HalvorenAv1Pay {
    GstRTPBasePayload parent;
};
struct HalvorenAv1PayClass {
    GstRTPBasePayloadClass parent_class;
};

// Thread: the streaming thread of the sink pad; the depacketizer is touched only there.
struct HalvorenAv1Depay {
    GstRTPBaseDepayload parent;
    Av1RtpDepacketizer* depacketizer;
    // Monotonic time in microseconds of the last key-frame request; 0 until the first one.
    gint64 lastKeyRequestUs;
};
struct HalvorenAv1DepayClass {
    GstRTPBaseDepayloadClass parent_class;
};

// The macro generates halvoren_av1_pay_get_type and the parent class pointer, and expects
// functions named halvoren_av1_pay_init and halvoren_av1_pay_class_init. Renaming one of them
// breaks the build.
G_DEFINE_TYPE(HalvorenAv1Pay, halvoren_av1_pay, GST_TYPE_RTP_BASE_PAYLOAD)
G_DEFINE_TYPE(HalvorenAv1Depay, halvoren_av1_depay, GST_TYPE_RTP_BASE_DEPAYLOAD)

static gboolean halvoren_av1_pay_set_caps(GstRTPBasePayload* payload, GstCaps*)
{
    // TRUE marks the payload type as dynamic, since AV1 has no fixed number. The null below adds
    // no further fields to the output caps.
    gst_rtp_base_payload_set_options(payload, "video", TRUE, "AV1", 90000);
    return gst_rtp_base_payload_set_outcaps(payload, nullptr);
}

// Owns the incoming buffer, so every return path has to release it. One buffer counts as one
// temporal unit, because the marker goes on the last packet made from it.
static GstFlowReturn halvoren_av1_pay_handle_buffer(GstRTPBasePayload* payload, GstBuffer* buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        gst_buffer_unref(buffer);
        return GST_FLOW_ERROR;
    }
    // What is left of the MTU after the 12-byte RTP header, with no padding and no CSRC entries:
    // an MTU of 1400 leaves 1388 bytes.
    const guint maxPayload = gst_rtp_buffer_calc_payload_len(GST_RTP_BASE_PAYLOAD_MTU(payload), 0, 0);
    // The payloads are read after the unmap below, so they have to hold their own bytes instead of
    // pointing into the map.
    const auto payloads = Av1RtpPacketizer::Packetize({map.data, map.size}, maxPayload);
    gst_buffer_unmap(buffer, &map);
    if (payloads.empty()) {
        gst_buffer_unref(buffer);
        return GST_FLOW_OK; // logged; the frame is lost, the stream goes on
    }
    GstBufferList* list = gst_buffer_list_new_sized(guint(payloads.size()));
    for (size_t i = 0; i < payloads.size(); ++i) {
        GstBuffer* out = gst_rtp_base_payload_allocate_output_buffer(payload, guint(payloads[i].size()), 0, 0);
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        gst_rtp_buffer_map(out, GST_MAP_WRITE, &rtp);
        std::memcpy(gst_rtp_buffer_get_payload(&rtp), payloads[i].data(), payloads[i].size());
        // With three payloads, only i = 2 gets the marker, which tells the receiver that the unit
        // is complete.
        gst_rtp_buffer_set_marker(&rtp, i + 1 == payloads.size());
        gst_rtp_buffer_unmap(&rtp);
        // The base class derives the RTP timestamp from the buffer's time, so the packets of a
        // unit share one timestamp. The input is read here for each packet and may be released
        // only after the loop.
        GST_BUFFER_PTS(out) = GST_BUFFER_PTS(buffer);
        GST_BUFFER_DTS(out) = GST_BUFFER_DTS(buffer);
        gst_buffer_list_add(list, out);
    }
    gst_buffer_unref(buffer);
    // The push takes over the list and the packets in it. The base class fills in sequence numbers
    // and timestamps on the way.
    return gst_rtp_base_payload_push_list(payload, list);
}

static void halvoren_av1_pay_class_init(HalvorenAv1PayClass* klass)
{
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &payloadSink);
    gst_element_class_add_static_pad_template(element, &payloadSrc);
    gst_element_class_set_static_metadata(element, "AV1 RTP payloader", "Codec/Payloader/Network/RTP",
                                          "Puts AV1 temporal units into RTP packets", "Halvoren Studio");
    auto* base = GST_RTP_BASE_PAYLOAD_CLASS(klass);
    base->set_caps = halvoren_av1_pay_set_caps;
    base->handle_buffer = halvoren_av1_pay_handle_buffer;
}

static void halvoren_av1_pay_init(HalvorenAv1Pay*) {}

static gboolean halvoren_av1_depay_set_caps(GstRTPBaseDepayload* depayload, GstCaps*)
{
    // The base class needs the clock rate to turn RTP timestamps into buffer times: 90000 ticks
    // are one second.
    depayload->clock_rate = 90000;
    GstCaps* caps = gst_caps_from_string(kElementaryCaps);
    const gboolean ok = gst_pad_set_caps(GST_RTP_BASE_DEPAYLOAD_SRCPAD(depayload), caps);
    gst_caps_unref(caps);
    return ok;
}

// Runs for each packet, with the packet already mapped by the base class. A returned buffer is
// pushed downstream by the base class; null means there is nothing to push for this packet.
static GstBuffer* halvoren_av1_depay_process(GstRTPBaseDepayload* depayload, GstRTPBuffer* rtp)
{
    auto* self = reinterpret_cast<HalvorenAv1Depay*>(depayload);
    const auto* data = static_cast<const uint8_t*>(gst_rtp_buffer_get_payload(rtp));
    const size_t size = gst_rtp_buffer_get_payload_len(rtp);
    auto frame = self->depacketizer->Insert({data, data ? size : 0}, gst_rtp_buffer_get_seq(rtp),
                                            gst_rtp_buffer_get_timestamp(rtp), gst_rtp_buffer_get_marker(rtp));
    // Asked before the early return below, because a loss usually leaves no frame to return. While
    // the need lasts, each packet comes through here, but a request at 10.0 s holds back the next
    // until more than 0.5 s have passed.
    if (self->depacketizer->NeedsKeyFrame()) {
        const gint64 now = g_get_monotonic_time();
        if (now - self->lastKeyRequestUs > kKeyFrameRequestIntervalUs) {
            self->lastKeyRequestUs = now;
            // An event pushed on the sink pad travels upstream, towards the sender. No running
            // time means as soon as possible, and TRUE asks for the stream headers as well.
            gst_pad_push_event(GST_RTP_BASE_DEPAYLOAD_SINKPAD(depayload),
                               gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
        }
    }
    if (!frame)
        return nullptr;
    // Copied, since the frame goes away when this function returns.
    GstBuffer* out = gst_buffer_new_memdup(frame->data.data(), frame->data.size());
    if (!frame->keyFrame)
        GST_BUFFER_FLAG_SET(out, GST_BUFFER_FLAG_DELTA_UNIT);
    return out;
}

static void halvoren_av1_depay_finalize(GObject* object)
{
    // The depacketizer goes first: the parent's finalize ends the object, and nothing of it may be
    // touched afterwards.
    delete reinterpret_cast<HalvorenAv1Depay*>(object)->depacketizer;
    G_OBJECT_CLASS(halvoren_av1_depay_parent_class)->finalize(object);
}

static void halvoren_av1_depay_class_init(HalvorenAv1DepayClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = halvoren_av1_depay_finalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &depayloadSink);
    gst_element_class_add_static_pad_template(element, &depayloadSrc);
    gst_element_class_set_static_metadata(element, "AV1 RTP depayloader", "Codec/Depayloader/Network/RTP",
                                          "Reassembles AV1 temporal units from RTP packets", "Halvoren Studio");
    auto* base = GST_RTP_BASE_DEPAYLOAD_CLASS(klass);
    base->set_caps = halvoren_av1_depay_set_caps;
    base->process_rtp_packet = halvoren_av1_depay_process;
}

static void halvoren_av1_depay_init(HalvorenAv1Depay* self)
{
    self->depacketizer = new Av1RtpDepacketizer();
    self->lastKeyRequestUs = 0;
}

} // extern "C"

namespace Halvoren::RTC::Gst {

bool RegisterAv1RtpElements()
{
    // The static runs the registration on the first call and keeps its result. Concurrent callers
    // wait for it, and a failure is not tried again.
    static const bool ok = [] {
        // Rank none keeps automatic element selection away from these two; they are made by name,
        // as listed in the codec table. The second is not registered when the first fails.
        const bool registered = gst_element_register(nullptr, "halvorenav1pay", GST_RANK_NONE, halvoren_av1_pay_get_type())
            && gst_element_register(nullptr, "halvorenav1depay", GST_RANK_NONE, halvoren_av1_depay_get_type());
        if (!registered)
            LOG(Halvoren::Logger::Error, "WebRTC", "%s", "Could not register the AV1 RTP elements");
        return registered;
    }();
    return ok;
}

} // namespace Halvoren::RTC::Gst
