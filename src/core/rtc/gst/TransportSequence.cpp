/*
 * Writes a running 16-bit number into outgoing RTP packets and remembers when each was sent and
 * how large it was. Attach installs a pad probe that has Number stamp the passing packets; Resolve
 * later matches a feedback message against that history and yields the results in the form
 * Sender::OnTransportFeedback takes. mutex_ guards the counter and the history ring.
 */
#include "rtc/gst/TransportSequence.h"

#include "rtc/base/TimeUtils.h"
#include "rtc/gst/RtcpFeedback.h"

#include <gst/gst.h>
#include <gst/rtp/rtp.h>

namespace Halvoren::RTC::Gst {

void TransportSequence::Attach(GstPad* sessionSendSrc, std::shared_ptr<TransportSequence> sequence)
{
    // The probe owns a heap copy of the shared_ptr, freed by the destroy callback, so the object
    // lives at least as long as the probe.
    gst_pad_add_probe(
        sessionSendSrc, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto& self = **static_cast<std::shared_ptr<TransportSequence>*>(data);
            const int64_t now = TimeMicros();
            if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
                // Making the buffer writable may replace it and drop the old one, so the result
                // must go back into the probe info; the same holds for lists.
                GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
                GST_PAD_PROBE_INFO_DATA(info) = buffer;
                self.Number(buffer, now);
            } else if (GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info)) {
                list = gst_buffer_list_make_writable(list);
                GST_PAD_PROBE_INFO_DATA(info) = list;
                for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                    self.Number(gst_buffer_list_get_writable(list, i), now);
            }
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<TransportSequence>(std::move(sequence)),
        [](gpointer data) { delete static_cast<std::shared_ptr<TransportSequence>*>(data); });
}

// Returns false, using up no number, when the packet cannot be mapped or lacks a two-byte
// extension of our id.
bool TransportSequence::Number(GstBuffer* rtpPacket, int64_t nowUs)
{
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(rtpPacket, GST_MAP_READWRITE, &rtp))
        return false;
    gpointer data = nullptr;
    guint size = 0;
    const bool carries = gst_rtp_buffer_get_extension_onebyte_header(&rtp, guint8(kTransportSequenceExtensionId), 0, &data, &size)
        && size == 2;
    if (carries) {
        std::lock_guard lock(mutex_);
        // Wraps from 65535 to 0 and is written high byte first: 0x1234 becomes 0x12, 0x34.
        const uint16_t number = next_++;
        auto* bytes = static_cast<guint8*>(data);
        bytes[0] = guint8(number >> 8);
        bytes[1] = guint8(number);
        // Overwrites the packet sent kHistory numbers earlier, which can then no longer be
        // resolved.
        sent_[number % kHistory] = {number, nowUs, gst_buffer_get_size(rtpPacket), true};
    }
    gst_rtp_buffer_unmap(&rtp);
    return carries;
}

// Packets without an arrival time, or no longer in the history, are left out, so the result may be
// shorter than the message or empty.
std::vector<TransportPacketResult> TransportSequence::Resolve(const TransportFeedback& feedback)
{
    std::vector<TransportPacketResult> packets;
    packets.reserve(feedback.arrivalsUs.size());
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < feedback.arrivalsUs.size(); ++i) {
        // The cast wraps as the counter does: base 65534 with i = 3 gives 1.
        const uint16_t number = uint16_t(feedback.baseSequence + i);
        Sent& sent = sent_[number % kHistory];
        // The slot may hold a newer packet by now, so the full number is compared.
        if (!sent.kept || sent.sequenceNumber != number)
            continue;
        // A packet a later message reports again (received after all) counts once, when it arrived.
        if (!feedback.arrivalsUs[i])
            continue;
        sent.kept = false;
        packets.push_back({sent.sendUs, feedback.arrivalsUs[i], sent.bytes});
    }
    return packets;
}

} // namespace Halvoren::RTC::Gst
