// Video through a local Janus on a lossy network: a publisher and a subscriber peer connection of ours
// (the product's codec factories), 1080p at 30 frames per second over VP8 and H.264 for 30 seconds,
// while nftables drops 0 %, 2 % or 5 % of every UDP packet in the network namespace at random. It
// reports the frames the subscriber decoded as a share of those the publisher encoded, the time the
// picture stood frozen (gaps of more than 500 ms between delivered pictures) as a share of the run, the
// packets sent again on both legs and the key-frame requests. Targets: at 5 % loss at least 90 %
// decoded and under 3 % frozen; at 2 %, 97 % and under 1 %. Janus never offers loopback candidates, so
// the program runs itself inside a network namespace of its own (tests/support/netns-run.sh), and Janus
// runs in a second one behind a link that delays each packet by 10 ms each way: a round trip of 20 ms,
// as to a nearby server. Janus sizes the retransmission queue of a subscriber from the measured round
// trip and keeps none while it measures 0 ms, as it would within one namespace.
// BrowserLossyMedia puts a stock browser (headless chromium over janus.js, support/BrowserPeer.h) on one
// side, with Janus at its default media settings: the browser's 640x480 fake camera to our subscriber,
// and our publisher's 1080p VP8 to the browser, at 2 % and 5 % loss, with the same figures.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "RoomBenchmarkMain.h"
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
#include "support/PacketDrop.h"
#include "support/VideoPattern.h"
#include "support/WaitFor.h"

