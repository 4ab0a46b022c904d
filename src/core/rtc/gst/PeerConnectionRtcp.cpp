#include "rtc/gst/PeerConnectionRtcp.h"

#include "log/Logger.h"
#include "rtc/gst/GstUtils.h"
#include "rtc/gst/KeyFrameCatchUp.h"
#include "rtc/gst/PeerConnection.h"
#include "rtc/gst/RetransmissionBuffer.h"
#include "rtc/gst/RtcpFeedback.h"
#include "rtc/gst/Transceiver.h"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>

namespace Halvoren::RTC::Gst {

namespace {
constexpr const char* kCategory = "WebRTC";
// How long a gap in a video stream waits for retransmitted packets before it is given up as lost. With
// the media server at its defaults, a packet a browser sent again reaches us up to about 500 ms after
// its gap; a browser waits for it, and a stream given up on sooner stands frozen until a key frame,
// which the server asks the browser for at most about once a second. The receiver asks for a key frame
// before the wait ends (ReceivedPackets::StalledAfterUs), so the late packet and the key frame race.
constexpr unsigned kRetransmissionWaitMs = 500;
// How often a missing video packet is asked for again (by default once a frame interval). The media
// server answers a packet at most once in 200 ms and keeps it not much longer: asked this often, a
// packet whose first answer was lost is asked for again soon after that, while the server still has it
// and early enough for the second answer to come within the wait above.
constexpr int kRetransmissionRetryMs = 20;
} // namespace

void PeerConnectionRtcp::OnReceivingRtcp(GObject*, GstBuffer* buffer, gpointer connection)
{
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    auto feedback = ParseRtcpFeedback(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
    if (!feedback) {
        LOG(Halvoren::Logger::Warning, kCategory, "%s", "Dropped an RTCP packet that does not parse");
        return;
    }
    if (feedback->malformed)
        LOG(Halvoren::Logger::Warning, kCategory, "Dropped %d transport-wide feedback message(s) that do not parse",
            feedback->malformed);
    if (feedback->rembBps || !feedback->reports.empty() || !feedback->transport.empty())
        static_cast<PeerConnection*>(connection)->rtcp_->HandleRtcpFeedback(std::move(*feedback));
}

gboolean PeerConnectionRtcp::OnSendingRtcp(GObject*, GstBuffer* buffer, gboolean early, gpointer)
{
    static std::atomic<unsigned> turn {0};
    const bool added = early && AddReportBlockForFeedback(buffer);
    OrderReportBlocks(buffer, turn++);
    return added;
}

// rtpsession asks for every NACKed packet with an upstream event from its sending pad. webrtcbin's
// retransmission element above it takes them all and answers only for an RTX stream, which we do not
// send: the request goes to our sender's buffer of the SSRC before that.
void PeerConnectionRtcp::AnswerRetransmissionRequests()
{
    for (const auto& session : ElementsOfFactory(GST_BIN(connection_.impl_->webrtc), "rtpsession")) {
        GstPad* pad = gst_element_get_static_pad(session.get(), "send_rtp_sink");
        if (!pad)
            continue;
        if (std::find(connection_.impl_->watchedSendPads.begin(), connection_.impl_->watchedSendPads.end(), pad) == connection_.impl_->watchedSendPads.end()) {
            connection_.impl_->watchedSendPads.push_back(pad);
            // The probe goes with the pipeline, which Close stops before this connection goes.
            gst_pad_add_probe(
                pad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
                [](GstPad*, GstPadProbeInfo* info, gpointer self) {
                    const GstStructure* s = gst_event_get_structure(GST_PAD_PROBE_INFO_EVENT(info));
                    guint seqnum = 0, ssrc = 0;
                    if (!s || !gst_structure_has_name(s, "GstRTPRetransmissionRequest")
                        || !gst_structure_get_uint(s, "seqnum", &seqnum) || !gst_structure_get_uint(s, "ssrc", &ssrc))
                        return GST_PAD_PROBE_OK;
                    auto sender = static_cast<PeerConnection*>(self)->rtcp_->RetransmittingSenderOf(ssrc);
                    if (!sender)
                        return GST_PAD_PROBE_OK;
                    sender->OnPacketAskedFor(uint16_t(seqnum));
                    return GST_PAD_PROBE_DROP;
                },
                &connection_, nullptr);
        }
        gst_object_unref(pad);
        // What leaves the session gets its transport-wide number there, after the pacer.
        GstPad* sent = gst_element_get_static_pad(session.get(), "send_rtp_src");
        if (!sent)
            continue;
        if (std::find(connection_.impl_->numberedSendPads.begin(), connection_.impl_->numberedSendPads.end(), sent) == connection_.impl_->numberedSendPads.end()) {
            connection_.impl_->numberedSendPads.push_back(sent);
            TransportSequence::Attach(sent, connection_.impl_->transportSequence);
        }
        gst_object_unref(sent);
    }
}

scoped_refptr<Sender> PeerConnectionRtcp::RetransmittingSenderOf(uint32_t ssrc) const
{
    std::lock_guard lock(connection_.mutex_);
    for (const auto& transceiver : connection_.transceivers_)
        if (transceiver->senderImpl()->ssrc() == ssrc && transceiver->senderImpl()->retransmission())
            return transceiver->senderImpl();
    return nullptr;
}

// webrtcbin has no bandwidth estimator: the bitrate of our video senders follows the REMB cap and the
// loss of the receiver reports (SendRateController), read from the bundle's RTP session.
void PeerConnectionRtcp::WatchRtcp()
{
    if (connection_.closed_)
        return;
    // A packet NACKed again goes out again with its sequence number: libsrtp refuses that unless told.
    for (const auto& encoder : ElementsOfFactory(GST_BIN(connection_.impl_->webrtc), "srtpenc"))
        g_object_set(encoder.get(), "allow-repeat-tx", TRUE, nullptr);
    AnswerRetransmissionRequests();
    if (connection_.impl_->rtpSession)
        return;
    auto rtpbins = ElementsOfFactory(GST_BIN(connection_.impl_->webrtc), "rtpbin");
    if (rtpbins.empty())
        return;
    GObject* session = nullptr;
    g_signal_emit_by_name(rtpbins.front().get(), "get-internal-session", 0u, &session);
    if (!session)
        return;
    connection_.impl_->rtpSession = session;
    SetPromptFeedback(session);
    g_signal_connect(session, "on-receiving-rtcp", G_CALLBACK(OnReceivingRtcp), &connection_);
    g_signal_connect(session, "on-sending-rtcp", G_CALLBACK(OnSendingRtcp), nullptr);
    connection_.impl_->rtpbin = GST_ELEMENT(gst_object_ref(rtpbins.front().get()));
    g_signal_connect(connection_.impl_->rtpbin, "new-jitterbuffer", G_CALLBACK(OnNewJitterBuffer), &connection_);
}

void PeerConnectionRtcp::HandleRtcpFeedback(RtcpFeedback feedback)
{
    connection_.Post([this, feedback = std::move(feedback)] {
        std::vector<std::vector<TransportPacketResult>> transportPackets;
        for (const auto& message : feedback.transport)
            if (auto packets = connection_.impl_->transportSequence->Resolve(message); !packets.empty())
                transportPackets.push_back(std::move(packets));
        std::vector<scoped_refptr<Transceiver>> transceivers;
        {
            std::lock_guard lock(connection_.mutex_);
            transceivers = connection_.transceivers_;
        }
        for (const auto& transceiver : transceivers) {
            auto sender = transceiver->senderImpl();
            if (sender->media_type() != MediaType::VIDEO || !sender->videoStream())
                continue;
            const uint32_t ssrc = sender->ssrc();
            // A REMB without SSRCs caps the whole connection.
            if (feedback.rembBps
                && (feedback.rembSsrcs.empty() || std::find(feedback.rembSsrcs.begin(), feedback.rembSsrcs.end(), ssrc) != feedback.rembSsrcs.end()))
                sender->OnRemb(*feedback.rembBps);
            for (const auto& report : feedback.reports)
                if (report.ssrc == ssrc)
                    sender->OnReceiverReport(report.fractionLost);
            // Transport-wide feedback is about the connection's packets, whichever stream they were.
            for (const auto& packets : transportPackets)
                sender->OnTransportFeedback(packets);
        }
    });
}

void PeerConnectionRtcp::OnNewJitterBuffer(GstElement*, GstElement* jitterBuffer, guint, guint ssrc, gpointer connection)
{
    static_cast<PeerConnection*>(connection)->rtcp_->HandleNewJitterBuffer(jitterBuffer, ssrc);
}


// ---------------------------------------------------------------- received media

void PeerConnectionRtcp::AskForLostPackets(uint32_t ssrc, bool video, const std::string& codecName,
                                           const std::weak_ptr<VideoReceiveStream>& videoStream)
{
    // Lost video packets are asked for again, and a gap waits for them at least long enough for the media
    // server's second request to the publisher (about 150 ms after its first) to come back; audio goes on
    // without them, as libwebrtc's does. Sinks do not wait for the jitter buffer's latency: in-order
    // packets go on at once. A packet counts as missing only once a later one has come: the pacer sends
    // a large frame in bursts, and a guess of when the next packet is due asked for packets that were
    // still on their way (at 2160p one in six packets came twice, and some were given up).
    guint latencyMs = 0;
    g_object_get(connection_.impl_->webrtc, "latency", &latencyMs, nullptr);
    std::lock_guard lock(connection_.impl_->jitterBuffersMutex);
    if (const auto found = connection_.impl_->jitterBuffers.find(ssrc); found != connection_.impl_->jitterBuffers.end()) {
        g_object_set(found->second, "do-retransmission", gboolean(video), nullptr);
        if (video) {
            g_object_set(found->second, "latency", std::max(latencyMs, guint(kRetransmissionWaitMs)), "rtx-retry-timeout",
                         gint(kRetransmissionRetryMs), "rtx-min-retry-timeout", gint(kRetransmissionRetryMs),
                         "rtx-next-seqnum", FALSE, nullptr);
            // A key frame the receiver waits for goes on without waiting for what was sent before it, and
            // a packet still missing well before the wait ends asks for one.
            AttachKeyFrameCatchUp(
                found->second, codecName,
                [videoStream] {
                    const auto stream = videoStream.lock();
                    return stream && stream->WaitingForKeyFrame();
                },
                [videoStream] {
                    if (const auto stream = videoStream.lock())
                        stream->OnStalledGap();
                });
        }
    }
}

void PeerConnectionRtcp::HandleNewJitterBuffer(GstElement* jitterBuffer, uint32_t ssrc)
{
    g_object_set(jitterBuffer, "do-retransmission", FALSE, "do-lost", TRUE, nullptr);
    AskedForPackets::Attach(jitterBuffer);
    std::lock_guard lock(connection_.impl_->jitterBuffersMutex);
    auto& kept = connection_.impl_->jitterBuffers[ssrc];
    if (kept)
        gst_object_unref(kept);
    kept = GST_ELEMENT(gst_object_ref(jitterBuffer));
}

} // namespace Halvoren::RTC::Gst
