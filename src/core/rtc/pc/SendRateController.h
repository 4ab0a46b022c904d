#pragma once

#include <cstdint>
#include <optional>

namespace Halvoren::RTC {

// The send bitrate of one video sender, since the network side has no estimator: the minimum of the
// receiver's REMB cap and a loss-based estimate updated from each receiver report, kept within the
// encoding's bounds. Thread: the signalling thread only.
class SendRateController {
public:
    static constexpr int kStartBitrateBps = 300000;

    SendRateController(std::optional<int> minBps, std::optional<int> maxBps);

    // fractionLost 0..1 from the latest receiver report (one call a second).
    void OnReceiverReport(double fractionLost);
    // The loss to act on over one report's interval. A receiver that has lost packets sent again (a
    // media server answering its own NACKs) counts them as received: its report shows only what stayed
    // lost, and a sender trusting it would climb on a lossy link. The packets it asked for again show
    // the link's own loss.
    static double LinkLoss(double reportedFraction, uint64_t packetsSent, uint64_t packetsAskedFor);
    void OnRemb(int64_t bitrateBps);
    void SetBounds(std::optional<int> minBps, std::optional<int> maxBps);
    int TargetBps() const;

private:
    int Clamp(int64_t bps) const;

    std::optional<int> min_;
    std::optional<int> max_;
    int64_t lossBased_;
    std::optional<int64_t> remb_;
};

} // namespace Halvoren::RTC
