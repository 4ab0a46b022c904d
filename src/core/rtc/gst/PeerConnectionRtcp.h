#pragma once

#include "rtc/base/ScopedRefptr.h"

#include <cstdint>
#include <memory>
#include <string>

typedef struct _GObject GObject;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstElement GstElement;
typedef int gboolean;
typedef void* gpointer;
typedef unsigned int guint;

namespace Halvoren::RTC::Gst {

class PeerConnection;
class Sender;
class VideoReceiveStream;
struct RtcpFeedback;

// A peer connection's RTCP: the bundle's RTP session watched once negotiation made it, the NACKs it
// takes answered from our video senders' buffers, the transport-wide numbers of what it sends, and the
// senders' bitrates following the REMB cap, the receiver reports' loss and the transport-wide feedback
// (webrtcbin has no bandwidth estimator of its own); for what we receive, the jitter buffers that ask
// for lost video packets again.
//
// Threads: WatchRtcp on the signalling thread; the signal handlers and the pad probe on the streaming
// threads, which only look senders up under the connection's mutex_ or post to the signalling thread;
// the jitter buffers under the Impl's jitterBuffersMutex.
// The GStreamer objects stay in the connection's Impl, which Close releases.
class PeerConnectionRtcp {
public:
    explicit PeerConnectionRtcp(PeerConnection& connection) : connection_(connection) {}

    void WatchRtcp();
    // The video sender of the SSRC, when it keeps packets to send again.
    scoped_refptr<Sender> RetransmittingSenderOf(uint32_t ssrc) const;
    void HandleRtcpFeedback(RtcpFeedback feedback);
    // Streaming thread of the new SSRC. webrtcbin sets the retransmission switch by the transceiver of the
    // bundle's first m-line; nothing is asked for again until the stream's kind is known.
    void HandleNewJitterBuffer(GstElement* jitterBuffer, uint32_t ssrc);
    // A received stream's kind is known: its jitter buffer asks for lost video packets, not audio.
    void AskForLostPackets(uint32_t ssrc, bool video, const std::string& codecName,
                           const std::weak_ptr<VideoReceiveStream>& videoStream);

private:
    void AnswerRetransmissionRequests();
    // rtpsession's and rtpbin's signals; the user data is the connection, whose Close disconnects them.
    static void OnReceivingRtcp(GObject*, GstBuffer* buffer, gpointer connection);
    static gboolean OnSendingRtcp(GObject*, GstBuffer* buffer, gboolean early, gpointer);
    static void OnNewJitterBuffer(GstElement*, GstElement* jitterBuffer, guint, guint ssrc, gpointer connection);

    PeerConnection& connection_;
};

} // namespace Halvoren::RTC::Gst
