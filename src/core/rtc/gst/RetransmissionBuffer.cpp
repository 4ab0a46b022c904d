/*
 * Two separate halves deal with RTP packets that travel a second time. On the sending side a pad
 * probe hands outgoing packets to Store, Request and RepeatNewestFrames queue references to kept
 * packets in due_, and the thread running Send takes the earliest entry, checks its age and the
 * pacer's budget and pushes it on the same pad. Attach has to run before anything can go out, as
 * it sets the pad and starts that thread. On the receiving side two probes on a jitter buffer's
 * sink pad share one list: requests going upstream fill it, and incoming packets that match an
 * entry are flagged.
 */
#include "rtc/gst/RetransmissionBuffer.h"

#include "rtc/base/TimeUtils.h"
#include "rtc/gst/RtpPacer.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include <gst/gst.h>
#include <gst/rtp/rtp.h>

namespace Halvoren::RTC::Gst {

namespace {

// Set on the thread that sends packets again, so that the probe does not keep them a second time.
thread_local bool tResending = false;

} // namespace

RetransmissionBuffer::~RetransmissionBuffer()
{
    {
        // Set under the mutex, so that the sender cannot miss it between checking stopping_ and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The sender uses this object through a plain pointer, so it must end before the members go.
    // It is not joinable if Attach never ran.
    if (sender_.joinable())
        sender_.join();
    for (auto& packet : packets_)
        gst_buffer_unref(packet.buffer);
    // An entry here holds a reference of its own, besides the one in packets_; copies not yet sent
    // are dropped.
    for (const Due& due : due_)
        gst_buffer_unref(due.buffer);
    if (pad_)
        gst_object_unref(pad_);
}

void RetransmissionBuffer::Attach(GstPad* payloaderSrc)
{
    if (pad_)
        return;
    pad_ = GST_PAD(gst_object_ref(payloaderSrc));
    sender_ = std::thread([this] { Send(); });
    auto destroy = [](gpointer data) { delete static_cast<std::weak_ptr<RetransmissionBuffer>*>(data); };
    // The probe holds a weak pointer, so the pad does not keep this object alive. weak_from_this
    // gives a usable one only when a shared_ptr already owns the object, so Attach must not be
    // called before that.
    gst_pad_add_probe(
        payloaderSrc, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            if (tResending)
                return GST_PAD_PROBE_OK;
            auto self = static_cast<std::weak_ptr<RetransmissionBuffer>*>(data)->lock();
            if (!self)
                return GST_PAD_PROBE_OK;
            const int64_t now = TimeMicros();
            // The probe macros only cast the same data pointer; the type bits tell whether it is a
            // buffer or a list.
            if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && (info->type & GST_PAD_PROBE_TYPE_BUFFER))
                self->Store(buffer, now);
            if (GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info); list && (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST))
                for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                    self->Store(gst_buffer_list_get(list, i), now);
            return GST_PAD_PROBE_OK;
        },
        new std::weak_ptr<RetransmissionBuffer>(weak_from_this()), destroy);
}

void RetransmissionBuffer::SetPacer(std::shared_ptr<RtpPacer> pacer)
{
    std::lock_guard lock(mutex_);
    pacer_ = std::move(pacer);
}

void RetransmissionBuffer::SetLinkFull(bool full)
{
    std::lock_guard lock(mutex_);
    linkFull_ = full;
}

void RetransmissionBuffer::Store(GstBuffer* rtpPacket, int64_t nowUs)
{
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(rtpPacket, GST_MAP_READ, &rtp))
        return;
    const uint16_t sequenceNumber = gst_rtp_buffer_get_seq(&rtp);
    const bool endsFrame = gst_rtp_buffer_get_marker(&rtp);
    gst_rtp_buffer_unmap(&rtp);
    std::lock_guard lock(mutex_);
    // Makes room before adding, so at most kMaxPackets stay. The oldest packet is in front, so the
    // loop can stop at the first one young enough.
    while (!packets_.empty() && (packets_.size() >= kMaxPackets || nowUs - packets_.front().storedUs > kKeepUs)) {
        gst_buffer_unref(packets_.front().buffer);
        packets_.pop_front();
    }
    packets_.push_back({sequenceNumber, nowUs, gst_buffer_ref(rtpPacket), false, false, endsFrame});
    ++counters_.packetsKept;
}

