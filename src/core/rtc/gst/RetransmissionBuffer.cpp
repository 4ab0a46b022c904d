#include "rtc/gst/RetransmissionBuffer.h"

#include "rtc/base/TimeUtils.h"

#include <gst/gst.h>
#include <gst/rtp/rtp.h>

namespace Halvoren::RTC::Gst {

namespace {

// Set while this thread pushes a packet again, so that the probe does not keep it a second time.
thread_local bool tResending = false;

std::shared_ptr<RetransmissionBuffer> BufferOf(gpointer data)
{
    return static_cast<std::weak_ptr<RetransmissionBuffer>*>(data)->lock();
}

void PushDue(GstPad* pad, RetransmissionBuffer& buffer)
{
    for (GstBuffer* packet : buffer.TakeDue()) {
        tResending = true;
        gst_pad_push(pad, packet);
        tResending = false;
    }
}

} // namespace

RetransmissionBuffer::~RetransmissionBuffer()
{
    for (auto& packet : packets_)
        gst_buffer_unref(packet.buffer);
    for (GstBuffer* buffer : due_)
        gst_buffer_unref(buffer);
}

void RetransmissionBuffer::Attach(GstPad* payloaderSrc)
{
    auto destroy = [](gpointer data) { delete static_cast<std::weak_ptr<RetransmissionBuffer>*>(data); };
    gst_pad_add_probe(
        payloaderSrc, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
            auto self = BufferOf(data);
            if (!self || tResending)
                return GST_PAD_PROBE_OK;
            PushDue(pad, *self);
            const int64_t now = TimeMicros();
            if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && (info->type & GST_PAD_PROBE_TYPE_BUFFER))
                self->Store(buffer, now);
            if (GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info); list && (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST))
                for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                    self->Store(gst_buffer_list_get(list, i), now);
            return GST_PAD_PROBE_OK;
        },
        new std::weak_ptr<RetransmissionBuffer>(weak_from_this()), destroy);
}

void RetransmissionBuffer::Store(GstBuffer* rtpPacket, int64_t nowUs)
{
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(rtpPacket, GST_MAP_READ, &rtp))
        return;
    const uint16_t sequenceNumber = gst_rtp_buffer_get_seq(&rtp);
    gst_rtp_buffer_unmap(&rtp);
    std::lock_guard lock(mutex_);
    while (!packets_.empty() && (packets_.size() >= kMaxPackets || nowUs - packets_.front().storedUs > kKeepUs)) {
        gst_buffer_unref(packets_.front().buffer);
        packets_.pop_front();
    }
    packets_.push_back({sequenceNumber, nowUs, gst_buffer_ref(rtpPacket), false});
}

bool RetransmissionBuffer::Request(uint16_t sequenceNumber)
{
    std::lock_guard lock(mutex_);
    ++counters_.requests;
    // Newest first: after a wrap of the sequence numbers the older packet of a number is gone soon.
    for (auto it = packets_.rbegin(); it != packets_.rend(); ++it) {
        if (it->sequenceNumber != sequenceNumber)
            continue;
        if (!it->pending) {
            it->pending = true;
            due_.push_back(gst_buffer_ref(it->buffer));
        }
        return true;
    }
    return false;
}

std::vector<GstBuffer*> RetransmissionBuffer::TakeDue()
{
    std::lock_guard lock(mutex_);
    if (due_.empty())
        return {};
    for (GstBuffer* buffer : due_) {
        ++counters_.packetsSent;
        counters_.bytesSent += gst_buffer_get_size(buffer);
    }
    // A packet can be asked for again once it went out again.
    for (auto& packet : packets_)
        packet.pending = false;
    return std::exchange(due_, {});
}

RetransmissionCounters RetransmissionBuffer::counters() const
{
    std::lock_guard lock(mutex_);
    return counters_;
}

void AskedForPackets::Asked(uint16_t sequenceNumber, int64_t nowUs)
{
    std::lock_guard lock(mutex_);
    while (!asked_.empty() && (asked_.size() >= kMaxAsked || nowUs - asked_.front().askedUs > kKeepUs))
        asked_.pop_front();
    asked_.push_back({sequenceNumber, nowUs});
}

bool AskedForPackets::Answers(uint16_t sequenceNumber, int64_t nowUs)
{
    std::lock_guard lock(mutex_);
    while (!asked_.empty() && nowUs - asked_.front().askedUs > kKeepUs)
        asked_.pop_front();
    // A packet asked for several times is answered by its first copy; the others are duplicates.
    const auto before = asked_.size();
    std::erase_if(asked_, [&](const Request& request) { return request.sequenceNumber == sequenceNumber; });
    return asked_.size() != before;
}

void AskedForPackets::Attach(GstElement* jitterBuffer)
{
    GstPad* sink = gst_element_get_static_pad(jitterBuffer, "sink");
    if (!sink)
        return;
    auto asked = std::make_shared<AskedForPackets>();
    auto destroy = [](gpointer data) { delete static_cast<std::shared_ptr<AskedForPackets>*>(data); };
    gst_pad_add_probe(
        sink, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            const GstStructure* s = gst_event_get_structure(GST_PAD_PROBE_INFO_EVENT(info));
            guint seqnum = 0;
            if (s && gst_structure_has_name(s, "GstRTPRetransmissionRequest") && gst_structure_get_uint(s, "seqnum", &seqnum))
                (*static_cast<std::shared_ptr<AskedForPackets>*>(data))->Asked(uint16_t(seqnum), TimeMicros());
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<AskedForPackets>(asked), destroy);
    gst_pad_add_probe(
        sink, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto& self = **static_cast<std::shared_ptr<AskedForPackets>*>(data);
            const int64_t now = TimeMicros();
            auto answers = [&](GstBuffer* buffer) {
                GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
                if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp))
                    return false;
                const uint16_t sequenceNumber = gst_rtp_buffer_get_seq(&rtp);
                gst_rtp_buffer_unmap(&rtp);
                return self.Answers(sequenceNumber, now);
            };
            if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
                if (answers(GST_PAD_PROBE_INFO_BUFFER(info))) {
                    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
                    GST_BUFFER_FLAG_SET(buffer, GST_RTP_BUFFER_FLAG_RETRANSMISSION);
                    GST_PAD_PROBE_INFO_DATA(info) = buffer;
                }
            } else if (GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info)) {
                std::vector<guint> answering;
                for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                    if (answers(gst_buffer_list_get(list, i)))
                        answering.push_back(i);
                if (!answering.empty()) {
                    list = gst_buffer_list_make_writable(list);
                    for (guint i : answering)
                        GST_BUFFER_FLAG_SET(gst_buffer_list_get_writable(list, i), GST_RTP_BUFFER_FLAG_RETRANSMISSION);
                    GST_PAD_PROBE_INFO_DATA(info) = list;
                }
            }
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<AskedForPackets>(std::move(asked)), destroy);
    gst_object_unref(sink);
}

} // namespace Halvoren::RTC::Gst
