/*
 * Reduces statistics reports to a few values that can be asked for at any time. A StatsObserver
 * hands its report to ParseStats, which evaluates the parts its mask names, and only then marks
 * itself delivered; a thread in WaitForDelivery may read the connection summary after that. Freeze
 * and byte counters are cumulative, so the maps keep the previous value of each track, stream or
 * candidate pair to compare the next report with.
 */
#include "room/StatsCollector.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace Halvoren {

void StatsObserver::OnStatsDelivered(const RTC::scoped_refptr<const RTC::RTCStatsReport>& report)
{
    // A null report is not parsed but still counts as delivered, so the waiter does not sit out
    // its timeout.
    if (collector_ && report)
        collector_->ParseStats(report, mask_);
    {
        std::lock_guard lock(mutex_);
        delivered_ = true;
    }
    changed_.notify_all();
}

bool StatsObserver::Delivered() const
{
    std::lock_guard lock(mutex_);
    return delivered_;
}

bool StatsObserver::WaitForDelivery(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // The predicate covers a delivery or Cancel that came before the wait as well as spurious
    // wake-ups.
    changed_.wait_for(lock, timeout, [this] { return delivered_ || cancelled_; });
    return delivered_;
}

// Only ends the wait: a report that arrives afterwards is still parsed, so the collector must live
// until then.
void StatsObserver::Cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

void StatsCollector::ParseStats(const RTC::scoped_refptr<const RTC::RTCStatsReport>& report, uint16_t mask)
{
    const auto inbound = report->GetStatsOfType<RTC::RTCInboundRtpStreamStats>();
    if (mask & AudioLevels) {
        std::lock_guard lock(mutex_);
        for (const auto* entry : inbound)
            if (entry->kind == "audio" && entry->track_identifier && entry->audio_level)
                audioLevels_[*entry->track_identifier] = *entry->audio_level;
    }
    if (mask & VideoFreezes) {
        std::lock_guard lock(mutex_);
        for (const auto* entry : inbound) {
            if (entry->kind != "video" || !entry->track_identifier || !entry->freeze_count)
                continue;
            const uint32_t count = *entry->freeze_count;
            const auto it = freezeCounts_.find(*entry->track_identifier);
            // A warning is counted per report that shows a rise, not per freeze: counts of 0, 2,
            // 2, 5 give two warnings.
            if ((it == freezeCounts_.end() && count != 0) || (it != freezeCounts_.end() && it->second < count)) {
                ++warnings_.freezes;
                freezeCounts_[*entry->track_identifier] = count;
            }
        }
    }
    // Drift is compared only for one audio and one video stream; with more streams there is no
    // telling which belong together.
    if ((mask & AudioVideoDrift) && inbound.size() == 2 && inbound[0]->kind && inbound[1]->kind &&
        *inbound[0]->kind != *inbound[1]->kind) {
        // The layer gives the time of the last received packet in place of an estimated playout time.
        const double first = inbound[0]->last_packet_received_timestamp.value_or(0);
        const double second = inbound[1]->last_packet_received_timestamp.value_or(0);
        if (std::abs(first - second) >= 100) {
            std::lock_guard lock(mutex_);
            ++warnings_.drift;
        }
    }
    if (mask & StalledAudio) {
        std::lock_guard lock(mutex_);
        for (const auto* entry : inbound) {
            if (!entry->ssrc || entry->kind != "audio" || !entry->bytes_received)
                continue;
            const uint64_t bytes = *entry->bytes_received;
            auto it = receivedAudioBytes_.find(entry->id());
            if (it != receivedAudioBytes_.end()) {
                // A stall is counted once, when the bytes stop growing: 500, 500, 500, 800 warns
                // at the second report, stays silent at the third and clears the mark at the
                // fourth. A stream still at 0 bytes is not stalled.
                if (bytes > 0 && !it->second.stalled && bytes <= it->second.bytes) {
                    it->second.stalled = true;
                    ++warnings_.stalledAudio;
                }
                if (bytes > it->second.bytes)
                    it->second.stalled = false;
                it->second.bytes = bytes;
            } else {
                receivedAudioBytes_[entry->id()] = {bytes, false};
            }
        }
    }
    if (mask & ConnectionValues)
        ParseTransports(*report);
}

