/*
 * Watches RTP packets on a jitter buffer's sink pad and fills gaps that no longer matter with
 * empty packets, so that a key frame need not wait behind them. The probe sorts each packet with
 * the codec parsers and records it in ReceivedPackets, which remembers gaps and where the newest
 * key frame begins. If packets stay missing too long, the probe calls the owner back to ask for a
 * key frame. Once a key frame arrives while one is awaited, placeholders for the packets missing
 * before it are chained in ahead of the current packet; a second probe drops them at the
 * depayloader.
 */
#include "rtc/gst/KeyFrameCatchUp.h"

#include "rtc/base/TimeUtils.h"

#include <glib.h>
#include <gst/gst.h>
#include <gst/rtp/rtp.h>

#include <algorithm>
#include <memory>

namespace Halvoren::RTC::Gst {

namespace {

constexpr const char* kProbeKey = "halvoren-key-frame-catch-up";

bool Newer(uint16_t a, uint16_t b)
{
    // The difference wraps at 16 bits, so order survives the roll-over: 2 against 65534 gives 4
    // and is newer, while the reverse gives 65532 and is not. Numbers exactly 0x8000 apart are
    // newer in neither direction.
    return a != b && uint16_t(a - b) < 0x8000;
}

KeyFramePart Vp8Part(const uint8_t* p, size_t size)
{
    // The payload descriptor has a variable length, so it is walked to find the payload header
    // behind it. For the bytes 90 80 81 23, the extension announces a two-byte picture ID and the
    // header is at offset 4.
    if (size < 1)
        return KeyFramePart::kNone;
    const bool start = p[0] & 0x10;
    const int partition = p[0] & 0x07;
    size_t offset = 1;
    if (p[0] & 0x80) {
        if (size < 2)
            return KeyFramePart::kNone;
        const uint8_t x = p[1];
        offset = 2;
        if (x & 0x80) {
            if (size <= offset)
                return KeyFramePart::kNone;
            offset += (p[offset] & 0x80) ? 2 : 1;
        }
        if (x & 0x40)
            ++offset;
        // The temporal layer and key index fields share one byte, so either flag, or both, adds
        // one.
        if (x & 0x30)
            ++offset;
    }
    // Only the first packet of partition 0 holds the payload header; in any other packet this byte
    // is coded data and its low bit means nothing.
    if (!start || partition != 0 || size <= offset)
        return KeyFramePart::kNone;
    // The payload header's P bit: 0 for a key frame.
    return (p[offset] & 0x01) ? KeyFramePart::kNone : KeyFramePart::kStart;
}

KeyFramePart Vp9Part(const uint8_t* p, size_t size)
{
    // Without this bit the packet belongs to a key picture, so every later return for a
    // well-formed descriptor is kStart or kWithin.
    if (size < 1 || (p[0] & 0x40)) // P: predicted from an earlier picture
        return KeyFramePart::kNone;
    int spatialLayer = 0;
    if (p[0] & 0x20) {
        size_t offset = 1;
        if (p[0] & 0x80) {
            if (size <= offset)
                return KeyFramePart::kNone;
            offset += (p[offset] & 0x80) ? 2 : 1;
        }
        if (size <= offset)
            return KeyFramePart::kNone;
        // The layer byte holds the spatial layer in bits 1 to 3, behind the optional picture ID:
        // 0x02 means layer 1.
        spatialLayer = (p[offset] >> 1) & 0x07;
    }
    // Each spatial layer begins a frame of its own, so the begin bit marks the start of the whole
    // picture only in layer 0.
    return (p[0] & 0x08) && spatialLayer == 0 ? KeyFramePart::kStart : KeyFramePart::kWithin;
}

KeyFramePart H264Part(const uint8_t* p, size_t size)
{
    constexpr int kIdr = 5, kSps = 7, kStapA = 24, kFuA = 28;
    if (size < 1)
        return KeyFramePart::kNone;
    const int type = p[0] & 0x1f;
    // The parameter set is taken for the start because it precedes the picture it describes. An
    // IDR slice alone proves only that the packet is within a key frame: parameter sets or other
    // slices may have been sent before it.
    if (type == kSps)
        return KeyFramePart::kStart;
    if (type == kIdr)
        return KeyFramePart::kWithin;
    if (type == kFuA) {
        if (size < 2)
            return KeyFramePart::kNone;
        const int fragmented = p[1] & 0x1f;
        // The top bit of the fragment header marks the first fragment; later fragments of the same
        // unit are only within.
        if (fragmented == kSps)
            return (p[1] & 0x80) ? KeyFramePart::kStart : KeyFramePart::kWithin;
        return fragmented == kIdr ? KeyFramePart::kWithin : KeyFramePart::kNone;
    }
    if (type != kStapA)
        return KeyFramePart::kNone;
    KeyFramePart part = KeyFramePart::kNone;
    // Units follow the one-byte header, each behind a two-byte length; the condition leaves room
    // for a length and at least one byte of the unit.
    for (size_t offset = 1; offset + 2 < size;) {
        const size_t length = size_t(p[offset]) << 8 | p[offset + 1];
        offset += 2;
        // A length that is zero or runs past the packet ends the walk, but what earlier units
        // showed still counts.
        if (length == 0 || offset + length > size)
            break;
        const int aggregated = p[offset] & 0x1f;
        // Offset 3 is the first unit: one header byte and two length bytes. A parameter set
        // further in has something before it, so it gives kWithin.
        if (aggregated == kSps && offset == 3)
            return KeyFramePart::kStart;
        if (aggregated == kSps || aggregated == kIdr)
            part = KeyFramePart::kWithin;
        offset += length;
    }
    return part;
}

// State of one probe, used on the streaming thread without a lock and freed with the probe.
struct CatchUp {
    std::string codec;
    std::function<bool()> waitingForKeyFrame;
    std::function<void()> stalled;
    // A stalled packet asked for a key frame, which then goes on as one the receiver waits for: the
    // late packet may still come first, and the frames after it are decoded as they would have been.
    bool keyFrameAskedFor = false;
    ReceivedPackets packets;
    // The RTP timestamp of the packet the jitter buffer took last. A placeholder carries it: the jitter
    // buffer then gives it that packet's time without touching its clock-skew estimate.
    uint32_t lastTimestamp = 0;
};

// Returns a new buffer owned by the caller, who hands it to the chain function. Its buffer times
// come from the packet just arriving.
GstBuffer* Placeholder(uint16_t sequenceNumber, uint32_t rtpTimestamp, uint8_t payloadType, uint32_t ssrc, GstBuffer* like)
{
    GstBuffer* buffer = gst_rtp_buffer_new_allocate(0, 0, 0);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (gst_rtp_buffer_map(buffer, GST_MAP_WRITE, &rtp)) {
        gst_rtp_buffer_set_payload_type(&rtp, payloadType);
        gst_rtp_buffer_set_seq(&rtp, sequenceNumber);
        gst_rtp_buffer_set_timestamp(&rtp, rtpTimestamp);
        gst_rtp_buffer_set_ssrc(&rtp, ssrc);
        gst_rtp_buffer_unmap(&rtp);
    }
    GST_BUFFER_DTS(buffer) = GST_BUFFER_DTS(like);
    GST_BUFFER_PTS(buffer) = GST_BUFFER_PTS(like);
    return buffer;
}

GstPadProbeReturn OnPackets(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto& self = **static_cast<std::shared_ptr<CatchUp>*>(data);
    const int64_t now = TimeMicros();
    // Read before note() overwrites it, since the placeholders stand for packets sent ahead of the
    // ones now arriving.
    const uint32_t timestampBefore = self.lastTimestamp;
    GstBuffer* like = nullptr;
    uint8_t payloadType = 0;
    uint32_t ssrc = 0;
    bool keyFrameCame = false;
    auto note = [&](GstBuffer* buffer) {
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp))
            return;
        const auto* payload = static_cast<const uint8_t*>(gst_rtp_buffer_get_payload(&rtp));
        const KeyFramePart part = KeyFramePartOf(self.codec, payload, gst_rtp_buffer_get_payload_len(&rtp));
        self.lastTimestamp = gst_rtp_buffer_get_timestamp(&rtp);
        self.packets.OnPacket(gst_rtp_buffer_get_seq(&rtp), self.lastTimestamp, part, now);
        keyFrameCame = keyFrameCame || part != KeyFramePart::kNone;
        payloadType = gst_rtp_buffer_get_payload_type(&rtp);
        ssrc = gst_rtp_buffer_get_ssrc(&rtp);
        // Borrowed, not referenced: the probe info holds the buffer until this function returns.
        like = buffer;
        gst_rtp_buffer_unmap(&rtp);
    };
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
        note(GST_PAD_PROBE_INFO_BUFFER(info));
    else if (GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info))
        for (guint i = 0; i < gst_buffer_list_length(list); ++i)
            note(gst_buffer_list_get(list, i));
    if (like && self.stalled && self.packets.TakeStalled(now)) {
        self.keyFrameAskedFor = true;
        self.stalled();
    }
    // The stalled packets came after all (a second answer): the key frame asked for is then one like
    // any other, and the packets still missing before it, each on its way, are not given up for it.
    if (self.keyFrameAskedFor && !self.packets.StalledStillMissing(now))
        self.keyFrameAskedFor = false;
    // Worked out before the flag is cleared below, so the packet that brings the requested key
    // frame still has the gaps before it filled.
    const bool waiting = self.keyFrameAskedFor || (self.waitingForKeyFrame && self.waitingForKeyFrame());
    if (keyFrameCame)
        self.keyFrameAskedFor = false;
    if (!like || !waiting)
        return GST_PAD_PROBE_OK;
    const auto missing = self.packets.TakeMissingBeforeKeyFrame(now);
    if (missing.empty())
        return GST_PAD_PROBE_OK;
    // Straight into the chain function, ahead of this packet: the pad's stream lock is held here, and
    // the placeholders are no packets for the other probes to count.
    GstPadChainFunction chain = GST_PAD_CHAINFUNC(pad);
    // This returns a reference, which is released below whether or not anything was chained.
    GstObject* parent = gst_pad_get_parent(pad);
    if (chain && parent)
        for (uint16_t sequenceNumber : missing)
            chain(pad, parent, Placeholder(sequenceNumber, timestampBefore, payloadType, ssrc, like));
    if (parent)
        gst_object_unref(parent);
    return GST_PAD_PROBE_OK;
}

} // namespace

