#pragma once

#include "rtc/pc/DelayBasedEstimator.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

// The send bitrate of one video sender, since the network side has no estimator: the minimum of the
// receiver's REMB cap, a loss-based estimate updated from each receiver report and, while the far side
// sends transport-wide feedback, the delay-based estimate from it, kept within the encoding's bounds.
// Without such feedback for kFeedbackTimeoutUs the loss-based estimate and the cap alone decide.
// Thread: the caller's (the sender's lock).
class SendRateController {
public:
    static constexpr int kStartBitrateBps = 300000;
    static constexpr int64_t kFeedbackTimeoutUs = 3'000'000;
    // The link counts as full this long after the delay estimate last saw overuse.
    static constexpr int64_t kCongestedForUs = 2'000'000;
    // Loss above which the loss-based estimate falls: the link is full too.
    static constexpr double kCongestedLoss = 0.10;

    SendRateController(std::optional<int> minBps, std::optional<int> maxBps);

    // fractionLost 0..1 from the latest receiver report (one call a second).
    void OnReceiverReport(double fractionLost);
    void OnRemb(int64_t bitrateBps);
    // The packets one transport-wide feedback message reports on.
    void OnTransportFeedback(const std::vector<TransportPacketResult>& packets, int64_t nowUs);
    void SetBounds(std::optional<int> minBps, std::optional<int> maxBps);
    // The delay-based estimate takes part only while its feedback comes.
    int TargetBps(int64_t nowUs) const;
    // Whether the link is full (a queue building up, or loss the rate falls for) rather than lossy.
    bool Congested(int64_t nowUs) const;
    bool HasTransportFeedback(int64_t nowUs) const;
    // Whether the link decides the target: it is full, or the delay-based estimate is below what the
    // loss, the cap and the bounds allow.
    bool LinkLimited(int64_t nowUs) const;
    const DelayBasedEstimator& delayBased() const { return delayBased_; }

private:
    int Clamp(int64_t bps) const;

    std::optional<int> min_;
    std::optional<int> max_;
    int64_t lossBased_;
    double lastLoss_ = 0;
    std::optional<int64_t> remb_;
    DelayBasedEstimator delayBased_ {kStartBitrateBps};
    std::optional<int64_t> lastFeedbackUs_;
};

// The loss a video sender's link shows before retransmission, from the sender's own counts. A receiver
// that has lost packets sent again (a media server answering its own NACKs) counts them as received:
// its report shows only what stayed lost, and a sender trusting it alone would climb on a lossy link.
// The packets it asked for again show the link's own loss. Taken over the last few reports: one second
// at a low rate holds few packets, and 5 % loss read from 60 of them looks like 2 % or less one second
// in five, which would let the rate creep up. Thread: the caller's (the sender guards it).
class AskedForLoss {
public:
    static constexpr size_t kReports = 3;

    // The sender's counts so far (packets sent the first time, and of those the ones asked for again)
    // at a receiver report; returns the larger of the report's fraction and the window's share.
    double OnReport(double reportedFraction, uint64_t packetsSent, uint64_t packetsAskedFor);
    // The share asked for again between the last two reports alone: a loss that has just begun shows
    // there at full strength while the window above still averages it with the clean seconds before.
    double NewestShare() const;
    // Between reports, from the counts now: whether the packets asked for again since the last report
    // are above the fraction of those sent since, and at least kFirstSigns of them (one stray request
    // is no lossy link). A receiver's requests show a loss that has begun a second or two before the
    // reports can.
    bool AboveSinceReport(double fraction, uint64_t packetsSent, uint64_t packetsAskedFor) const;

    static constexpr uint64_t kFirstSigns = 2;

private:
    struct Counts {
        uint64_t sent;
        uint64_t askedFor;
    };
    std::deque<Counts> counts_; // at the last kReports + 1 reports, oldest first
};

} // namespace Halvoren::RTC
