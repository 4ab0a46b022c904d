#include "rtc/pc/DelayBasedEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Halvoren::RTC {

namespace {
// Deltas a window's slope is multiplied by, at most: a young window's slope counts less.
constexpr double kMaxDeltas = 60;
// A gradient this far above the threshold is a spike (a route change, a stalled receiver): the
// threshold does not follow it.
constexpr double kThresholdSpikeMs = 15;
constexpr double kMinThresholdMs = 6;
constexpr double kMaxThresholdMs = 600;
constexpr int64_t kMaxThresholdStepUs = 100'000;
// Groups further apart than this (the sender paused) start the trend line again.
constexpr int64_t kRestartGapUs = 2'000'000;
// One decrease per this: the feedback that follows a decrease still shows the queue it drains.
constexpr int64_t kDecreaseGapUs = 300'000;
constexpr double kIncreasePerSecond = 1.08;
// Near the link's capacity: about one packet per response time (a round trip and the feedback's wait).
constexpr double kAdditiveBpsPerSecond = 1200 * 8 / 0.3;
constexpr double kMaxOverAcknowledged = 1.5;
constexpr int64_t kOverAcknowledgedBps = 10'000;
} // namespace

DelayBasedEstimator::DelayBasedEstimator(int64_t startBps) : estimateBps_(std::max(startBps, kFloorBps)) {}

void DelayBasedEstimator::OnFeedback(const std::vector<TransportPacketResult>& packets, int64_t nowUs)
{
    for (const auto& packet : packets)
        AddPacket(packet);
    UpdateStandingQueue(packets, nowUs);
    UpdateRate(nowUs);
}

void DelayBasedEstimator::UpdateStandingQueue(const std::vector<TransportPacketResult>& packets, int64_t nowUs)
{
    std::optional<int64_t> least;
    for (const auto& packet : packets)
        if (packet.arrivalUs)
            least = std::min(least.value_or(INT64_MAX), *packet.arrivalUs - packet.sendUs);
    if (!least)
        return;
    // After a pause, or on a clock of the receiver's that jumped, the old base says nothing.
    if (!leastDelays_.empty()
        && (nowUs - leastDelays_.back().first > kRestartGapUs || std::abs(*least - leastDelays_.back().second) > kRestartGapUs))
        leastDelays_.clear();
    leastDelays_.emplace_back(nowUs, *least);
    while (leastDelays_.front().first < nowUs - kBaseWindowUs)
        leastDelays_.pop_front();
    int64_t base = *least;
    for (const auto& [at, delay] : leastDelays_)
        base = std::min(base, delay);
    standingQueueUs_ = *least - base;
}

void DelayBasedEstimator::AddPacket(const TransportPacketResult& packet)
{
    if (!packet.arrivalUs)
        return;
    const int64_t arrival = *packet.arrivalUs;
    arrived_.emplace_back(arrival, packet.bytes);
    while (arrived_.size() > 1 && arrival - arrived_[1].first >= kAckedWindowUs)
        arrived_.pop_front();

    if (!current_) {
        current_ = Group {packet.sendUs, packet.sendUs, arrival};
        return;
    }
    // A packet sent before the group began (sent again, or reordered before the pacer) says nothing
    // of the spacing.
    if (packet.sendUs < current_->firstSendUs)
        return;
    if (packet.sendUs - current_->firstSendUs <= kGroupUs) {
        current_->lastSendUs = std::max(current_->lastSendUs, packet.sendUs);
        current_->lastArrivalUs = std::max(current_->lastArrivalUs, arrival);
        return;
    }
    if (previous_) {
        const int64_t sendDelta = current_->lastSendUs - previous_->lastSendUs;
        const int64_t arrivalDelta = current_->lastArrivalUs - previous_->lastArrivalUs;
        if (sendDelta > kRestartGapUs || arrivalDelta > kRestartGapUs || arrivalDelta < -kRestartGapUs) {
            window_.clear();
            deltas_ = 0;
            accumulatedMs_ = smoothedMs_ = 0;
            firstArrivalUs_.reset();
        } else {
            OnGroupDelta(double(sendDelta) / 1000.0, double(arrivalDelta) / 1000.0, current_->lastArrivalUs);
        }
    }
    previous_ = current_;
    current_ = Group {packet.sendUs, packet.sendUs, arrival};
}

void DelayBasedEstimator::OnGroupDelta(double sendDeltaMs, double arrivalDeltaMs, int64_t arrivalUs)
{
    ++deltas_;
    accumulatedMs_ += arrivalDeltaMs - sendDeltaMs;
    smoothedMs_ = kSmoothing * smoothedMs_ + (1 - kSmoothing) * accumulatedMs_;
    if (!firstArrivalUs_)
        firstArrivalUs_ = arrivalUs;
    window_.emplace_back(double(arrivalUs - *firstArrivalUs_) / 1000.0, smoothedMs_);
    if (window_.size() > kWindow)
        window_.pop_front();
    if (window_.size() == kWindow) {
        double meanX = 0, meanY = 0;
        for (const auto& [x, y] : window_) {
            meanX += x;
            meanY += y;
        }
        meanX /= double(window_.size());
        meanY /= double(window_.size());
        double numerator = 0, denominator = 0;
        for (const auto& [x, y] : window_) {
            numerator += (x - meanX) * (y - meanY);
            denominator += (x - meanX) * (x - meanX);
        }
        const double slope = denominator > 0 ? numerator / denominator : 0;
        modifiedTrend_ = std::min(double(deltas_), kMaxDeltas) * slope * kGain;
    }
    // The detector's time is the receiver's: the arrival of the group.
    Detect(sendDeltaMs, arrivalUs);
}

