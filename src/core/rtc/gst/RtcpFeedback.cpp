#include "rtc/gst/RtcpFeedback.h"

#include "rtc/gst/GstUtils.h"

#include <gst/rtp/gstrtcpbuffer.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Halvoren::RTC::Gst {

namespace {

// REMB: "REMB", number of SSRCs (8 bits), exponent (6 bits) and mantissa (18 bits), then the SSRCs.
void ReadRemb(GstRTCPPacket* packet, RtcpFeedback& feedback)
{
    const guint words = gst_rtcp_packet_fb_get_fci_length(packet);
    const guint8* fci = gst_rtcp_packet_fb_get_fci(packet);
    if (!fci || words < 2 || std::memcmp(fci, "REMB", 4) != 0)
        return;
    const unsigned count = fci[4];
    const unsigned exponent = fci[5] >> 2;
    const uint64_t mantissa = (uint64_t(fci[5] & 0x3) << 16) | (uint64_t(fci[6]) << 8) | fci[7];
    if (words < 2 + count || exponent > 40)
        return;
    feedback.rembBps = int64_t(mantissa << exponent);
    for (unsigned i = 0; i < count; ++i) {
        const guint8* p = fci + 8 + 4 * i;
        feedback.rembSsrcs.push_back((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
    }
}

void ReadReportBlocks(GstRTCPPacket* packet, RtcpFeedback& feedback)
{
    const guint count = gst_rtcp_packet_get_rb_count(packet);
    for (guint i = 0; i < count; ++i) {
        guint32 ssrc = 0, highest = 0, jitter = 0, lsr = 0, dlsr = 0;
        guint8 fraction = 0;
        gint32 lost = 0;
        gst_rtcp_packet_get_rb(packet, i, &ssrc, &fraction, &lost, &highest, &jitter, &lsr, &dlsr);
        feedback.reports.push_back({ssrc, fraction / 256.0});
    }
}

} // namespace

std::optional<TransportFeedback> ParseTransportFeedback(const uint8_t* fci, size_t size)
{
    // Base sequence number, packet status count, reference time (24 bits, signed, 64 ms units) and
    // the feedback packet count; then the status chunks; then a receive delta for each packet
    // received: one byte (unsigned) or two (signed), in 250 µs units.
    if (!fci || size < 8)
        return std::nullopt;
    TransportFeedback feedback;
    feedback.baseSequence = uint16_t(fci[0] << 8 | fci[1]);
    const size_t count = size_t(fci[2] << 8 | fci[3]);
    int32_t reference = int32_t(uint32_t(fci[4]) << 16 | uint32_t(fci[5]) << 8 | fci[6]);
    if (reference & 0x800000)
        reference -= 0x1000000;
    feedback.feedbackCount = fci[7];
    if (count == 0)
        return std::nullopt;

    enum Symbol : uint8_t { kNotReceived = 0, kSmallDelta = 1, kLargeDelta = 2 };
    std::vector<uint8_t> symbols;
    symbols.reserve(count);
    size_t at = 8;
    while (symbols.size() < count) {
        if (at + 2 > size)
            return std::nullopt;
        const uint16_t chunk = uint16_t(fci[at] << 8 | fci[at + 1]);
        at += 2;
        if (!(chunk & 0x8000)) {
            const uint8_t symbol = (chunk >> 13) & 0x3;
            const size_t run = chunk & 0x1fff;
            if (symbol == 3)
                return std::nullopt;
            symbols.insert(symbols.end(), std::min(run, count - symbols.size()), symbol);
        } else if (!(chunk & 0x4000)) {
            for (int bit = 13; bit >= 0 && symbols.size() < count; --bit)
                symbols.push_back((chunk >> bit) & 0x1);
        } else {
            for (int shift = 12; shift >= 0 && symbols.size() < count; shift -= 2) {
                const uint8_t symbol = (chunk >> shift) & 0x3;
                if (symbol == 3)
                    return std::nullopt;
                symbols.push_back(symbol);
            }
        }
    }
    int64_t arrivalUs = int64_t(reference) * 64'000;
    feedback.arrivalsUs.reserve(count);
    for (uint8_t symbol : symbols) {
        if (symbol == kNotReceived) {
            feedback.arrivalsUs.emplace_back();
            continue;
        }
        if (symbol == kSmallDelta) {
            if (at + 1 > size)
                return std::nullopt;
            arrivalUs += int64_t(fci[at]) * 250;
            at += 1;
        } else {
            if (at + 2 > size)
                return std::nullopt;
            arrivalUs += int64_t(int16_t(uint16_t(fci[at] << 8 | fci[at + 1]))) * 250;
            at += 2;
        }
        feedback.arrivalsUs.emplace_back(arrivalUs);
    }
    return feedback;
}

std::optional<RtcpFeedback> ParseRtcpFeedback(const uint8_t* data, size_t size)
{
    if (!EnsureInitialized() || !data || size == 0 || !gst_rtcp_buffer_validate_data_reduced(const_cast<guint8*>(data), guint(size)))
        return std::nullopt;
    GstBuffer* buffer = gst_buffer_new_memdup(data, size);
    GstRTCPBuffer rtcp = GST_RTCP_BUFFER_INIT;
    RtcpFeedback feedback;
    if (gst_rtcp_buffer_map(buffer, GST_MAP_READ, &rtcp)) {
        GstRTCPPacket packet;
        for (bool more = gst_rtcp_buffer_get_first_packet(&rtcp, &packet); more; more = gst_rtcp_packet_move_to_next(&packet)) {
            switch (gst_rtcp_packet_get_type(&packet)) {
            case GST_RTCP_TYPE_SR:
            case GST_RTCP_TYPE_RR: ReadReportBlocks(&packet, feedback); break;
            case GST_RTCP_TYPE_PSFB:
                if (gst_rtcp_packet_fb_get_type(&packet) == GST_RTCP_PSFB_TYPE_AFB)
                    ReadRemb(&packet, feedback);
                break;
            case GST_RTCP_TYPE_RTPFB:
                if (gst_rtcp_packet_fb_get_type(&packet) == GST_RTCP_RTPFB_TYPE_TWCC) {
                    const guint8* fci = gst_rtcp_packet_fb_get_fci(&packet);
                    const size_t bytes = size_t(gst_rtcp_packet_fb_get_fci_length(&packet)) * 4;
                    // The FCI must lie within the packet (its length field comes from the network).
                    const bool inside = fci && fci >= rtcp.map.data && fci + bytes <= rtcp.map.data + rtcp.map.size;
                    if (auto transport = inside ? ParseTransportFeedback(fci, bytes) : std::nullopt)
                        feedback.transport.push_back(std::move(*transport));
                    else
                        ++feedback.malformed;
                }
                break;
            default: break;
            }
        }
        gst_rtcp_buffer_unmap(&rtcp);
    }
    gst_buffer_unref(buffer);
    return feedback;
}

bool AddReportBlockForFeedback(GstBuffer* rtcpPacket)
{
    GstRTCPBuffer rtcp = GST_RTCP_BUFFER_INIT;
    if (!rtcpPacket || !gst_rtcp_buffer_map(rtcpPacket, GST_MAP_READWRITE, &rtcp))
        return false;
    uint32_t reporter = 0, media = 0;
    bool hasReportBlock = false;
    GstRTCPPacket packet;
    for (bool more = gst_rtcp_buffer_get_first_packet(&rtcp, &packet); more; more = gst_rtcp_packet_move_to_next(&packet)) {
        const GstRTCPType type = gst_rtcp_packet_get_type(&packet);
        if (type == GST_RTCP_TYPE_RR || type == GST_RTCP_TYPE_SR) {
            hasReportBlock = hasReportBlock || gst_rtcp_packet_get_rb_count(&packet) > 0;
            if (!reporter)
                reporter = type == GST_RTCP_TYPE_RR ? gst_rtcp_packet_rr_get_ssrc(&packet) : 0;
        } else if ((type == GST_RTCP_TYPE_RTPFB || type == GST_RTCP_TYPE_PSFB) && !media) {
            media = gst_rtcp_packet_fb_get_media_ssrc(&packet);
            // A FIR names its stream in its first entry.
            const guint8* fci = gst_rtcp_packet_fb_get_fci(&packet);
            if (!media && type == GST_RTCP_TYPE_PSFB && gst_rtcp_packet_fb_get_type(&packet) == GST_RTCP_PSFB_TYPE_FIR
                && fci && gst_rtcp_packet_fb_get_fci_length(&packet) >= 2)
                media = (uint32_t(fci[0]) << 24) | (uint32_t(fci[1]) << 16) | (uint32_t(fci[2]) << 8) | fci[3];
            if (!reporter)
                reporter = gst_rtcp_packet_fb_get_sender_ssrc(&packet);
        }
    }
    bool added = false;
    // A block that says nothing was lost: the regular reports carry the real figures.
    if (!hasReportBlock && media && gst_rtcp_buffer_add_packet(&rtcp, GST_RTCP_TYPE_RR, &packet)) {
        gst_rtcp_packet_rr_set_ssrc(&packet, reporter);
        added = gst_rtcp_packet_add_rb(&packet, media, 0, 0, 0, 0, 0, 0);
        if (!added)
            gst_rtcp_packet_remove(&packet);
    }
    gst_rtcp_buffer_unmap(&rtcp);
    return added;
}

bool OrderReportBlocks(GstBuffer* rtcpPacket, unsigned turn)
{
    // A report block as it stands in the packet (24 bytes, its SSRC first): moved whole, as
    // gst_rtcp_packet_set_rb is not implemented.
    using Block = std::array<guint8, 24>;
    GstRTCPBuffer rtcp = GST_RTCP_BUFFER_INIT;
    if (!rtcpPacket || !gst_rtcp_buffer_map(rtcpPacket, GST_MAP_READWRITE, &rtcp))
        return false;
    std::vector<guint8*> places;
    uint32_t media = 0;
    GstRTCPPacket packet;
    for (bool more = gst_rtcp_buffer_get_first_packet(&rtcp, &packet); more; more = gst_rtcp_packet_move_to_next(&packet)) {
        const GstRTCPType type = gst_rtcp_packet_get_type(&packet);
        if (type == GST_RTCP_TYPE_RR || type == GST_RTCP_TYPE_SR) {
            // After the header and the reporter's SSRC, and for a sender report its 20 bytes of sender info.
            const size_t first = packet.offset + 8 + (type == GST_RTCP_TYPE_SR ? 20 : 0);
            for (guint i = 0; i < gst_rtcp_packet_get_rb_count(&packet); ++i)
                if (first + (i + 1) * sizeof(Block) <= rtcp.map.size)
                    places.push_back(rtcp.map.data + first + i * sizeof(Block));
        } else if ((type == GST_RTCP_TYPE_RTPFB || type == GST_RTCP_TYPE_PSFB) && !media) {
            media = gst_rtcp_packet_fb_get_media_ssrc(&packet);
        }
    }
    const bool reordered = places.size() > 1;
    if (reordered) {
        std::vector<Block> blocks(places.size());
        size_t first = turn % blocks.size();
        for (size_t i = 0; i < places.size(); ++i) {
            std::memcpy(blocks[i].data(), places[i], sizeof(Block));
            const uint32_t ssrc = (uint32_t(blocks[i][0]) << 24) | (uint32_t(blocks[i][1]) << 16) | (uint32_t(blocks[i][2]) << 8) | blocks[i][3];
            if (media && ssrc == media)
                first = i;
        }
        std::rotate(blocks.begin(), blocks.begin() + ptrdiff_t(first), blocks.end());
        for (size_t i = 0; i < places.size(); ++i)
            std::memcpy(places[i], blocks[i].data(), sizeof(Block));
    }
    gst_rtcp_buffer_unmap(&rtcp);
    return reordered;
}

void SetPromptFeedback(GObject* rtpSession)
{
    // With feedback (AVPF) rtpsession schedules its reports by the bandwidth alone and takes the
    // minimum interval as the least time between two regular reports: a report due sooner goes only
    // when it carries feedback. The bandwidth below schedules one every 20 ms or so, each of which
    // can carry a NACK or a PLI at once; without feedback one goes about every second (0.5 to 1.5 s).
    constexpr guint64 kRegularIntervalNs = GST_SECOND;
    // The RTCP bandwidth of senders and of receivers, in bytes a second: what sets the 20 ms
    // (set alone, the receivers' share changes nothing).
    constexpr gint kBandwidth = 50000;
    g_object_set(rtpSession, "rtcp-min-interval", kRegularIntervalNs, "rtcp-rs-bandwidth", kBandwidth, "rtcp-rr-bandwidth",
                 kBandwidth, nullptr);
}

} // namespace Halvoren::RTC::Gst