KeyFramePart KeyFramePartOf(const std::string& codec, const uint8_t* payload, size_t size)
{
    if (!payload)
        return KeyFramePart::kNone;
    if (g_ascii_strcasecmp(codec.c_str(), "VP8") == 0)
        return Vp8Part(payload, size);
    if (g_ascii_strcasecmp(codec.c_str(), "VP9") == 0)
        return Vp9Part(payload, size);
    if (g_ascii_strcasecmp(codec.c_str(), "H264") == 0)
        return H264Part(payload, size);
    // The aggregation header's N bit: the first packet of a coded video sequence.
    if (g_ascii_strcasecmp(codec.c_str(), "AV1") == 0)
        return size >= 1 && (payload[0] & 0x08) ? KeyFramePart::kStart : KeyFramePart::kNone;
    return KeyFramePart::kNone;
}

// ---- ReceivedPackets

const ReceivedPackets::Slot* ReceivedPackets::Find(uint16_t sequenceNumber) const
{
    // Numbers 1024 apart share a slot, such as 5 and 1029, so the stored number must match too.
    // The window divides 65536 evenly, which keeps the slots in step across the roll-over.
    const Slot& slot = slots_[sequenceNumber % kWindow];
    return slot.used && slot.sequenceNumber == sequenceNumber ? &slot : nullptr;
}

