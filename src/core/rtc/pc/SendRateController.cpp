/*
 * Works out a video sender's target bitrate from loss reports, REMB and transport feedback, and
 * measures loss from retransmission requests. Each input updates its own estimate, and TargetBps
 * takes the lowest that applies and clamps it. Times are passed in by the caller, so one clock has
 * to serve the calls. AskedForLoss is separate: it keeps snapshots of running packet counts and
 * works on their differences.
 */
#include "rtc/pc/SendRateController.h"

#include <algorithm>

namespace Halvoren::RTC {

namespace {
constexpr int64_t kFloorBps = 30000;
}

SendRateController::SendRateController(std::optional<int> minBps, std::optional<int> maxBps)
    : min_(minBps), max_(maxBps), lossBased_(kStartBitrateBps)
{
    // The start rate may lie outside the bounds: with a maximum of 200000, the 300000 start
    // becomes 200000.
    lossBased_ = Clamp(lossBased_);
}

void SendRateController::SetBounds(std::optional<int> minBps, std::optional<int> maxBps)
{
    min_ = minBps;
    max_ = maxBps;
    lossBased_ = Clamp(lossBased_);
}

void SendRateController::OnReceiverReport(double fractionLost)
{
    // Loss up to 0.02 raises the rate by 8 percent, and loss above 0.10 cuts it by half the loss;
    // between them it holds. From 300000, no loss gives about 324000 and a loss of 0.20 about
    // 270000.
    fractionLost = std::clamp(fractionLost, 0.0, 1.0);
    lastLoss_ = fractionLost;
    if (fractionLost <= 0.02)
        lossBased_ = int64_t(double(lossBased_) * 1.08);
    else if (fractionLost > 0.10)
        lossBased_ = int64_t(double(lossBased_) * (1.0 - 0.5 * fractionLost));
    // Never climb far above what the encoder may use, so a drop takes effect at once.
    lossBased_ = Clamp(lossBased_);
}

void SendRateController::OnRemb(int64_t bitrateBps)
{
    if (bitrateBps > 0)
        remb_ = bitrateBps;
}

void SendRateController::OnTransportFeedback(const std::vector<TransportPacketResult>& packets, int64_t nowUs)
{
    // Feedback that starts again starts from the rate the sender has now.
    if (!HasTransportFeedback(nowUs))
        delayBased_.SetEstimate(TargetBps(nowUs));
    // Set only after the check above, which would otherwise always find fresh feedback and never
    // restart the estimate.
    lastFeedbackUs_ = nowUs;
    delayBased_.OnFeedback(packets, nowUs);
    // Never far above what the encoder may use, so a drop takes effect at once.
    delayBased_.SetEstimate(Clamp(delayBased_.EstimateBps()));
}

bool SendRateController::HasTransportFeedback(int64_t nowUs) const
{
    // A time before the last feedback counts as having none.
    return lastFeedbackUs_ && nowUs >= *lastFeedbackUs_ && nowUs - *lastFeedbackUs_ <= kFeedbackTimeoutUs;
}

int SendRateController::TargetBps(int64_t nowUs) const
{
    int64_t target = remb_ ? std::min(lossBased_, *remb_) : lossBased_;
    if (HasTransportFeedback(nowUs))
        target = std::min(target, delayBased_.EstimateBps());
    return Clamp(target);
}

bool SendRateController::LinkLimited(int64_t nowUs) const
{
    if (Congested(nowUs))
        return true;
    if (!HasTransportFeedback(nowUs))
        return false;
    // Compares with the clamped target of the other inputs, so a delay estimate equal to it is not
    // limiting.
    return delayBased_.EstimateBps() < Clamp(remb_ ? std::min(lossBased_, *remb_) : lossBased_);
}

bool SendRateController::Congested(int64_t nowUs) const
{
    const auto overuse = delayBased_.LastOveruseUs();
    return lastLoss_ > kCongestedLoss || (HasTransportFeedback(nowUs) && overuse && nowUs - *overuse <= kCongestedForUs);
}

int SendRateController::Clamp(int64_t bps) const
{
    const int64_t lower = std::max<int64_t>(kFloorBps, min_.value_or(0));
    int64_t upper = max_.value_or(100000000);
    // The lower bound wins over a smaller maximum; std::clamp is undefined when its bounds cross.
    upper = std::max(upper, lower);
    return int(std::clamp(bps, lower, upper));
}

double AskedForLoss::OnReport(double reportedFraction, uint64_t packetsSent, uint64_t packetsAskedFor)
{
    // Counts that went back belong to a new sender (after a renegotiation).
    if (!counts_.empty() && (packetsSent < counts_.back().sent || packetsAskedFor < counts_.back().askedFor))
        counts_.clear();
    counts_.push_back({packetsSent, packetsAskedFor});
    // Four snapshots span three intervals. The first report has nothing to compare with, so sent
    // is 0 and the reported fraction is returned.
    if (counts_.size() > kReports + 1)
        counts_.pop_front();
    const uint64_t sent = packetsSent - counts_.front().sent;
    if (sent == 0)
        return reportedFraction;
    const double asked = double(packetsAskedFor - counts_.front().askedFor);
    // With 300 packets sent and 15 asked for in the window, the share is 0.05, which beats a
    // reported 0.01. The cap is needed because requests can concern packets sent before the
    // window.
    return std::max(reportedFraction, std::min(1.0, asked / double(sent)));
}

double AskedForLoss::NewestShare() const
{
    if (counts_.size() < 2)
        return 0.0;
    const Counts& before = counts_[counts_.size() - 2];
    const uint64_t sent = counts_.back().sent - before.sent;
    return sent ? std::min(1.0, double(counts_.back().askedFor - before.askedFor) / double(sent)) : 0.0;
}

bool AskedForLoss::AboveSinceReport(double fraction, uint64_t packetsSent, uint64_t packetsAskedFor) const
{
    const Counts last = counts_.empty() ? Counts {0, 0} : counts_.back();
    // Counts that went back can't be compared until the next OnReport starts the window anew.
    if (packetsSent < last.sent || packetsAskedFor < last.askedFor)
        return false;
    const uint64_t asked = packetsAskedFor - last.askedFor;
    const uint64_t sent = packetsSent - last.sent;
    // At a fraction of 0.10 and 100 packets sent, 11 requests are needed; 10 are not above it.
    return asked >= kFirstSigns && double(asked) > fraction * double(sent);
}

} // namespace Halvoren::RTC
