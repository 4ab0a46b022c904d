#pragma once

#include <gst/gst.h>
#include <gst/rtp/rtp.h>

#include <cstdint>

namespace Halvoren::Test {

// An RTP packet of ten payload bytes (or as many as asked) with this sequence number (and the marker
// of a frame's last packet when asked), for the sender's buffer of packets sent; the caller unrefs it.
inline GstBuffer* RtpTestPacket(uint16_t sequenceNumber, bool endsFrame = false, guint payloadBytes = 10)
{
    GstBuffer* rtpPacket = gst_rtp_buffer_new_allocate(payloadBytes, 0, 0);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    gst_rtp_buffer_map(rtpPacket, GST_MAP_WRITE, &rtp);
    gst_rtp_buffer_set_seq(&rtp, sequenceNumber);
    gst_rtp_buffer_set_marker(&rtp, endsFrame);
    gst_rtp_buffer_unmap(&rtp);
    return rtpPacket;
}

} // namespace Halvoren::Test