void ReceivedPackets::OnPacket(uint16_t sequenceNumber, uint32_t rtpTimestamp, KeyFramePart part, int64_t nowUs)
{
    if (!highest_ || Newer(sequenceNumber, *highest_)) {
        if (highest_) {
            const uint16_t ahead = uint16_t(sequenceNumber - *highest_);
            // A jump beyond the window marks only what still fits: from 100 to 5100, marking
            // starts at 4077. From 100 to 104 it marks 101 to 103.
            const uint16_t first = ahead > kWindow ? uint16_t(sequenceNumber - kWindow + 1) : uint16_t(*highest_ + 1);
            for (uint16_t s = first; s != sequenceNumber; ++s) {
                SlotOf(s) = Slot {s, true, false, 0, nowUs};
                missing_.push_back(s);
            }
            while (missing_.size() > kWindow)
                missing_.pop_front();
        }
        highest_ = sequenceNumber;
    } else if (!Find(sequenceNumber)) {
        return; // older than the window
    }
    SlotOf(sequenceNumber) = Slot {sequenceNumber, true, true, rtpTimestamp, 0};

    // Only a key frame sent after the one known so far moves the bound.
    auto later = [&](uint16_t bound) { return !keyFrameBound_ || !Newer(*keyFrameBound_, bound); };
    if (part == KeyFramePart::kStart) {
        // A further start packet with the same timestamp may move the bound, even backwards, but
        // does not count as another key frame in the refresh timing.
        const bool sameKeyFrame = keyFrameTimestamp_ == rtpTimestamp;
        if (later(sequenceNumber) || sameKeyFrame) {
            if (!sameKeyFrame)
                KeyFrameBegan(nowUs);
            keyFrameBound_ = sequenceNumber;
            keyFrameTimestamp_ = rtpTimestamp;
        }
    } else if (part == KeyFramePart::kWithin && keyFrameTimestamp_ != rtpTimestamp) {
        // Where the key frame begins is not known: everything up to the newest packet received of an
        // earlier picture was sent before it.
        for (uint16_t s = uint16_t(sequenceNumber - 1), n = 1; n < kWindow; --s, ++n) {
            const Slot* slot = Find(s);
            if (!slot)
                break;
            if (slot->received && slot->rtpTimestamp != rtpTimestamp) {
                // Gaps between that packet and this one may belong to the key frame, so they stay
                // outside the bound. With 10 received, 11 and 12 missing and 13 within the key
                // frame, the bound is 11 and neither gap is given up.
                const uint16_t bound = uint16_t(s + 1);
                if (later(bound)) {
                    KeyFrameBegan(nowUs);
                    keyFrameBound_ = bound;
                    keyFrameTimestamp_ = rtpTimestamp;
                }
                break;
            }
        }
    }
}