void StatsCollector::ParseTransports(const RTC::RTCStatsReport& report)
{
    // Reports give seconds, the results are milliseconds: round trips of 0.02 and 0.04 average to
    // 30. Without a value the last average stays.
    double rttSum = 0;
    int rttCount = 0;
    for (const auto* pair : report.GetStatsOfType<RTC::RTCIceCandidatePairStats>())
        if (pair->current_round_trip_time) {
            rttSum += *pair->current_round_trip_time;
            ++rttCount;
        }
    if (rttCount > 0)
        roundTripTime_ = rttSum / rttCount * 1000;

    for (const auto* transport : report.GetStatsOfType<RTC::RTCTransportStats>()) {
        if (!transport->selected_candidate_pair_id || !transport->bytes_received || !transport->bytes_sent)
            continue;
        const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        // Rate since the pair's last report: 1000 bytes at 10 s and 6000 at 12 s give 5000 * 8 / 2
        // = 20000 bit/s. The first report only sets the base, and the time check keeps the divisor
        // above zero.
        const auto sample = [now](std::map<std::string, Tracker>& trackers, const std::string& id, uint64_t bytes) {
            auto it = trackers.find(id);
            // Counters that start again (a rebuilt connection) give no rate rather than a wrapped one.
            if (it != trackers.end() && now > it->second.time)
                it->second.bitRate = bytes < it->second.bytes
                                         ? 0.0
                                         : double((bytes - it->second.bytes) * 8 / uint64_t(now - it->second.time));
            auto& tracker = trackers[id];
            tracker.time = now;
            tracker.bytes = bytes;
        };
        sample(receivedTrackers_, *transport->selected_candidate_pair_id, *transport->bytes_received);
        sample(sentTrackers_, *transport->selected_candidate_pair_id, *transport->bytes_sent);
    }

    double jitterSum = 0;
    int jitterCount = 0;
    for (const auto* remote : report.GetStatsOfType<RTC::RTCRemoteInboundRtpStreamStats>())
        if (remote->ssrc && remote->jitter) {
            jitterSum += *remote->jitter;
            ++jitterCount;
        }
    if (jitterCount > 0)
        jitter_ = jitterSum / jitterCount * 1000;
}

// Rates are summed over all candidate pairs and set to zero once read, so a pair that is no longer
// reported does not count again. Jitter and round-trip time keep their last value.
StatsCollector::ConnectionStats StatsCollector::GetConnectionStats()
{
    ConnectionStats stats;
    for (auto& [id, tracker] : receivedTrackers_) {
        stats.receivedBitRate += tracker.bitRate;
        tracker.bitRate = 0;
    }
    for (auto& [id, tracker] : sentTrackers_) {
        stats.sentBitRate += tracker.bitRate;
        tracker.bitRate = 0;
    }
    stats.jitter = jitter_;
    stats.roundTripTime = roundTripTime_;
    return stats;
}

double StatsCollector::GetAudioLevelForStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto it = audioLevels_.find(streamId + "|audio");
    return it == audioLevels_.end() ? 0.0 : it->second;
}

// With the freeze count gone, the next count above zero is taken as new and warns again.
void StatsCollector::ClearStatsForStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    freezeCounts_.erase(streamId + "|video");
    audioLevels_.erase(streamId + "|audio");
}

// The warnings stay, and so do the trackers, jitter and round-trip time, which this mutex does not
// guard.
void StatsCollector::Clear()
{
    std::lock_guard lock(mutex_);
    freezeCounts_.clear();
    receivedAudioBytes_.clear();
    audioLevels_.clear();
}

StatsCollector::Warnings StatsCollector::GetWarnings()
{
    std::lock_guard lock(mutex_);
    return warnings_;
}

} // namespace Halvoren
