// Video through a local Janus at its default media settings on a lossy network, while nftables drops
// 0 %, 2 % or 5 % of every UDP packet in both network namespaces at random for 30 seconds. Each case
// reports the frames a receiver decoded as a share of those its sender encoded and the time the picture
// stood frozen (gaps of more than 500 ms between pictures) as a share of the run.
// - LossyMediaWithBrowsers: one room holds our publisher (1080p VP8 at 2.5 Mbit/s, the product's codec
//   factories), a subscriber of ours for every publisher and two stock browsers (headless chromium over
//   janus.js, support/BrowserPeer.h, 640x480 fake camera), each subscribed to the others: our client to
//   our client, browser to ours, ours to browser and browser to browser, side by side under the same
//   loss and load (figures of two streams are summed, per-stream counts averaged).
// - LossyMedia: our publisher and subscriber alone, VP8 and H.264, with the packets sent again on both
//   legs and the key-frame requests; its nack_queue_500ms variant raises Janus's min_nack_queue.
// Janus never offers loopback candidates, so the program runs itself inside a network namespace of its
// own (tests/support/netns-run.sh), and Janus runs in a second one behind a link that delays each packet
// by 10 ms each way: a round trip of 20 ms, as to a nearby server. Janus sizes the retransmission queue
// of a subscriber from the measured round trip and keeps none while it measures 0 ms, as it would
// within one namespace.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include <benchmark/benchmark.h>

#include "LossyMediaPeers.h"
#include "RoomBenchmarkMain.h"
#include "support/PacketDrop.h"

