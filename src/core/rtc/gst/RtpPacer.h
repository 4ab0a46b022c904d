#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

typedef struct _GstElement GstElement;

namespace Halvoren::RTC::Gst {

// Spreads a video sender's packets over time instead of handing a whole frame to the socket at once:
// a 2160p key frame is hundreds of packets, and a receiver (the media server first) whose thread is
// busy for a moment loses what its socket buffer cannot hold, and a narrow link's queue takes the
// whole burst. Packets leave at kRateFactor times the sender's target bitrate, at least kRoomyRateBps,
// each kIntervalUs a budget of that rate's bytes; an idle line keeps at most one interval's budget.
// While the link limits the target (SetLinkLimited: the delay-based estimate decides it, or the link
// is full) the floor is kLeastRateBps instead, below kRateFactor times the encoder's least target, so
// that the pace follows the estimate all the way down: a floor of 500 kbit/s stood above a 300 kbit/s
// link, and each key frame went into its queue at that rate. Not always: an
// encoder that overshoots its target (OpenH264 at 1080p sends 3.3 to 4.8 Mbit/s for 2.5) and
// refreshes key frames on a lossy link would keep the line busy with each key frame for a quarter of
// a second at 2.5 times the target, and its subscribers froze (84 % of the frames decoded at 5 %
// loss, against 96 %). The encoder's rate control keeps the sender under the pace on average, so what
// waits is one frame's tail.
// Packets sent again (asked for, or repeated ahead of a key frame) go the same way and take their
// place on the line, and besides need room in a budget of their own, kRetransmissionShare of the
// target over kRetransmissionWindowUs: on a link that loses a third of the packets to its full queue,
// answering every request would send more copies than new packets, into that queue.
// Thread: SetTargetBitrate and SetLinkLimited from any thread; Book on the sender's streaming thread and the thread that
// sends packets again, AdmitRetransmission on the latter; mutex_ guards the bookkeeping.
class RtpPacer {
public:
    static constexpr double kRateFactor = 2.5;
    static constexpr int kLeastRateBps = 50'000;
    static constexpr int kRoomyRateBps = 20'000'000;
    static constexpr int64_t kIntervalUs = 5'000;
    // Waits shorter than this are not slept: they become part of the next burst.
    static constexpr int64_t kLeastSleepUs = 1'000;
    static constexpr double kRetransmissionShare = 0.5;
    static constexpr int64_t kRetransmissionWindowUs = 1'000'000;

    void SetTargetBitrate(int bps);
    void SetLinkLimited(bool limited);
    int PacingRateBps() const;
    // How long the packet of this size, ready at nowUs, waits before it leaves; books its time on the
    // line.
    int64_t Book(size_t bytes, int64_t nowUs);
    // Whether a packet sent again fits the retransmission budget now; if so it is counted against it.
    bool AdmitRetransmission(size_t bytes, int64_t nowUs);

private:
    std::atomic<int> targetBps_ {0};
    std::atomic<bool> linkLimited_ {false};
    std::mutex mutex_;
    int64_t lineFreeUs_ = 0; // guarded by mutex_
    // Bytes the retransmission budget holds, as of retransmissionAtUs_; guarded by mutex_.
    double retransmissionCredit_ = -1;
    int64_t retransmissionAtUs_ = 0;
};

// An element that holds each packet flowing through it as the pacer says (buffer lists are taken one
// packet at a time), keeping their order. Its thread is the upstream streaming thread's.
GstElement* MakePacingElement(std::shared_ptr<RtpPacer> pacer);

} // namespace Halvoren::RTC::Gst
