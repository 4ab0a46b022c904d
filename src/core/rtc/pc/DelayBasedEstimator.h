#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

// One packet a transport-wide feedback message reports on: when we sent it (our clock) and when it
// arrived (the receiver's clock, whose origin means nothing here), or no arrival when it was lost.
struct TransportPacketResult {
    int64_t sendUs = 0;
    std::optional<int64_t> arrivalUs;
    size_t bytes = 0;
};

enum class BandwidthUsage { kNormal, kUnderusing, kOverusing };

// The send bitrate the link carries without building a queue, from how the spacing of our packets
// changes on the way: packets sent within kGroupUs form a group; for two groups in turn, the arrival
// spacing less the send spacing is how much the queue on the way grew. The accumulated growth,
// smoothed, goes into a window of kWindow groups whose least-squares slope (the delay gradient) is
// compared with a threshold that adapts to it (slowly while above, faster while below), so that
// the gradient of a competing flow's queue or of jitter does not keep it from climbing. A gradient
// above the threshold for kOveruseUs and two groups in a row is overuse: the estimate drops to
// kBeta times the rate that arrived (AIMD). While normal it climbs 8 % a second, or by about a packet
// per response time once near the rate at which the link last filled; while underusing (a queue
// draining) it holds. It never goes far above what arrived: an encoder that sends less than its
// target would otherwise let it climb without a test of the link.
// Besides the gradient, the queue that stands: each message's least one-way delay (arrival less send,
// whatever the clocks' offset) above the least of the last kBaseWindowUs. A sender only a few per cent
// above the link fills its queue too slowly for the gradient to pass the threshold, which follows it
// down, until the queue is a tenth of a second or more; a queue of kStandingQueueUs counts as overuse,
// one of kHoldQueueUs stops the climb; kQueueCutsForUs after the first cut for it, only one
// kQueueGrowthUs longer than at the last cut cuts again. The least of a message leaves out a frame's
// own burst.
// Thread: the caller's (SendRateController, on the sender's lock).
class DelayBasedEstimator {
public:
    explicit DelayBasedEstimator(int64_t startBps);

    // One feedback message's packets, in transport-wide sequence order; nowUs on our clock.
    void OnFeedback(const std::vector<TransportPacketResult>& packets, int64_t nowUs);
    void SetEstimate(int64_t bps) { estimateBps_ = bps; }

    int64_t EstimateBps() const { return estimateBps_; }
    BandwidthUsage Usage() const { return usage_; }
    // When overuse was last seen (nullopt: never).
    std::optional<int64_t> LastOveruseUs() const { return lastOveruseUs_; }
    // What arrived over the last kAckedWindowUs of arrival time; nullopt before that much arrived.
    std::optional<int64_t> AcknowledgedBps() const;
    // The queue that stands on the way, by the last message; 0 before there is a base.
    int64_t StandingQueueUs() const { return standingQueueUs_; }
    // The detector's modified gradient and its threshold (ms), for the log.
    double Trend() const { return modifiedTrend_; }
    double Threshold() const { return threshold_; }

    static constexpr int64_t kGroupUs = 5'000;
    static constexpr size_t kWindow = 20;
    static constexpr double kSmoothing = 0.9;
    static constexpr double kGain = 4.0;
    static constexpr double kInitialThresholdMs = 12.5;
    static constexpr double kThresholdUp = 0.0087;
    static constexpr double kThresholdDown = 0.039;
    static constexpr int64_t kOveruseUs = 10'000;
    static constexpr double kBeta = 0.85;
    static constexpr int64_t kAckedWindowUs = 500'000;
    static constexpr int64_t kFloorBps = 30'000;
    static constexpr int64_t kBaseWindowUs = 10'000'000;
    static constexpr int64_t kStandingQueueUs = 20'000;
    static constexpr int64_t kHoldQueueUs = 10'000;
    static constexpr int64_t kQueueGrowthUs = 10'000;
    static constexpr int64_t kQueueCutsForUs = 1'000'000;

private:
    struct Group {
        int64_t firstSendUs = 0;
        int64_t lastSendUs = 0;
        int64_t lastArrivalUs = 0;
        bool complete = false;
    };

    void AddPacket(const TransportPacketResult& packet);
    void UpdateStandingQueue(const std::vector<TransportPacketResult>& packets, int64_t nowUs);
    void OnGroupDelta(double sendDeltaMs, double arrivalDeltaMs, int64_t arrivalUs);
    void Detect(double sendDeltaMs, int64_t nowUs);
    void UpdateThreshold(int64_t nowUs);
    void UpdateRate(int64_t nowUs);

    int64_t estimateBps_;
    BandwidthUsage usage_ = BandwidthUsage::kNormal;
    std::optional<int64_t> lastOveruseUs_;

    // Grouping: the newest group still filling and the one before it.
    std::optional<Group> current_;
    std::optional<Group> previous_;

    // Trend line.
    double accumulatedMs_ = 0;
    double smoothedMs_ = 0;
    std::optional<int64_t> firstArrivalUs_;
    std::deque<std::pair<double, double>> window_; // (arrival ms since the first, smoothed delay ms)
    size_t deltas_ = 0;
    double modifiedTrend_ = 0;
    double previousTrend_ = 0;

    // Over-use detector.
    double threshold_ = kInitialThresholdMs;
    std::optional<int64_t> lastThresholdUpdateUs_;
    double overusingMs_ = -1;
    int overuseCount_ = 0;

    // Standing queue: (when, a message's least one-way delay), oldest first.
    std::deque<std::pair<int64_t, int64_t>> leastDelays_;
    int64_t standingQueueUs_ = 0;
    // The standing queue at the last cut while one stood, and when the first such cut was.
    std::optional<int64_t> queueAtCutUs_;
    std::optional<int64_t> firstQueueCutUs_;

    // Rate control.
    std::deque<std::pair<int64_t, size_t>> arrived_; // (arrival us, bytes), oldest first
    std::optional<int64_t> lastRateUpdateUs_;
    std::optional<int64_t> lastDecreaseUs_;
    std::optional<double> linkCapacityBps_; // what arrived when the link last filled
};

} // namespace Halvoren::RTC