void DelayBasedEstimator::Detect(double sendDeltaMs, int64_t atUs)
{
    if (deltas_ < 2 || window_.size() < kWindow) {
        previousTrend_ = modifiedTrend_;
        return;
    }
    const double trend = modifiedTrend_;
    if (trend > threshold_) {
        overusingMs_ = overusingMs_ < 0 ? sendDeltaMs / 2 : overusingMs_ + sendDeltaMs;
        ++overuseCount_;
        if (overusingMs_ > double(kOveruseUs) / 1000.0 && overuseCount_ > 1 && trend >= previousTrend_) {
            overusingMs_ = 0;
            overuseCount_ = 0;
            usage_ = BandwidthUsage::kOverusing;
        }
    } else {
        overusingMs_ = -1;
        overuseCount_ = 0;
        usage_ = trend < -threshold_ ? BandwidthUsage::kUnderusing : BandwidthUsage::kNormal;
    }
    previousTrend_ = trend;
    UpdateThreshold(atUs);
}

void DelayBasedEstimator::UpdateThreshold(int64_t atUs)
{
    if (!lastThresholdUpdateUs_)
        lastThresholdUpdateUs_ = atUs;
    const double magnitude = std::fabs(modifiedTrend_);
    if (magnitude > threshold_ + kThresholdSpikeMs) {
        lastThresholdUpdateUs_ = atUs;
        return;
    }
    const double k = magnitude < threshold_ ? kThresholdDown : kThresholdUp;
    const double stepMs = double(std::clamp<int64_t>(atUs - *lastThresholdUpdateUs_, 0, kMaxThresholdStepUs)) / 1000.0;
    threshold_ = std::clamp(threshold_ + k * (magnitude - threshold_) * stepMs, kMinThresholdMs, kMaxThresholdMs);
    lastThresholdUpdateUs_ = atUs;
}

std::optional<int64_t> DelayBasedEstimator::AcknowledgedBps() const
{
    if (arrived_.size() < 2 || arrived_.back().first - arrived_.front().first < kAckedWindowUs / 2)
        return std::nullopt;
    size_t bytes = 0;
    for (auto it = std::next(arrived_.begin()); it != arrived_.end(); ++it)
        bytes += it->second;
    const double spanUs = double(arrived_.back().first - arrived_.front().first);
    return int64_t(double(bytes) * 8e6 / spanUs);
}

void DelayBasedEstimator::UpdateRate(int64_t nowUs)
{
    const double elapsedS = lastRateUpdateUs_ ? double(std::clamp<int64_t>(nowUs - *lastRateUpdateUs_, 0, 1'000'000)) / 1e6 : 0;
    lastRateUpdateUs_ = nowUs;
    const std::optional<int64_t> acknowledged = AcknowledgedBps();
    double estimate = double(estimateBps_);
    // A queue that still stands kQueueCutsForUs after the first cut for it cuts again only once it has
    // grown: one that holds still (a longer route, a receiver's clock that moved) would otherwise bring
    // the estimate down cut after cut, each to what the one before let through, until the base forgets
    // it. Within that time each cut takes what arrived anew, which drains a real queue sooner.
    if (standingQueueUs_ < kHoldQueueUs) {
        queueAtCutUs_.reset();
        firstQueueCutUs_.reset();
    }
    const bool queueStands = standingQueueUs_ >= kStandingQueueUs
        && (!firstQueueCutUs_ || nowUs - *firstQueueCutUs_ < kQueueCutsForUs || standingQueueUs_ >= *queueAtCutUs_ + kQueueGrowthUs);
    switch (queueStands ? BandwidthUsage::kOverusing : usage_) {
    case BandwidthUsage::kOverusing:
        lastOveruseUs_ = nowUs;
        if (acknowledged && (!lastDecreaseUs_ || nowUs - *lastDecreaseUs_ >= kDecreaseGapUs)) {
            estimate = std::min(estimate, kBeta * double(*acknowledged));
            linkCapacityBps_ = linkCapacityBps_ ? 0.5 * (*linkCapacityBps_ + double(*acknowledged)) : double(*acknowledged);
            lastDecreaseUs_ = nowUs;
            if (standingQueueUs_ >= kHoldQueueUs) {
                queueAtCutUs_ = standingQueueUs_;
                if (!firstQueueCutUs_)
                    firstQueueCutUs_ = nowUs;
            }
        }
        break;
    case BandwidthUsage::kUnderusing:
        break;
    case BandwidthUsage::kNormal:
        if (standingQueueUs_ >= kHoldQueueUs)
            break;
        // Well past the rate the link last filled at: the link has changed, climb quickly again.
        if (linkCapacityBps_ && acknowledged && double(*acknowledged) > kMaxOverAcknowledged * *linkCapacityBps_)
            linkCapacityBps_.reset();
        if (linkCapacityBps_ && estimate >= 0.95 * *linkCapacityBps_)
            estimate += kAdditiveBpsPerSecond * elapsedS;
        else
            estimate *= std::pow(kIncreasePerSecond, elapsedS);
        // No climbing far past what arrived; but that cap alone never lowers it.
        if (acknowledged)
            estimate = std::min(estimate, std::max(double(estimateBps_),
                                                   kMaxOverAcknowledged * double(*acknowledged) + double(kOverAcknowledgedBps)));
        break;
    }
    estimateBps_ = std::max<int64_t>(kFloorBps, int64_t(estimate));
}

} // namespace Halvoren::RTC