std::vector<uint16_t> ReceivedPackets::TakeMissingBeforeKeyFrame(int64_t nowUs)
{
    std::vector<uint16_t> missing;
    if (!keyFrameBound_)
        return missing;
    const uint16_t bound = *keyFrameBound_;
    // Cleared so that one key frame is answered once; its timestamp stays, so later kWithin
    // packets of it do not set the bound again.
    keyFrameBound_.reset();
    for (uint16_t s = uint16_t(bound - 1), n = 1; n < kWindow; --s, ++n) {
        Slot* slot = &SlotOf(s);
        if (!slot->used || slot->sequenceNumber != s)
            break;
        if (slot->received)
            continue;
        // Gaps are recorded in sequence order, so any further back have been missing at least as
        // long and the walk can end here.
        if (nowUs - slot->missingSinceUs > kGiveUpUs)
            break;
        // Counted as received from now on, so it is neither listed again nor reported as stalled.
        slot->received = true;
        missing.push_back(s);
    }
    std::reverse(missing.begin(), missing.end());
    return missing;
}

bool ReceivedPackets::TakeStalled(int64_t nowUs)
{
    // Settled means there is nothing left to ask for: received, filled, given up or out of the
    // window. Checking it first also guarantees that Find() is not null where its result is
    // dereferenced below.
    auto settled = [&](uint16_t s) {
        const Slot* slot = Find(s);
        return !slot || slot->received || nowUs - slot->missingSinceUs > kGiveUpUs;
    };
    while (!missing_.empty() && settled(missing_.front()))
        missing_.pop_front();
    bool stalled = false;
    const int64_t stalledAfterUs = StalledAfterUs(nowUs);
    // Oldest first: the first packet missing for less than that ends the stalled ones.
    while (!missing_.empty() && (settled(missing_.front()) || nowUs - Find(missing_.front())->missingSinceUs >= stalledAfterUs)) {
        if (!settled(missing_.front())) {
            stalled = true;
            // Moved to a second list, which StalledStillMissing() consults; leaving missing_ is
            // what makes the report happen once. With a limit of 200 ms, a packet missing for 250
            // ms moves and one missing for 150 ms ends the loop.
            stalled_.push_back(missing_.front());
            if (stalled_.size() > kWindow)
                stalled_.pop_front();
        }
        missing_.pop_front();
    }
    return stalled;
}