namespace {

using namespace Halvoren;
using namespace Halvoren::Bench::Lossy;
using Test::BrowserPeer;

constexpr auto kRun = std::chrono::seconds(30);

// Drops the share of UDP packets as they arrive on either side while it lives: the clients' uplinks
// and downlinks alike.
struct LossOnBothSides {
    LossOnBothSides(int percent, const std::string& farNamespace)
    {
        if (percent <= 0)
            return;
        nearLoss = std::make_unique<Test::UdpLoss>(Test::UdpLoss::Random(percent));
        farLoss = std::make_unique<Test::UdpLoss>(Test::UdpLoss::Random(percent), farNamespace);
    }
    std::unique_ptr<Test::UdpLoss> nearLoss, farLoss;
};

// HALVOREN_LOSS_TRACE=folder: Janus logs each NACK and resend (level 6), and its log is kept there.
const char* TraceFolder()
{
    return std::getenv("HALVOREN_LOSS_TRACE");
}

struct LossCase {
    const char* codec; // as the capabilities name it
    const char* janusCodec;
    int lossPercent;
};

const LossCase kCases[] = {
    {"VP8", "vp8", 0}, {"VP8", "vp8", 2}, {"VP8", "vp8", 5},
    {"H264", "h264", 0}, {"H264", "h264", 2}, {"H264", "h264", 5},
};

void LossyMedia(benchmark::State& state, int minNackQueueMs)
{
    const LossCase& c = kCases[state.range(0)];
    state.SetLabel(std::string(c.codec) + " at " + std::to_string(c.lossPercent) + " % loss"
                   + (minNackQueueMs ? ", min_nack_queue " + std::to_string(minNackQueueMs) + " ms" : ", Janus defaults"));
    const char* trace = TraceFolder();
    JanusBehindALink setup(minNackQueueMs, trace ? 6 : 4);
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    Peer publisher, subscriber;
    setup.Connect(publisher);
    setup.Connect(subscriber);
    auto source = RTC::make_ref_counted<LoopSource>();
    const int room = 5200 + int(state.range(0));
    for (auto _ : state) {
        setup.signalling.PluginMessage(setup.signalling.Attach(),
                                       {{"request", "create"}, {"room", room}, {"videocodec", c.janusCodec},
                                        {"bitrate", kBitrate * 2}, {"fir_freq", 0}, {"publishers", 2}});
        const uint64_t feed = Publish(setup, publisher, source, room, c.codec, "ours");
        if (!feed) {
            state.SkipWithError("Janus refused the publisher");
            break;
        }
        if (!Subscribe(setup, subscriber, room, feed)) {
            state.SkipWithError("no subscription");
            break;
        }
        if (!WaitFor([&] { return subscriber.arrivals.Count() >= 30; })) {
            state.SkipWithError("no picture reached the subscriber");
            break;
        }
        Pause(kSettle);

        const VideoCounts sentAtStart = Read(*publisher.pc), receivedAtStart = Read(*subscriber.pc);
        const int64_t from = Test::WallClockMs();
        {
            LossOnBothSides loss(c.lossPercent, setup.link.FarNamespace());
            Pause(kRun);
        }
        const int64_t to = Test::WallClockMs();
        const VideoCounts sent = Read(*publisher.pc), received = Read(*subscriber.pc);
        source->Stop();

        const Gaps gaps = GapsOf(subscriber.arrivals.Between(from, to), from, to);
        const double encoded = double(sent.encoded - sentAtStart.encoded);
        auto& k = state.counters;
        k["frames_sent"] = encoded;
        k["packets_sent"] = double(sent.packetsSent - sentAtStart.packetsSent);
        k["sent_kbps"] = double(sent.bytesSent - sentAtStart.bytesSent) * 8 / double(to - from);
        k["decoded_percent"] = encoded > 0 ? double(received.decoded - receivedAtStart.decoded) * 100 / encoded : 0;
        k["frozen_percent"] = double(gaps.frozenMs) * 100 / double(to - from);
        k["longest_gap_ms"] = double(gaps.longestMs);
        k["resent_by_publisher"] = double(sent.resent - sentAtStart.resent);
        k["recovered_by_subscriber"] = double(received.recovered - receivedAtStart.recovered);
        k["key_frame_requests"] = double(received.keyFrameRequests - receivedAtStart.keyFrameRequests);
        k["nacks_to_publisher"] = double(sent.nacksReceived - sentAtStart.nacksReceived);
        k["nacks_by_subscriber"] = double(received.nacksSent - receivedAtStart.nacksSent);
        k["lost_for_good"] = double(received.lostForGood - receivedAtStart.lostForGood);
        CountConditions(k);
    }
    source->Stop();
    publisher.pc->Close();
    subscriber.pc->Close();
    if (trace)
        std::ofstream(std::string(trace) + "/janus-" + std::to_string(state.range(0)) + ".log") << setup.janus->LogText();
}
BENCHMARK_CAPTURE(LossyMedia, janus_defaults, 0)->DenseRange(0, int(std::size(kCases)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);
// For comparison, Janus keeping what it sent for 500 ms instead of 200, so that its second answer to a
// NACK still finds the packet: the 5 % cases only.
BENCHMARK_CAPTURE(LossyMedia, nack_queue_500ms, 500)->Arg(2)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);



constexpr int kBrowserLoss[] = {0, 2, 5};

void LossyMediaWithBrowsers(benchmark::State& state)
{
    const int lossPercent = kBrowserLoss[state.range(0)];
    state.SetLabel(std::to_string(lossPercent) + " % loss, Janus defaults");
    const char* trace = TraceFolder();
    JanusBehindALink setup(0, trace ? 6 : 4);
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    Peer publisher, fromOurs;
    std::map<std::string, Peer> fromBrowser; // by the browser's name
    setup.Connect(publisher);
    setup.Connect(fromOurs);
    for (const char* name : kBrowsers)
        setup.Connect(fromBrowser[name]);
    Browsers browsers;
    for (const char* name : kBrowsers)
        browsers.push_back(std::make_unique<BrowserPeer>(name));
    auto source = RTC::make_ref_counted<LoopSource>();
    const int room = 5300 + int(state.range(0));
    for (auto _ : state) {
        setup.signalling.PluginMessage(setup.signalling.Attach(),
                                       {{"request", "create"}, {"room", room}, {"videocodec", "vp8"}, {"publishers", 6}});
        const uint64_t ourFeed = Publish(setup, publisher, source, room, "VP8", "ours");
        if (!ourFeed || !Subscribe(setup, fromOurs, room, ourFeed)) {
            state.SkipWithError("Janus refused our publisher or its subscriber");
            break;
        }
        std::string events;
        bool subscribed = true;
        for (auto& browser : browsers) {
            if (!browser->Start(setup.janus->Url(), room)) {
                events += "chromium did not start\n";
                subscribed = false;
                break;
            }
            json joined;
            WaitFor([&] { return !(joined = browser->First("joined", 0)).is_null(); }, 30000);
            subscribed = subscribed && !joined.is_null()
                && Subscribe(setup, fromBrowser[browser->Name()], room, joined.value("id", uint64_t(0)));
            events += browser->Events();
        }
        if (!subscribed) {
            state.SkipWithError(("a browser did not start or join, or no subscription to it\n" + events).c_str());
            break;
        }
        // Every stream shows pictures: our three subscriptions and the browsers' two each.
        std::vector<Peer*> ours {&fromOurs};
        for (auto& [name, peer] : fromBrowser)
            ours.push_back(&peer);
        if (const std::string why = WaitForPictures(ours, browsers); !why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        Pause(kSettle);

        std::map<std::string, VideoCounts> atStart;
        atStart["publisher"] = Read(*publisher.pc);
        atStart["ours"] = Read(*fromOurs.pc);
        for (auto& [name, peer] : fromBrowser)
            atStart[name] = Read(*peer.pc);
        const int64_t from = Test::WallClockMs();
        {
            LossOnBothSides loss(lossPercent, setup.link.FarNamespace());
            Pause(kRun);
        }
        const int64_t to = Test::WallClockMs();
        const VideoCounts sentByOurs = Read(*publisher.pc);
        const VideoCounts ourOwn = Read(*fromOurs.pc);
        std::map<std::string, VideoCounts> atEnd;
        for (auto& [name, peer] : fromBrowser)
            atEnd[name] = Read(*peer.pc);
        WaitForRecordsAfter(browsers, to);
        source->Stop();

        const double ourFrames = double(sentByOurs.encoded - atStart["publisher"].encoded);
        std::map<std::string, Figures> pairs;
        // A stream whose records cannot be read is left out of its pair's figures, and said why.
        double unreadable = 0;
        auto addBrowserReceived = [&](const std::string& pair, const BrowserPeer& receiver, const std::string& display, double frames) {
            const std::string why = UnreadableRecords(receiver, display, from, to);
            if (why.empty()) {
                pairs[pair].Add(BrowserReceived(receiver, display, frames, from, to));
                return;
            }
            ++unreadable;
            std::fprintf(stderr, "%s left out: %s\n%s", pair.c_str(), why.c_str(), receiver.Events().c_str());
        };
        pairs["ours_to_ours"].Add(OursReceived(fromOurs, atStart["ours"], ourOwn, ourFrames, from, to));
        double browserFrames = 0;
        for (auto& sender : browsers) {
            const double frames = double(Test::Number(sender->First("out", to), "framesEncoded")
                                         - Test::Number(sender->First("out", from), "framesEncoded"));
            browserFrames += frames / double(std::size(kBrowsers));
            Peer& ours = fromBrowser[sender->Name()];
            pairs["browser_to_ours"].Add(OursReceived(ours, atStart[sender->Name()], atEnd[sender->Name()], frames, from, to));
            for (auto& receiver : browsers)
                if (receiver != sender)
                    addBrowserReceived("browser_to_browser", *receiver, sender->Name(), frames);
            addBrowserReceived("ours_to_browser", *sender, "ours", ourFrames);
        }
        // Grouped by figure, so that the four pairs stand side by side in the output.
        auto& k = state.counters;
        for (const auto& [pair, f] : pairs) {
            k["decoded_percent/" + pair] = f.sent > 0 ? f.decoded * 100 / f.sent : 0;
            k["frozen_percent/" + pair] = f.frozenMs * 100 / (f.streams * double(to - from));
            k["nacks/" + pair] = f.nacks / f.streams;
            k["recovered/" + pair] = f.recovered / f.streams;
            k["key_frame_requests/" + pair] = f.keyFrameRequests / f.streams;
            k["lost_for_good/" + pair] = f.lost / f.streams;
        }
        k["streams_left_out"] = unreadable;
        k["frames_sent/ours"] = ourFrames;
        k["frames_sent/browser"] = browserFrames;
        k["sent_kbps/ours"] = double(sentByOurs.bytesSent - atStart["publisher"].bytesSent) * 8 / double(to - from);
        k["resent/ours"] = double(sentByOurs.resent - atStart["publisher"].resent);
        CountConditions(k);
    }
    source->Stop();
    publisher.pc->Close();
    fromOurs.pc->Close();
    for (auto& [name, peer] : fromBrowser)
        peer.pc->Close();
    for (auto& browser : browsers)
        browser->Stop();
    if (trace) {
        const std::string prefix = std::string(trace) + "/browsers-" + std::to_string(lossPercent);
        std::ofstream(prefix + "-janus.log") << setup.janus->LogText();
        for (auto& browser : browsers) {
            std::ofstream out(prefix + "-" + browser->Name() + ".jsonl");
            for (const auto& record : browser->Records())
                out << record.dump() << "\n";
        }
    }
}
BENCHMARK(LossyMediaWithBrowsers)->DenseRange(0, int(std::size(kBrowserLoss)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return Halvoren::Bench::RunRoomBenchmarks(argc, argv);
}
