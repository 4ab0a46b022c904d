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
// busy for a moment loses what its socket buffer cannot hold. Packets leave at kRateFactor times the
// sender's target bitrate (at least kLeastRateBps), in bursts of up to kBurstUs; the encoder's rate
// control keeps the sender well under that pace on average, so what waits is one frame's tail.
// Threads: SetTargetBitrate from any thread; Book on the sender's streaming thread only (mutex_ makes
// the bookkeeping safe anyway).
class RtpPacer {
public:
    static constexpr double kRateFactor = 2.5;
    static constexpr int kLeastRateBps = 20'000'000;
    static constexpr int64_t kBurstUs = 2'000;
    // Waits shorter than this are not slept: they become part of the next burst.
    static constexpr int64_t kLeastSleepUs = 1'000;

    void SetTargetBitrate(int bps);
    int PacingRateBps() const;
    // How long the packet of this size, ready at nowUs, waits before it leaves; books its time on the
    // line.
    int64_t Book(size_t bytes, int64_t nowUs);

private:
    std::atomic<int> targetBps_ {0};
    std::mutex mutex_;
    int64_t lineFreeUs_ = 0; // guarded by mutex_
};

// An element that holds each packet flowing through it as the pacer says (buffer lists are taken one
// packet at a time), keeping their order. Its thread is the upstream streaming thread's.
GstElement* MakePacingElement(std::shared_ptr<RtpPacer> pacer);

} // namespace Halvoren::RTC::Gst
