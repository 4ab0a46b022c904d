#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "rtc/pc/RTCStatsReport.h"

namespace Halvoren {

// Turns the peer connections' statistics reports into per-track audio levels, quality warnings and a
// connection summary. Threads: ParseStats on the signalling thread, GetConnectionStats on the statistics
// thread, the rest on any. mutex guards the freeze counts, the stall map and the audio levels; the
// trackers, jitter and round-trip time are written by ParseStats and read by GetConnectionStats only
// after the observer's wait (its mutex) says the report was parsed.
class StatsCollector {
public:
    enum RequestBits : uint16_t {
        AudioLevels = 1,
        VideoFreezes = 2,
        AudioVideoDrift = 4,
        StalledAudio = 8,
        ConnectionValues = 16,
    };
    static constexpr uint16_t kOutgoingMask = ConnectionValues;
    static constexpr uint16_t kIncomingMask = AudioLevels | StalledAudio | ConnectionValues;
    static constexpr uint16_t kIncomingFullMask = 31;

    struct ReceivedAudioBytes {
        uint64_t bytes = 0;
        bool stalled = false;
    };
    struct Tracker {
        int64_t time = 0;
        uint64_t bytes = 0;
        double bitRate = 0.0;
    };
    struct ConnectionStats {
        double sentBitRate = 0.0;
        double receivedBitRate = 0.0;
        double jitter = 0.0;
        double roundTripTime = 0.0;
    };
    // What the warnings would record in the diagnostics; counted so that they can be seen.
    struct Warnings {
        int freezes = 0;
        int drift = 0;
        int stalledAudio = 0;
    };

    void ParseStats(const RTC::scoped_refptr<const RTC::RTCStatsReport>& report, uint16_t mask);
    ConnectionStats GetConnectionStats();
    double GetAudioLevelForStream(const std::string& streamId);
    void ClearStatsForStream(const std::string& streamId);
    void Clear();
    Warnings GetWarnings();

private:
    void ParseTransports(const RTC::RTCStatsReport& report);

    std::map<std::string, uint32_t> freezeCounts_;
    std::map<std::string, ReceivedAudioBytes> receivedAudioBytes_;
    std::map<std::string, double> audioLevels_;
    std::map<std::string, Tracker> receivedTrackers_;
    std::map<std::string, Tracker> sentTrackers_;
    double roundTripTime_ = 0.0;
    double jitter_ = 0.0;
    Warnings warnings_;
    std::mutex mutex_;
};

// One statistics request: parses the report into the collector, then says it was delivered and wakes
// whoever waits for it. Threads: OnStatsDelivered on the signalling thread, WaitForDelivery on the
// statistics thread, Cancel on the thread that stops it; mutex_ guards delivered_ and cancelled_.
class StatsObserver : public RTC::RTCStatsCollectorCallback {
public:
    StatsObserver(uint16_t mask, StatsCollector* collector) : mask_(mask), collector_(collector) {}
    void OnStatsDelivered(const RTC::scoped_refptr<const RTC::RTCStatsReport>& report) override;
    bool Delivered() const;
    // True once the report was parsed; false when the timeout passed or Cancel came first.
    bool WaitForDelivery(std::chrono::milliseconds timeout);
    void Cancel();

private:
    const uint16_t mask_;
    StatsCollector* const collector_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool delivered_ = false;
    bool cancelled_ = false;
};

} // namespace Halvoren