void ReceivedPackets::KeyFrameBegan(int64_t nowUs)
{
    // The right-hand side is built before the assignment, so the former newest time moves to
    // second place.
    keyFramesAtUs_ = {nowUs, keyFramesAtUs_[0]};
}

int64_t ReceivedPackets::StalledAfterUs(int64_t nowUs) const
{
    const auto& [newest, before] = keyFramesAtUs_;
    // With key frames at 1.0 and 1.5 s, the longer limit applies at 2.0 s; at 2.6 s the newest is
    // 1.1 s old and the shorter one returns.
    const bool refreshed = newest && before && *newest - *before <= kRefreshSeenUs && nowUs - *newest <= kRefreshSeenUs;
    return refreshed ? kStalledRefreshedUs : kStalledUs;
}

bool ReceivedPackets::StalledStillMissing(int64_t nowUs)
{
    // Prunes as it asks, so entries that are settled do not come back.
    std::erase_if(stalled_, [&](uint16_t s) {
        const Slot* slot = Find(s);
        return !slot || slot->received || nowUs - slot->missingSinceUs > kGiveUpUs;
    });
    return !stalled_.empty();
}

// ---- the jitter buffer's probe

void AttachKeyFrameCatchUp(GstElement* jitterBuffer, const std::string& codec, std::function<bool()> waitingForKeyFrame,
                           std::function<void()> stalled)
{
    GstPad* sink = gst_element_get_static_pad(jitterBuffer, "sink");
    if (!sink)
        return;
    // Once per jitter buffer: a second receive chain on the same stream replaces the first one's.
    if (const auto id = gulong(reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(jitterBuffer), kProbeKey))))
        gst_pad_remove_probe(sink, id);
    auto state = std::make_shared<CatchUp>();
    state->codec = codec;
    state->waitingForKeyFrame = std::move(waitingForKeyFrame);
    state->stalled = std::move(stalled);
    // The probe owns this heap-allocated pointer, and the notify function deletes it when the
    // probe is removed or the pad goes away.
    const gulong id = gst_pad_add_probe(sink, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                                        OnPackets, new std::shared_ptr<CatchUp>(std::move(state)),
                                        [](gpointer data) { delete static_cast<std::shared_ptr<CatchUp>*>(data); });
    // The ID is kept on the jitter buffer itself, where the next call finds it; no stored value
    // reads as 0, meaning no probe to remove.
    g_object_set_data(G_OBJECT(jitterBuffer), kProbeKey, reinterpret_cast<gpointer>(uintptr_t(id)));
    gst_object_unref(sink);
}

void DropPlaceholderPackets(GstElement* depayloader)
{
    GstPad* sink = gst_element_get_static_pad(depayloader, "sink");
    if (!sink)
        return;
    gst_pad_add_probe(
        sink, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer) {
            GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
            // A buffer that cannot be read as RTP is passed on untouched.
            if (!gst_rtp_buffer_map(GST_PAD_PROBE_INFO_BUFFER(info), GST_MAP_READ, &rtp))
                return GST_PAD_PROBE_OK;
            const bool empty = gst_rtp_buffer_get_payload_len(&rtp) == 0;
            gst_rtp_buffer_unmap(&rtp);
            // Dropping here does not count as a flow error, so the pushing element carries on with
            // the next packet.
            return empty ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref(sink);
}

} // namespace Halvoren::RTC::Gst