bool RetransmissionBuffer::Request(uint16_t sequenceNumber)
{
    {
        std::lock_guard lock(mutex_);
        ++counters_.requests;
        // Newest first: after a wrap of the sequence numbers the older packet of a number is gone soon.
        auto it = std::find_if(packets_.rbegin(), packets_.rend(),
                               [&](const Packet& packet) { return packet.sequenceNumber == sequenceNumber; });
        if (it == packets_.rend())
            return false;
        if (!it->askedFor)
            ++counters_.packetsAskedFor;
        it->askedFor = true;
        // The copies already queued answer this request too. Once the first of them has been taken
        // from due_, a new request queues copies again.
        if (it->pending)
            return true;
        it->pending = true;
        const int64_t now = TimeMicros();
        const int copies = linkFull_ ? 1 : kCopies;
        // With kCopies 2, a request at time 0 queues copies for 0 and 5000 µs. Each has its own
        // reference, so it can still go out after Store has dropped the packet.
        for (int copy = 0; copy < copies; ++copy)
            due_.push_back({gst_buffer_ref(it->buffer), now + copy * kCopyGapUs, copy == 0, sequenceNumber, it->storedUs});
    }
    wake_.notify_all();
    return true;
}

void RetransmissionBuffer::RepeatNewestFrames(int64_t nowUs)
{
    {
        std::lock_guard lock(mutex_);
        // Back from the newest packet until the end of the frame before the repeated ones, or a packet
        // sent too long ago.
        auto first = packets_.end();
        int frameEnds = 0;
        // With the newest frames A, B and C complete, the markers of C and B bring frameEnds to 2
        // and the marker of A stops the walk, so B and C are repeated. nowUs must come from the
        // clock of TimeMicros, which stamped the packets.
        while (first != packets_.begin()) {
            const auto previous = std::prev(first);
            if (nowUs - previous->storedUs > kRepeatWithinUs || (previous->endsFrame && frameEnds == kRepeatedFrames))
                break;
            frameEnds += previous->endsFrame;
            first = previous;
        }
        for (auto it = first; it != packets_.end(); ++it)
            due_.push_back({gst_buffer_ref(it->buffer), nowUs, false, it->sequenceNumber, it->storedUs});
    }
    wake_.notify_all();
}

void RetransmissionBuffer::Send()
{
    tResending = true;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (due_.empty()) {
            wake_.wait(lock);
            continue;
        }
        // Among equal times min_element takes the earliest queued, which keeps repeated frames in
        // sending order.
        const auto next = std::min_element(due_.begin(), due_.end(),
                                           [](const Due& a, const Due& b) { return a.atUs < b.atUs; });
        const int64_t waitUs = next->atUs - TimeMicros();
        if (waitUs > 0) {
            // A new entry may be due sooner, so after any wake-up the earliest one is looked for
            // again.
            wake_.wait_for(lock, std::chrono::microseconds(waitUs));
            continue;
        }
        const Due due = *next;
        due_.erase(next);
        // Asked for again after this, it goes out again.
        if (due.first)
            for (auto& packet : packets_)
                if (packet.sequenceNumber == due.sequenceNumber)
                    packet.pending = false;
        const size_t bytes = gst_buffer_get_size(due.buffer);
        const int64_t now = TimeMicros();
        const bool tooOld = now - due.storedUs > kUsableUs;
        // A packet first sent at 0 and asked for at 498 ms gets its first copy, but the second,
        // due at 503 ms, is too old. The pacer is not asked about a copy that is too old.
        if (tooOld || (pacer_ && !pacer_->AdmitRetransmission(bytes, now))) {
            ++(tooOld ? counters_.packetsTooOld : counters_.packetsOverBudget);
            gst_buffer_unref(due.buffer);
            continue;
        }
        ++counters_.packetsSent;
        counters_.bytesSent += bytes;
        // Unlocked during the push, so that Store and Request need not wait for the elements
        // downstream. gst_pad_push takes over the entry's reference.
        lock.unlock();
        gst_pad_push(pad_, due.buffer);
        lock.lock();
    }
}

RetransmissionCounters RetransmissionBuffer::counters() const
{
    std::lock_guard lock(mutex_);
    return counters_;
}

void AskedForPackets::Asked(uint16_t sequenceNumber, int64_t nowUs)
{
    std::lock_guard lock(mutex_);
    // Repeated requests for one number each get an entry; the size limit drops the oldest.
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
    // Removes all entries of the number at once, so a second copy arriving 5 ms later finds none
    // and returns false.
    std::erase_if(asked_, [&](const Request& request) { return request.sequenceNumber == sequenceNumber; });
    return asked_.size() != before;
}

void AskedForPackets::Attach(GstElement* jitterBuffer)
{
    GstPad* sink = gst_element_get_static_pad(jitterBuffer, "sink");
    if (!sink)
        return;
    // The two probes own the list together, and it goes when both are removed.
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
                    // Making the buffer writable may replace it with a copy, so the probe has to
                    // hand the new pointer on.
                    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
                    GST_BUFFER_FLAG_SET(buffer, GST_RTP_BUFFER_FLAG_RETRANSMISSION);
                    GST_PAD_PROBE_INFO_DATA(info) = buffer;
                }
            } else if (GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info)) {
                // Answers uses up the request, so each packet is checked just once, and a list
                // without any answer is not made writable.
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