namespace {

using namespace Halvoren;
using json = nlohmann::json;
using Test::WaitFor;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBitrate = 2'500'000;
constexpr auto kRun = std::chrono::seconds(30);
constexpr int64_t kFrozenGapMs = 500;
constexpr auto kOneWayDelay = std::chrono::milliseconds(10);
constexpr auto kSettle = std::chrono::seconds(4);
// Janus answers a NACK for a packet at most once in 200 ms, and by default keeps what it sent for
// 200 ms: a packet whose first answer was lost on the way to the subscriber is gone when asked for
// again. Kept 500 ms, the second answer comes within the subscriber's 300 ms wait.
constexpr int kMinNackQueueMs = 500;

struct LossCase {
    const char* codec; // as the capabilities and Janus name it
    const char* janusCodec;
    int lossPercent;
};

const LossCase kCases[] = {
    {"VP8", "vp8", 0}, {"VP8", "vp8", 2}, {"VP8", "vp8", 5},
    {"H264", "h264", 0}, {"H264", "h264", 2}, {"H264", "h264", 5},
};

// 1080p pictures made once and sent in turn at 30 per second: making each anew would cost more than
// the encoder.
class LoopSource : public RTC::AdaptedVideoTrackSource {
public:
    LoopSource()
    {
        for (int n = 0; n < 30; ++n)
            pictures_.push_back(Test::NumberedPattern(kWidth, kHeight, n * 3));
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

// When each picture reached the subscriber's track.
struct Arrivals : RTC::VideoSinkInterface<RTC::VideoFrame> {
    void OnFrame(const RTC::VideoFrame&) override
    {
        std::lock_guard lock(mutex);
        atMs.push_back(RTC::TimeMillis());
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

std::string Describe(Peer& peer, bool offer)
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

bool ApplyRemote(Peer& peer, RTC::SdpType type, const std::string& sdp)
{
    auto applied = RTC::make_ref_counted<Test::DescriptionApplied>();
    peer.pc->SetRemoteDescription(applied.get(), RTC::CreateSessionDescription(type, sdp).release());
    return WaitFor([&] { return applied->successes > 0; });
}

struct Counts {
    uint32_t encoded = 0;
    uint64_t packetsSent = 0;
    uint64_t bytesSent = 0;
    uint32_t decoded = 0;
    uint64_t resent = 0;          // by the publisher, on Janus's NACKs
    uint64_t recovered = 0;       // by the subscriber, after its NACKs
    uint32_t keyFrameRequests = 0; // the subscriber's PLIs and FIRs
    uint32_t nacksToPublisher = 0;  // Janus's, for packets lost on the uplink
    uint32_t nacksBySubscriber = 0;
    int64_t lostForGood = 0;        // packets the subscriber's jitter buffer gave up on
};

Counts Read(RTC::PeerConnectionInterface& publisher, RTC::PeerConnectionInterface& subscriber)
{
    Counts counts;
    auto sent = RTC::make_ref_counted<Test::StatsWaiter>();
    publisher.GetStats(sent.get());
    auto received = RTC::make_ref_counted<Test::StatsWaiter>();
    subscriber.GetStats(received.get());
    WaitFor([&] { return sent->Get() && received->Get(); }, 10000);
    if (auto report = sent->Get())
        for (const auto* outbound : report->GetStatsOfType<RTC::RTCOutboundRtpStreamStats>())
            if (outbound->kind == "video") {
                counts.encoded = outbound->frames_encoded.value_or(0);
                counts.packetsSent = outbound->packets_sent.value_or(0);
                counts.bytesSent = outbound->bytes_sent.value_or(0);
                counts.resent = outbound->retransmitted_packets_sent.value_or(0);
                counts.nacksToPublisher = outbound->nack_count.value_or(0);
            }
    if (auto report = received->Get())
        for (const auto* inbound : report->GetStatsOfType<RTC::RTCInboundRtpStreamStats>())
            if (inbound->kind == "video") {
                counts.decoded = inbound->frames_decoded.value_or(0);
                counts.recovered = inbound->retransmitted_packets_received.value_or(0);
                counts.keyFrameRequests = inbound->pli_count.value_or(0) + inbound->fir_count.value_or(0);
                counts.nacksBySubscriber = inbound->nack_count.value_or(0);
                counts.lostForGood = inbound->packets_lost.value_or(0);
            }
    return counts;
}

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
    Test::DelayedLink link;
    std::unique_ptr<Test::JanusServer> janus;
    Test::JanusSignalling signalling;
    std::unique_ptr<RTC::Thread> signalingThread;
    RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface> factory;
    std::string error;
};

void LossyMedia(benchmark::State& state)
{
    const LossCase& c = kCases[state.range(0)];
    state.SetLabel(std::string(c.codec) + " at " + std::to_string(c.lossPercent) + " % loss");
    // HALVOREN_LOSS_TRACE=folder: Janus logs each NACK and resend (level 6), and its log is kept there.
    const char* trace = std::getenv("HALVOREN_LOSS_TRACE");
    JanusBehindALink setup(kMinNackQueueMs, trace ? 6 : 4);
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    auto& link = setup.link;
    auto& janus = setup.janus;
    auto& signalling = setup.signalling;
    auto& signalingThread = setup.signalingThread;
    auto& factory = setup.factory;
    Peer publisher, subscriber;
    for (Peer* peer : {&publisher, &subscriber})
        peer->pc = factory->CreatePeerConnectionOrError({}, RTC::PeerConnectionDependencies(peer)).MoveValue();
    auto source = RTC::make_ref_counted<LoopSource>();
    const int room = 5200 + int(state.range(0));
    for (auto _ : state) {
        const uint64_t publisherHandle = signalling.Attach();
        signalling.PluginMessage(publisherHandle, {{"request", "create"}, {"room", room}, {"videocodec", c.janusCodec},
                                                   {"bitrate", kBitrate * 2}, {"fir_freq", 0}, {"publishers", 2}});
        auto joined = signalling.PluginMessage(publisherHandle, {{"request", "join"}, {"ptype", "publisher"}, {"room", room}});
        const uint64_t feed = joined["plugindata"]["data"].value("id", uint64_t(0));
        RTC::RtpTransceiverInit init;
        init.direction = RTC::RtpTransceiverDirection::kSendOnly;
        RTC::RtpEncodingParameters encoding;
        encoding.min_bitrate_bps = kBitrate;
        encoding.max_bitrate_bps = kBitrate;
        init.send_encodings = {encoding};
        auto transceiver = publisher.pc->AddTransceiver(factory->CreateVideoTrack(source, "camera"), init);
        if (!transceiver.ok()) {
            state.SkipWithError("no video transceiver");
            return;
        }
        // The case's codec alone, as the outgoing streams choose theirs.
        std::vector<RTC::RtpCodecCapability> chosen;
        for (const auto& codec : factory->GetRtpSenderCapabilities(RTC::MediaType::VIDEO).codecs)
            if (codec.name == c.codec && (std::string(c.codec) != "H264" || codec.parameters.count("packetization-mode")))
                chosen.push_back(codec);
        transceiver.value()->SetCodecPreferences(chosen);
        const std::string offer = Describe(publisher, true);
        auto published = signalling.PluginMessage(publisherHandle, {{"request", "publish"}, {"video", true}},
                                                  json {{"type", "offer"}, {"sdp", offer}});
        if (!published.contains("jsep")
            || !ApplyRemote(publisher, RTC::SdpType::kAnswer, published["jsep"].value("sdp", ""))) {
            state.SkipWithError("Janus refused the publisher");
            return;
        }
        source->Start();
        WaitFor([&] { return publisher.Trickle(signalling, publisherHandle); });

        const uint64_t subscriberHandle = signalling.Attach();
        json attached;
        WaitFor([&] {
            attached = signalling.PluginMessage(subscriberHandle, {{"request", "join"}, {"ptype", "subscriber"}, {"room", room},
                                                                   {"streams", json::array({{{"feed", feed}}})}});
            return attached.contains("jsep");
        });
        if (!attached.contains("jsep") || !ApplyRemote(subscriber, RTC::SdpType::kOffer, attached["jsep"].value("sdp", ""))) {
            state.SkipWithError("no subscription");
            return;
        }
        const std::string answer = Describe(subscriber, false);
        signalling.PluginMessage(subscriberHandle, {{"request", "start"}, {"room", room}},
                                 json {{"type", "answer"}, {"sdp", answer}});
        WaitFor([&] { return subscriber.Trickle(signalling, subscriberHandle); });
        if (!WaitFor([&] { return subscriber.arrivals.Between(0, INT64_MAX).size() >= 30; })) {
            state.SkipWithError("no picture reached the subscriber");
            return;
        }
        // Janus keeps nothing to send a subscriber again until it has measured the round trip, from a
        // sender report of its own (it sends one a second) and the receiver report that answers it:
        // about three seconds after the first packet here. The run measures the settled connection.
        WaitFor([] { return false; }, int(std::chrono::milliseconds(kSettle).count()));

        const Counts start = Read(*publisher.pc, *subscriber.pc);
        const int64_t from = RTC::TimeMillis();
        {
            // Dropped as they arrive on either side: the clients' uplink and downlink alike.
            std::unique_ptr<Test::UdpLoss> nearLoss, farLoss;
            if (c.lossPercent > 0) {
                nearLoss = std::make_unique<Test::UdpLoss>(Test::UdpLoss::Random(c.lossPercent));
                farLoss = std::make_unique<Test::UdpLoss>(Test::UdpLoss::Random(c.lossPercent), link.FarNamespace());
            }
            WaitFor([] { return false; }, int(std::chrono::milliseconds(kRun).count()));
        }
        const int64_t to = RTC::TimeMillis();
        const Counts end = Read(*publisher.pc, *subscriber.pc);
        source->Stop();

        // Frozen: every gap between pictures longer than 500 ms, counted whole.
        auto arrivals = subscriber.arrivals.Between(from, to);
        arrivals.insert(arrivals.begin(), from);
        arrivals.push_back(to);
        int64_t frozenMs = 0, longestGapMs = 0;
        for (size_t i = 1; i < arrivals.size(); ++i) {
            const int64_t gap = arrivals[i] - arrivals[i - 1];
            longestGapMs = std::max(longestGapMs, gap);
            if (gap > kFrozenGapMs)
                frozenMs += gap;
        }
        const double encoded = double(end.encoded - start.encoded);
        auto& k = state.counters;
        k["frames_sent"] = encoded;
        k["packets_sent"] = double(end.packetsSent - start.packetsSent);
        k["sent_kbps"] = double(end.bytesSent - start.bytesSent) * 8 / double(to - from);
        k["decoded_percent"] = encoded > 0 ? double(end.decoded - start.decoded) * 100 / encoded : 0;
        k["frozen_percent"] = double(frozenMs) * 100 / double(to - from);
        k["longest_gap_ms"] = double(longestGapMs);
        k["resent_by_publisher"] = double(end.resent - start.resent);
        k["recovered_by_subscriber"] = double(end.recovered - start.recovered);
        k["key_frame_requests"] = double(end.keyFrameRequests - start.keyFrameRequests);
        k["nacks_to_publisher"] = double(end.nacksToPublisher - start.nacksToPublisher);
        k["nacks_by_subscriber"] = double(end.nacksBySubscriber - start.nacksBySubscriber);
        k["lost_for_good"] = double(end.lostForGood - start.lostForGood);
        k["cores"] = double(RTC::CpuInfo::DetectNumberOfCores());
    }
    for (Peer* peer : {&publisher, &subscriber})
        peer->pc->Close();
    signalingThread->Stop();
    janus->Stop();
    if (trace) {
        std::ofstream log(std::string(trace) + "/janus-" + std::to_string(state.range(0)) + ".log");
        log << janus->LogText();
    }
}
BENCHMARK(LossyMedia)->DenseRange(0, int(std::size(kCases)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);


struct BrowserCase {
    bool browserSends; // else our publisher sends and the browser receives
    int lossPercent;
};
const BrowserCase kBrowserCases[] = {{true, 2}, {true, 5}, {false, 2}, {false, 5}};

// Frozen time within [from, to]: gaps of more than 500 ms between the given times, counted whole.
int64_t FrozenMs(std::vector<int64_t> at, int64_t from, int64_t to)
{
    at.insert(at.begin(), from);
    at.push_back(to);
    int64_t frozen = 0;
    for (size_t i = 1; i < at.size(); ++i)
        if (at[i] - at[i - 1] > kFrozenGapMs)
            frozen += at[i] - at[i - 1];
    return frozen;
}

void BrowserLossyMedia(benchmark::State& state)
{
    const BrowserCase& c = kBrowserCases[state.range(0)];
    state.SetLabel(std::string(c.browserSends ? "browser to ours" : "ours to browser") + " at " + std::to_string(c.lossPercent)
                   + " % loss, Janus defaults");
    // Janus at its default media settings.
    JanusBehindALink setup(0, 4);
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    auto& link = setup.link;
    auto& janus = setup.janus;
    auto& signalling = setup.signalling;
    auto& signalingThread = setup.signalingThread;
    auto& factory = setup.factory;
    Peer ours;
    ours.pc = factory->CreatePeerConnectionOrError({}, RTC::PeerConnectionDependencies(&ours)).MoveValue();
    auto source = RTC::make_ref_counted<LoopSource>();
    const int room = 5300 + int(state.range(0));
    Test::BrowserPeer browser("browser");
    // A number of one of the page's records; 0 when the record has not come.
    auto number = [](const json& record, const char* key) {
        return record.is_object() && record.contains(key) && record[key].is_number() ? record[key].get<double>() : 0.0;
    };
    for (auto _ : state) {
        const uint64_t handle = signalling.Attach();
        signalling.PluginMessage(handle, {{"request", "create"}, {"room", room}, {"videocodec", "vp8"}, {"publishers", 4}});
        std::string oursDisplay;
        if (!c.browserSends) {
            auto joined = signalling.PluginMessage(handle, {{"request", "join"}, {"ptype", "publisher"}, {"room", room},
                                                            {"display", "ours"}});
            RTC::RtpTransceiverInit init;
            init.direction = RTC::RtpTransceiverDirection::kSendOnly;
            RTC::RtpEncodingParameters encoding;
            encoding.min_bitrate_bps = kBitrate;
            encoding.max_bitrate_bps = kBitrate;
            init.send_encodings = {encoding};
            auto transceiver = ours.pc->AddTransceiver(factory->CreateVideoTrack(source, "camera"), init);
            std::vector<RTC::RtpCodecCapability> chosen;
            for (const auto& codec : factory->GetRtpSenderCapabilities(RTC::MediaType::VIDEO).codecs)
                if (codec.name == "VP8")
                    chosen.push_back(codec);
            if (transceiver.ok())
                transceiver.value()->SetCodecPreferences(chosen);
            const std::string offer = Describe(ours, true);
            auto published = signalling.PluginMessage(handle, {{"request", "publish"}, {"video", true}},
                                                      json {{"type", "offer"}, {"sdp", offer}});
            if (!published.contains("jsep") || !ApplyRemote(ours, RTC::SdpType::kAnswer, published["jsep"].value("sdp", ""))) {
                state.SkipWithError("Janus refused our publisher");
                return;
            }
            source->Start();
            WaitFor([&] { return ours.Trickle(signalling, handle); });
        }
        if (!browser.Start(janus->Url(), room)) {
            state.SkipWithError("chromium did not start");
            return;
        }
        if (c.browserSends) {
            json joinedRecord;
            if (!WaitFor([&] { return !(joinedRecord = browser.First("joined", 0)).is_null(); }, 30000)) {
                state.SkipWithError("the browser did not join");
                return;
            }
            const uint64_t feed = joinedRecord.value("id", uint64_t(0));
            json attached;
            WaitFor([&] {
                attached = signalling.PluginMessage(handle, {{"request", "join"}, {"ptype", "subscriber"}, {"room", room},
                                                             {"streams", json::array({{{"feed", feed}}})}});
                return attached.contains("jsep");
            }, 30000);
            if (!attached.contains("jsep") || !ApplyRemote(ours, RTC::SdpType::kOffer, attached["jsep"].value("sdp", ""))) {
                state.SkipWithError("no subscription to the browser");
                return;
            }
            const std::string answer = Describe(ours, false);
            signalling.PluginMessage(handle, {{"request", "start"}, {"room", room}}, json {{"type", "answer"}, {"sdp", answer}});
            WaitFor([&] { return ours.Trickle(signalling, handle); });
        }
        const bool flowing = WaitFor([&] {
            return c.browserSends ? ours.arrivals.Between(0, INT64_MAX).size() >= 30
                                  : number(browser.First("in", Test::WallClockMs() - 1000, "ours"), "framesDecoded") > 30;
        }, 45000);
        if (!flowing) {
            state.SkipWithError(("no picture reached the receiver\n" + browser.Events()).c_str());
            return;
        }
        WaitFor([] { return false; }, int(std::chrono::milliseconds(kSettle).count()));
        auto encodedByOurs = [&] {
            auto waiter = RTC::make_ref_counted<Test::StatsWaiter>();
            ours.pc->GetStats(waiter.get());
            WaitFor([&] { return waiter->Get() != nullptr; }, 10000);
            uint32_t encoded = 0;
            if (auto report = waiter->Get())
                for (const auto* outbound : report->GetStatsOfType<RTC::RTCOutboundRtpStreamStats>())
                    encoded = std::max(encoded, outbound->frames_encoded.value_or(0));
            return encoded;
        };
        const int64_t fromWall = Test::WallClockMs();
        const int64_t from = RTC::TimeMillis();
        const uint32_t encodedAtStart = c.browserSends ? 0 : encodedByOurs();
        {
            std::unique_ptr<Test::UdpLoss> nearLoss = std::make_unique<Test::UdpLoss>(Test::UdpLoss::Random(c.lossPercent));
            std::unique_ptr<Test::UdpLoss> farLoss
                = std::make_unique<Test::UdpLoss>(Test::UdpLoss::Random(c.lossPercent), link.FarNamespace());
            WaitFor([] { return false; }, int(std::chrono::milliseconds(kRun).count()));
        }
        const int64_t toWall = Test::WallClockMs();
        const int64_t to = RTC::TimeMillis();
        const uint32_t encodedAtEnd = c.browserSends ? 0 : encodedByOurs();
        WaitFor([&] { return !browser.First("out", toWall).is_null(); }, 5000);
        double sent = 0, decoded = 0;
        int64_t frozenMs = 0;
        if (c.browserSends) {
            sent = number(browser.First("out", toWall), "framesEncoded") - number(browser.First("out", fromWall), "framesEncoded");
            const auto arrivals = ours.arrivals.Between(from, to);
            decoded = double(arrivals.size());
            frozenMs = FrozenMs(arrivals, from, to);
        } else {
            sent = double(encodedAtEnd - encodedAtStart);
            const json start = browser.First("in", fromWall, "ours"), end = browser.First("in", toWall, "ours");
            decoded = number(end, "framesDecoded") - number(start, "framesDecoded");
            // The page's gaps (each over 500 ms), within the run, and one still open at its end.
            for (const auto& gap : end.is_object() ? end.value("gaps", json::array()) : json::array())
                frozenMs += std::max<int64_t>(0, std::min(gap[1].get<int64_t>(), toWall) - std::max(gap[0].get<int64_t>(), fromWall));
            const int64_t last = std::max(int64_t(number(end, "lastFrameAt")), fromWall);
            if (toWall - last > kFrozenGapMs)
                frozenMs += toWall - last;
        }
        source->Stop();
        browser.Stop();
        auto& k = state.counters;
        k["frames_sent"] = sent;
        k["decoded_percent"] = sent > 0 ? decoded * 100 / sent : 0;
        k["frozen_percent"] = double(frozenMs) * 100 / double(to - from);
        k["cores"] = double(RTC::CpuInfo::DetectNumberOfCores());
    }
    ours.pc->Close();
    signalingThread->Stop();
    janus->Stop();
}
BENCHMARK(BrowserLossyMedia)->DenseRange(0, int(std::size(kBrowserCases)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return Halvoren::Bench::RunRoomBenchmarks(argc, argv);
}
