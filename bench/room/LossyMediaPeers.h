#pragma once

// The pieces of LossyMediaBenchmark: Janus in a namespace of its own behind a delayed link, a 1080p
// source, peer connections of ours that publish to and subscribe from a video room, and their figures.
// Thread: everything here runs on the benchmark's thread, but for the observers' and sinks' calls,
// which come on the peer connections' threads (Arrivals' mutex guards its times).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "codecs/AudioCodecFactories.h"
#include "codecs/VideoCodecFactories.h"
#include "rtc/base/CpuInfo.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoderFactory.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/pc/RTCStatsReport.h"
#include "support/BrowserPeer.h"
#include "support/DelayedLink.h"
#include "support/DescriptionObservers.h"
#include "support/JanusPeer.h"
#include "support/JanusServer.h"
#include "support/JanusSignalling.h"
#include "support/VideoPattern.h"
#include "support/WaitFor.h"

namespace Halvoren::Bench::Lossy {

using json = nlohmann::json;
using Test::WaitFor;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBitrate = 2'500'000;
constexpr auto kOneWayDelay = std::chrono::milliseconds(10);
// Janus keeps nothing to send a subscriber again until it has measured the round trip, from a sender
// report of its own (it sends one a second) and the receiver report that answers it: about three
// seconds after the first packet here. The runs measure the settled connections.
constexpr auto kSettle = std::chrono::seconds(4);

inline void Pause(std::chrono::milliseconds time)
{
    WaitFor([] { return false; }, int(time.count()));
}

// The cores the run had and the machine's load at its end (one minute's average): on a shared machine
// a starved encoder or decoder reads as loss.
inline void CountConditions(benchmark::UserCounters& k)
{
    k["cores"] = double(RTC::CpuInfo::DetectNumberOfCores());
    double load[1] = {0};
    k["load_average"] = getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Pictures (1080p unless told) made once and sent in turn at 30 per second: making each anew would
// cost more than the encoder.
class LoopSource : public RTC::AdaptedVideoTrackSource {
public:
    explicit LoopSource(int width = kWidth, int height = kHeight)
    {
        for (int n = 0; n < 30; ++n)
            pictures_.push_back(Test::NumberedPattern(width, height, n * 3));
    }
    ~LoopSource() override { Stop(); }
    void Start()
    {
        running_ = true;
        thread_ = std::thread([this] {
            auto next = std::chrono::steady_clock::now();
            for (size_t n = 0; running_; ++n) {
                OnFrame(RTC::VideoFrame::Builder()
                            .set_video_frame_buffer(pictures_[n % pictures_.size()])
                            .set_timestamp_us(RTC::TimeMicros())
                            .build());
                next += std::chrono::microseconds(1'000'000 / 30);
                std::this_thread::sleep_until(next);
            }
        });
    }
    void Stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::vector<RTC::scoped_refptr<RTC::I420Buffer>> pictures_;
    std::atomic<bool> running_ {false};
    std::thread thread_;
};

// When each picture reached a subscriber's track, on the wall clock of the browser's records.
struct Arrivals : RTC::VideoSinkInterface<RTC::VideoFrame> {
    void OnFrame(const RTC::VideoFrame&) override
    {
        std::lock_guard lock(mutex);
        atMs.push_back(Test::WallClockMs());
    }
    std::vector<int64_t> Between(int64_t from, int64_t to)
    {
        std::lock_guard lock(mutex);
        std::vector<int64_t> between;
        for (int64_t at : atMs)
            if (at >= from && at < to)
                between.push_back(at);
        return between;
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return atMs.size();
    }
    std::mutex mutex;
    std::vector<int64_t> atMs;
};

struct Peer : Test::JanusPeer {
    void OnTrack(RTC::scoped_refptr<RTC::RtpTransceiverInterface> transceiver) override
    {
        auto track = transceiver->receiver()->track();
        if (track->kind() == RTC::MediaStreamTrackInterface::kVideoKind)
            static_cast<RTC::VideoTrackInterface*>(track.get())->AddOrUpdateSink(&arrivals, RTC::VideoSinkWants());
    }
    RTC::scoped_refptr<RTC::PeerConnectionInterface> pc;
    Arrivals arrivals;
};

// Janus in a namespace of its own behind the delayed link, a signalling session with it, and our
// peer-connection factory; error says what did not come up. minNackQueueMs 0: Janus's default.
struct JanusBehindALink {
    JanusBehindALink(int minNackQueueMs, int debugLevel) : link(kOneWayDelay)
    {
        if (!link.Up()) {
            error = "no delayed link to Janus's namespace";
            return;
        }
        Test::JanusServer::Options options;
        options.netns = link.FarNamespace();
        options.bindAddress = Test::DelayedLink::kFarAddress;
        options.minNackQueueMs = minNackQueueMs;
        options.debugLevel = debugLevel;
        janus = std::make_unique<Test::JanusServer>(options);
        if (!janus->Start() || !signalling.Open(janus->Url()) || !signalling.CreateSession()) {
            error = "Janus did not start";
            return;
        }
        signalingThread = RTC::Thread::Create();
        signalingThread->Start();
        factory = RTC::CreatePeerConnectionFactory(nullptr, nullptr, signalingThread.get(), nullptr, CreateAudioEncoderFactory(),
                                                   CreateAudioDecoderFactory(), CreateVideoEncoderFactory(),
                                                   CreateVideoDecoderFactory(), nullptr, nullptr);
    }
    ~JanusBehindALink()
    {
        if (signalingThread)
            signalingThread->Stop();
        if (janus)
            janus->Stop();
    }
    void Connect(Peer& peer) { peer.pc = factory->CreatePeerConnectionOrError({}, RTC::PeerConnectionDependencies(&peer)).MoveValue(); }

    Test::DelayedLink link;
    std::unique_ptr<Test::JanusServer> janus;
    Test::JanusSignalling signalling;
    std::unique_ptr<RTC::Thread> signalingThread;
    RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface> factory;
    std::string error;
};

inline std::string Describe(Peer& peer, bool offer)
{
    auto created = RTC::make_ref_counted<Test::DescriptionCreated>();
    offer ? peer.pc->CreateOffer(created.get(), {}) : peer.pc->CreateAnswer(created.get(), {});
    std::unique_ptr<RTC::SessionDescriptionInterface> description;
    if (!WaitFor([&] { return (description = created->Take()) != nullptr; }))
        return {};
    std::string text;
    description->ToString(&text);
    auto applied = RTC::make_ref_counted<Test::DescriptionApplied>();
    peer.pc->SetLocalDescription(applied.get(), description.release());
    return WaitFor([&] { return applied->successes > 0; }) ? text : std::string();
}

inline bool ApplyRemote(Peer& peer, RTC::SdpType type, const std::string& sdp)
{
    auto applied = RTC::make_ref_counted<Test::DescriptionApplied>();
    peer.pc->SetRemoteDescription(applied.get(), RTC::CreateSessionDescription(type, sdp).release());
    return WaitFor([&] { return applied->successes > 0; });
}

// Joins the room as a publisher under this display name and publishes the source's video (at a fixed
// 2.5 Mbit/s unless told) in the codec named as the capabilities name it ("VP8", "H264"), and the
// audio source's sound when given. The feed ID, 0 when Janus refused it.
inline uint64_t Publish(JanusBehindALink& setup, Peer& peer, const RTC::scoped_refptr<LoopSource>& source, int room,
                        const std::string& codec, const std::string& display, int minBitrate = kBitrate,
                        int maxBitrate = kBitrate, const RTC::scoped_refptr<RTC::AudioSource>& audio = nullptr)
{
    auto& signalling = setup.signalling;
    const uint64_t handle = signalling.Attach();
    auto joined = signalling.PluginMessage(handle, {{"request", "join"}, {"ptype", "publisher"}, {"room", room}, {"display", display}});
    const uint64_t feed = joined["plugindata"]["data"].value("id", uint64_t(0));
    RTC::RtpTransceiverInit init;
    init.direction = RTC::RtpTransceiverDirection::kSendOnly;
    RTC::RtpEncodingParameters encoding;
    encoding.min_bitrate_bps = minBitrate;
    encoding.max_bitrate_bps = maxBitrate;
    init.send_encodings = {encoding};
    auto transceiver = peer.pc->AddTransceiver(setup.factory->CreateVideoTrack(source, "camera"), init);
    if (!transceiver.ok())
        return 0;
    // The one codec alone, as the outgoing streams choose theirs.
    std::vector<RTC::RtpCodecCapability> chosen;
    for (const auto& capability : setup.factory->GetRtpSenderCapabilities(RTC::MediaType::VIDEO).codecs)
        if (capability.name == codec && (codec != "H264" || capability.parameters.count("packetization-mode")))
            chosen.push_back(capability);
    transceiver.value()->SetCodecPreferences(chosen);
    if (audio) {
        RTC::RtpTransceiverInit sound;
        sound.direction = RTC::RtpTransceiverDirection::kSendOnly;
        if (!peer.pc->AddTransceiver(setup.factory->CreateAudioTrack("microphone", audio.get()), sound).ok())
            return 0;
    }
    const std::string offer = Describe(peer, true);
    auto published = signalling.PluginMessage(handle, {{"request", "publish"}, {"audio", bool(audio)}, {"video", true}},
                                              json {{"type", "offer"}, {"sdp", offer}});
    if (!published.contains("jsep") || !ApplyRemote(peer, RTC::SdpType::kAnswer, published["jsep"].value("sdp", "")))
        return 0;
    source->Start();
    WaitFor([&] { return peer.Trickle(signalling, handle); });
    return feed;
}

// Subscribes the peer to one feed of the room; false when Janus offered nothing.
inline bool Subscribe(JanusBehindALink& setup, Peer& peer, int room, uint64_t feed)
{
    auto& signalling = setup.signalling;
    const uint64_t handle = signalling.Attach();
    json attached;
    WaitFor([&] {
        attached = signalling.PluginMessage(handle, {{"request", "join"}, {"ptype", "subscriber"}, {"room", room},
                                                     {"streams", json::array({{{"feed", feed}}})}});
        return attached.contains("jsep");
    }, 30000);
    if (!attached.contains("jsep") || !ApplyRemote(peer, RTC::SdpType::kOffer, attached["jsep"].value("sdp", "")))
        return false;
    const std::string answer = Describe(peer, false);
    signalling.PluginMessage(handle, {{"request", "start"}, {"room", room}}, json {{"type", "answer"}, {"sdp", answer}});
    WaitFor([&] { return peer.Trickle(signalling, handle); });
    return true;
}

// A peer connection's video statistics, sending and receiving side.
struct VideoCounts {
    uint32_t encoded = 0;
    uint64_t packetsSent = 0;
    uint64_t bytesSent = 0;
    uint64_t resent = 0;           // on Janus's NACKs
    uint32_t nacksReceived = 0;    // Janus's, for packets lost on the uplink
    uint32_t decoded = 0;
    uint64_t recovered = 0;        // after our NACKs
    uint32_t keyFrameRequests = 0; // our PLIs and FIRs
    uint32_t nacksSent = 0;
    int64_t lostForGood = 0;       // packets the jitter buffer gave up on
    uint32_t width = 0;            // of the pictures sent last
    uint32_t height = 0;
};

inline VideoCounts Read(RTC::PeerConnectionInterface& pc)
{
    VideoCounts counts;
    auto waiter = RTC::make_ref_counted<Test::StatsWaiter>();
    pc.GetStats(waiter.get());
    WaitFor([&] { return waiter->Get() != nullptr; }, 10000);
    auto report = waiter->Get();
    if (!report)
        return counts;
    for (const auto* outbound : report->GetStatsOfType<RTC::RTCOutboundRtpStreamStats>())
        if (outbound->kind == "video") {
            counts.encoded = outbound->frames_encoded.value_or(0);
            counts.packetsSent = outbound->packets_sent.value_or(0);
            counts.bytesSent = outbound->bytes_sent.value_or(0);
            counts.resent = outbound->retransmitted_packets_sent.value_or(0);
            counts.nacksReceived = outbound->nack_count.value_or(0);
            counts.width = outbound->frame_width.value_or(0);
            counts.height = outbound->frame_height.value_or(0);
        }
    for (const auto* inbound : report->GetStatsOfType<RTC::RTCInboundRtpStreamStats>())
        if (inbound->kind == "video") {
            counts.decoded = inbound->frames_decoded.value_or(0);
            counts.recovered = inbound->retransmitted_packets_received.value_or(0);
            counts.keyFrameRequests = inbound->pli_count.value_or(0) + inbound->fir_count.value_or(0);
            counts.nacksSent = inbound->nack_count.value_or(0);
            counts.lostForGood = inbound->packets_lost.value_or(0);
        }
    return counts;
}

// Frozen time within [from, to]: gaps of more than 500 ms between the pictures' times (and the run's
// ends), counted whole; their number and the longest gap.
struct Gaps {
    int64_t frozenMs = 0;
    int64_t longestMs = 0;
    int count = 0;
};
inline Gaps GapsOf(std::vector<int64_t> at, int64_t from, int64_t to)
{
    at.insert(at.begin(), from);
    at.push_back(to);
    Gaps gaps;
    for (size_t i = 1; i < at.size(); ++i) {
        const int64_t gap = at[i] - at[i - 1];
        gaps.longestMs = std::max(gaps.longestMs, gap);
        if (gap > Test::kFrozenGapMs) {
            gaps.frozenMs += gap;
            ++gaps.count;
        }
    }
    return gaps;
}

// The rooms with browsers: their names, and the display names of all publishers there, ours first.
inline const char* const kBrowsers[] = {"browserA", "browserB"};
inline const char* const kPublishers[] = {"ours", "browserA", "browserB"};
using Browsers = std::vector<std::unique_ptr<Test::BrowserPeer>>;

// The display names of the publishers a browser's page subscribes to: ours and the other browser.
inline std::vector<std::string> SubscribedBy(const Test::BrowserPeer& browser)
{
    std::vector<std::string> displays;
    for (const char* name : kPublishers)
        if (name != browser.Name())
            displays.push_back(name);
    return displays;
}

// Waits until every subscription shows pictures: 30 at each of ours, more than 30 decoded by each of
// the browsers' in its latest records. When they do not, why: the browsers' events.
inline std::string WaitForPictures(const std::vector<Peer*>& ours, const Browsers& browsers)
{
    auto flowing = [&] {
        for (Peer* peer : ours)
            if (peer->arrivals.Count() < 30)
                return false;
        for (auto& browser : browsers)
            for (const std::string& display : SubscribedBy(*browser))
                if (Test::Number(browser->First("in", Test::WallClockMs() - 1000, display), "framesDecoded") <= 30)
                    return false;
        return true;
    };
    if (WaitFor(flowing, 45000))
        return {};
    std::string events = "not every subscription showed pictures\n";
    for (auto& browser : browsers)
        events += browser->Events();
    return events;
}

// The browsers write four records a second, a starved one late: waits for the first of each stream
// after the run's end, which closes it.
inline void WaitForRecordsAfter(const Browsers& browsers, int64_t to)
{
    auto closed = [&](const Test::BrowserPeer& browser) {
        if (browser.First("out", to).is_null())
            return false;
        for (const std::string& display : SubscribedBy(browser))
            if (browser.First("in", to, display).is_null())
                return false;
        return true;
    };
    WaitFor([&] { return std::all_of(browsers.begin(), browsers.end(), [&](auto& b) { return closed(*b); }); }, 15000);
}

// One receiver's figures on one sender's stream over the run, or a pair's summed over its streams.
struct Figures {
    double streams = 0;
    double sent = 0;
    double decoded = 0;
    double frozenMs = 0;
    double freezes = 0;
    double nacks = 0;
    double recovered = 0;
    double keyFrameRequests = 0;
    double lost = 0;
    void Add(const Figures& other)
    {
        streams += other.streams;
        sent += other.sent;
        decoded += other.decoded;
        frozenMs += other.frozenMs;
        freezes += other.freezes;
        nacks += other.nacks;
        recovered += other.recovered;
        keyFrameRequests += other.keyFrameRequests;
        lost += other.lost;
    }
};

// Why a browser's records of one stream over [from, to] cannot be read as its figures: none at an
// end, or counts that went back (its statistics restarted, as a renegotiated subscription's would).
// Empty when they can.
inline std::string UnreadableRecords(const Test::BrowserPeer& browser, const std::string& display, int64_t from, int64_t to)
{
    if (browser.First("in", from, display).is_null() || browser.First("in", to, display).is_null())
        return browser.Name() + " wrote no record of " + display + "'s stream at an end of the run";
    json previous;
    for (const auto& record : browser.Records()) {
        if (record.value("kind", "") != "in" || record.value("display", "") != display || record.value("t", int64_t(0)) < from)
            continue;
        for (const char* key : {"framesDecoded", "packetsReceived"})
            if (previous.is_object() && Test::Number(record, key) < Test::Number(previous, key))
                return browser.Name() + "'s " + key + " of " + display + "'s stream went back from "
                    + std::to_string(Test::Number(previous, key)) + " to " + std::to_string(Test::Number(record, key)) + " at "
                    + std::to_string(record.value("t", int64_t(0)) - from) + " ms into the run:\n  " + previous.dump() + "\n  "
                    + record.dump();
        previous = record;
        if (record.value("t", int64_t(0)) >= to)
            break;
    }
    return {};
}

// A browser's figures on the stream of the publisher with this display name, from its records at the
// run's ends.
inline Figures BrowserReceived(const Test::BrowserPeer& browser, const std::string& display, double sent, int64_t from, int64_t to)
{
    const json start = browser.First("in", from, display), end = browser.First("in", to, display);
    auto delta = [&](const char* key) { return double(Test::Number(end, key) - Test::Number(start, key)); };
    const json gaps = end.is_object() ? end.value("gaps", json::array()) : json::array();
    Figures f;
    f.streams = 1;
    f.sent = sent;
    f.decoded = delta("framesDecoded");
    f.frozenMs = double(Test::FrozenWithin(gaps, Test::Number(end, "lastFrameAt"), from, to));
    f.freezes = double(Test::FreezesWithin(gaps, Test::Number(end, "lastFrameAt"), from, to));
    f.nacks = delta("nackCount");
    f.recovered = delta("retransmittedPacketsReceived");
    f.keyFrameRequests = delta("pliCount") + delta("firCount");
    f.lost = delta("packetsLost");
    return f;
}

// Our subscriber's figures from its statistics and its pictures' times.
inline Figures OursReceived(Peer& subscriber, const VideoCounts& start, const VideoCounts& end, double sent, int64_t from, int64_t to)
{
    const Gaps gaps = GapsOf(subscriber.arrivals.Between(from, to), from, to);
    Figures f;
    f.streams = 1;
    f.sent = sent;
    f.decoded = double(end.decoded - start.decoded);
    f.frozenMs = double(gaps.frozenMs);
    f.freezes = double(gaps.count);
    f.nacks = double(end.nacksSent - start.nacksSent);
    f.recovered = double(end.recovered - start.recovered);
    f.keyFrameRequests = double(end.keyFrameRequests - start.keyFrameRequests);
    f.lost = double(end.lostForGood - start.lostForGood);
    return f;
}

} // namespace Halvoren::Bench::Lossy
