// The statistics collector on reports built by hand, and the active speaker it answers.
#include <gtest/gtest.h>

#include <thread>

#include "room/RTCHandler.h"
#include "room/StatsCollector.h"
#include "room/VideoRoom.h"
#include "rtc/base/RefCountedObject.h"

namespace Halvoren::Test {
namespace {

using Report = RTC::scoped_refptr<RTC::RTCStatsReport>;

// Builds one report with an inbound stream entry per callback, in the order given. The entry gets
// its id and a zero timestamp here; each callback sets just the fields its test cares about, so a
// test can leave out the rest.
Report InboundReport(const std::vector<std::function<void(RTC::RTCInboundRtpStreamStats&)>>& entries)
{
    auto report = RTC::RTCStatsReport::Create(0);
    int n = 0;
    for (const auto& fill : entries) {
        // A report keys its entries by id, so the counter gives each one its own: two callbacks
        // yield "in0" and "in1".
        auto entry = std::make_unique<RTC::RTCInboundRtpStreamStats>("in" + std::to_string(n++), 0);
        // Filled before the move below, after which the pointer is empty and the report owns the
        // entry.
        fill(*entry);
        report->AddStats(std::move(entry));
    }
    return report;
}

// Feeds each row's values as successive reports to one collector and compares the warnings counted
// at the end. What counts is the change between reports, so a row needs several of them.
TEST(StatsCollectorTest, WarningsFollowTheCountersSeen)
{
    struct Case {
        const char* name;
        uint16_t mask;
        std::vector<uint32_t> values;
        int freezes;
        int stalls;
    };
    // In the first row the freeze count rises twice (0 to 2, 2 to 3) and gives 2 warnings, so a
    // jump of two counts once. In the second, the first 4 and the return to 4 may not both count.
    // The first audio row has three repeated readings but two runs of an unchanged value, 100 and
    // 200, and expects 2: a stall counts once per run. Zeros that repeat are no stall, as nothing
    // has arrived yet.
    const Case cases[] = {
        {"freeze 0 0 2 2 3", StatsCollector::VideoFreezes, {0, 0, 2, 2, 3}, 2, 0},
        {"freeze going down", StatsCollector::VideoFreezes, {4, 1, 4}, 1, 0},
        {"audio bytes 100 100 100 200 200", StatsCollector::StalledAudio, {100, 100, 100, 200, 200}, 0, 2},
        {"audio bytes never zero-stalled", StatsCollector::StalledAudio, {0, 0, 0}, 0, 0},
        {"bits not asked for", StatsCollector::AudioLevels, {0, 5, 9}, 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh collector per row, or the last counter of one row would be compared with the
        // first of the next.
        StatsCollector collector;
        for (uint32_t value : c.values) {
            collector.ParseStats(InboundReport({[&](RTC::RTCInboundRtpStreamStats& e) {
                                     e.ssrc = 1;
                                     e.kind = c.mask == StatsCollector::VideoFreezes ? "video" : "audio";
                                     e.track_identifier = "s|video";
                                     // Both counters carry the same value, so the mask and the
                                     // kind decide which warning may come of it: the freeze row 0
                                     // 0 2 2 3 repeats its byte count as well, yet must report no
                                     // stalled audio.
                                     e.freeze_count = value;
                                     e.bytes_received = value;
                                 }}),
                                 c.mask);
        }
        const auto warnings = collector.GetWarnings();
        EXPECT_EQ(warnings.freezes, c.freezes) << c.name;
        EXPECT_EQ(warnings.stalledAudio, c.stalls) << c.name;
    }
}

// Parses three transport reports over time: a first one to measure from, one with higher counters,
// and one whose counters have fallen back.
TEST(StatsCollectorTest, BitRatesComeFromTransportsAndNeverWrapAround)
{
    StatsCollector collector;
    const auto transportReport = [](uint64_t received, uint64_t sent) {
        // Each report has the timestamp 0, so the time between two of them can only come from the
        // clock, which is why the test really sleeps.
        auto report = RTC::RTCStatsReport::Create(0);
        auto transport = std::make_unique<RTC::RTCTransportStats>("t", 0);
        // Names the candidate pair entry added below, whose id has to match.
        transport->selected_candidate_pair_id = "pair";
        transport->bytes_received = received;
        transport->bytes_sent = sent;
        report->AddStats(std::move(transport));
        auto pair = std::make_unique<RTC::RTCIceCandidatePairStats>("pair", 0);
        pair->current_round_trip_time = 0.02;
        report->AddStats(std::move(pair));
        return report;
    };
    collector.ParseStats(transportReport(1000, 5000), StatsCollector::ConnectionValues);
    // The next wall-clock second gives a rate.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    collector.ParseStats(transportReport(2000, 7000), StatsCollector::ConnectionValues);
    auto stats = collector.GetConnectionStats();
    EXPECT_GT(stats.receivedBitRate, 0);
    // 1000 more bytes are 8000 bits, and at least a second has passed, so 8000 bits per second is
    // the ceiling. The sent side grew by 2000 bytes in the same time and must therefore come out
    // higher.
    EXPECT_LE(stats.receivedBitRate, 8000);
    EXPECT_GT(stats.sentBitRate, stats.receivedBitRate);
    // The report gives the round trip in seconds, 0.02, and the collector answers in milliseconds.
    EXPECT_DOUBLE_EQ(stats.roundTripTime, 20);
    // Read once: the rates are handed out and cleared.
    EXPECT_EQ(collector.GetConnectionStats().receivedBitRate, 0);

    // A transport whose counters start again (a rebuilt connection) reports no absurd rate.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The counters drop from 2000 and 7000 to 10. Subtracted as unsigned numbers that would wrap
    // to an enormous value; the rate has to be 0 instead.
    collector.ParseStats(transportReport(10, 10), StatsCollector::ConnectionValues);
    stats = collector.GetConnectionStats();
    EXPECT_EQ(stats.receivedBitRate, 0);
    EXPECT_EQ(stats.sentBitRate, 0);
}

// Registers three incoming streams with a handler, feeds their audio levels through its collector
// and asks for the speaker. One handler serves all rows, so each row's levels must replace those
// of the row before.
TEST(StatsCollectorTest, ActiveSpeakerIsTheLoudestNotExcludedStream)
{
    RTCHandler handler(VideoRoom::Instance()->Streams());
    for (const char* id : {"a|1", "b|2", "c|3"}) {
        auto record = std::make_shared<RTCHandler::PeerConnectionResources>();
        record->streamId = id;
        record->incoming = 1;
        handler.SetPeerConnection(record);
    }
    // The track identifiers are the stream ids with "|audio" added; the levels are later asked for
    // by stream id alone.
    const auto levels = [&](double a, double b, double c) {
        handler.Stats().ParseStats(InboundReport({
                                       [a](auto& e) { e.kind = "audio", e.track_identifier = "a|1|audio", e.audio_level = a; },
                                       [b](auto& e) { e.kind = "audio", e.track_identifier = "b|2|audio", e.audio_level = b; },
                                       [c](auto& e) { e.kind = "audio", e.track_identifier = "c|3|audio", e.audio_level = c; },
                                   }),
                                   StatsCollector::AudioLevels);
    };
    struct Case {
        double a, b, c;
        std::vector<std::string> excluded;
        bool found;
        std::string speaker;
    };
    // The first row's loudest level, 0.0001, is still too quiet to count as speech. With "b|2"
    // excluded, "a|1" wins at 0.3 over 0.2; with all three excluded there is no speaker.
    const Case cases[] = {
        {0.0001, 0.00005, 0, {}, false, ""},
        {0.3, 0.5, 0.2, {}, true, "b|2"},
        {0.5, 0.5, 0.2, {}, true, "b|2"},  // a tie goes to the later stream
        {0.3, 0.5, 0.2, {"b|2"}, true, "a|1"},
        {0.3, 0.5, 0.2, {"a|1", "b|2", "c|3"}, false, ""},
    };
    for (const auto& c : cases) {
        levels(c.a, c.b, c.c);
        // A preset value shows that the handler writes the result even when it finds nobody: the
        // rows without a speaker expect an empty string, not this one.
        std::string speaker = "untouched";
        EXPECT_EQ(handler.GetActiveSpeaker(speaker, c.excluded), c.found) << c.a << " " << c.b;
        EXPECT_EQ(speaker, c.speaker);
    }
    EXPECT_DOUBLE_EQ(handler.Stats().GetAudioLevelForStream("nothing"), 0.0);
    // The last row left this stream at 0.5, so the zero that follows comes from the clearing.
    handler.Stats().ClearStatsForStream("b|2");
    EXPECT_DOUBLE_EQ(handler.Stats().GetAudioLevelForStream("b|2"), 0.0);
    handler.Terminate();
}

// The statistics thread waits on the report it asked for: the wait ends when the report is parsed,
// when the thread is stopped, or, for a report that never comes, at the timeout.
TEST(StatsCollectorTest, WaitForReportEndsOnDeliveryCancelOrTimeout)
{
    enum class Then { Nothing, DeliverFirst, DeliverLater, CancelLater };
    struct Case {
        const char* name;
        Then then;
        std::chrono::milliseconds timeout;
        bool delivered;
    };
    // A wait that missed its wake-up would sit out the long timeouts; the test's own time limit shows it.
    const Case cases[] = {
        {"never comes", Then::Nothing, std::chrono::milliseconds(20), false},
        {"came before the wait", Then::DeliverFirst, std::chrono::hours(1), true},
        {"comes during the wait", Then::DeliverLater, std::chrono::hours(1), true},
        {"stopped during the wait", Then::CancelLater, std::chrono::hours(1), false},
    };
    for (const auto& c : cases) {
        StatsCollector collector;
        // The observer is given the collector's address. The collector is declared first and so
        // outlives this reference to the observer.
        auto observer = RTC::make_ref_counted<StatsObserver>(StatsCollector::kIncomingFullMask, &collector);
        const auto report = InboundReport({[](RTC::RTCInboundRtpStreamStats& e) {
            e.kind = "audio";
            e.track_identifier = "s|audio";
            e.audio_level = 0.5;
        }});
        if (c.then == Then::DeliverFirst)
            observer->OnStatsDelivered(report);
        // The other thread may act before or after the wait below begins. The result must be the
        // same either way, so an early delivery or cancel has to be remembered, not just
        // signalled.
        std::thread other([&] {
            if (c.then == Then::DeliverLater)
                observer->OnStatsDelivered(report);
            else if (c.then == Then::CancelLater)
                observer->Cancel();
        });
        EXPECT_EQ(observer->WaitForDelivery(c.timeout), c.delivered) << c.name;
        // Joined before the checks and before the row's locals go away, which the thread uses by
        // reference.
        other.join();
        EXPECT_EQ(observer->Delivered(), c.then == Then::DeliverFirst || c.then == Then::DeliverLater) << c.name;
        // The level can only come from the report, so it shows that delivering also parsed it into
        // the collector, and that a cancelled or timed-out wait left nothing there.
        EXPECT_EQ(collector.GetAudioLevelForStream("s") > 0, c.delivered) << c.name;
    }
}

} // namespace
} // namespace Halvoren::Test
