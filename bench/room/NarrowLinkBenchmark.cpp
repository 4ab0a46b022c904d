// Three publishers in one room of a local Janus at its default settings, each sending through a narrow
// link of its own: our publisher (640x480 VP8 at 30 pictures a second up to 500 kbit/s with no floor,
// and an Opus tone) and two stock browsers (headless chromium over janus.js, support/BrowserPeer.h,
// their fake camera and microphone). Each subscribes to the other two; our client's subscriptions are
// peer connections of their own. Janus runs behind the delayed link of LossyMediaBenchmark (10 ms each
// way), and on the near side's device an htb class per publishing socket, matched by its UDP source
// port, holds it to the rate R with a 400 ms byte fifo behind it (R x 0.4 s / 8 bytes): what a
// publisher sends beyond R waits there, and what does not fit is dropped. The subscriptions' sockets
// and Janus's packets towards the clients pass unshaped.
// Per publisher over a 60 s run: what its socket sent (kbit/s at the IP layer, counted by nftables
// before the queue) and what passed the bottleneck; the queue delay (the fifo's backlog read every
// 100 ms, backlog / R), median and 95th percentile; the share of its packets dropped at the bottleneck;
// its RTCP (packet types 200-207 in the second byte, which SRTCP leaves clear) in kbit/s; and for each
// receiver the frames decoded, as a share of those the publisher encoded and of those the same
// receiver decoded in the no-bottleneck case when that ran first in the same process, and the freezes
// (gaps of more than 500 ms between pictures), and the picture size it sent at the end. The no-bottleneck case measures through the same
// classes at 1 Gbit/s.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "LossyMediaPeers.h"
#include "RoomBenchmarkMain.h"
#include "support/AudioTone.h"

namespace {

using namespace Halvoren;
using namespace Halvoren::Bench::Lossy;
using Test::BrowserPeer;

constexpr auto kRun = std::chrono::seconds(60);
constexpr auto kSampleEvery = std::chrono::milliseconds(100);
constexpr int kQueueMs = 400;
constexpr int kUnshapedKbps = 1'000'000;
constexpr int kSourceWidth = 640;
constexpr int kSourceHeight = 480;
// About what a browser's encoder settles on for its 640x480 camera on an open link, so that both kinds
// of publisher want a like share of the same narrow link.
constexpr int kOurVideoCap = 500'000;

// kbit/s; 0: no bottleneck, the baseline of the decoded frames.
constexpr int kRates[] = {0, 500, 1000, 300};

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            text.append(chunk, got);
        pclose(pipe);
    }
    return text;
}

// The bottlenecks on the device towards Janus while it lives: an htb root whose unclassified traffic
// passes at line rate, and per publisher (by index) a class of the rate with its byte fifo, handle
// (index + 1)0:, and an nftables counter of everything its socket sends and one of its RTCP.
class Bottlenecks {
public:
    Bottlenecks(std::string device, int rateKbps) : device(std::move(device)), rateKbps(rateKbps ? rateKbps : kUnshapedKbps)
    {
        up = Run("tc qdisc add dev " + this->device + " root handle 1: htb default 1")
            && Run("tc class add dev " + this->device + " parent 1: classid 1:1 htb rate 10gbit quantum 1514")
            && Run("nft add table inet halvoren-bottleneck")
            && Run("nft add chain inet halvoren-bottleneck output '{ type filter hook output priority 0; }'");
    }
    ~Bottlenecks()
    {
        Run("tc qdisc del dev " + device + " root 2>/dev/null");
        Run("nft delete table inet halvoren-bottleneck 2>/dev/null");
    }
    Bottlenecks(const Bottlenecks&) = delete;
    Bottlenecks& operator=(const Bottlenecks&) = delete;

    bool Up() const { return up; }
    int RateKbps() const { return rateKbps; }

    bool Add(int index, int port)
    {
        const std::string id = std::to_string((index + 1) * 10), rate = std::to_string(rateKbps) + "kbit";
        const std::string sport = "udp sport " + std::to_string(port);
        const long limit = long(rateKbps) * 1000 / 8 * kQueueMs / 1000;
        return Run("tc class add dev " + device + " parent 1: classid 1:" + id + " htb rate " + rate + " ceil " + rate + " quantum 1514")
            && Run("tc qdisc add dev " + device + " parent 1:" + id + " handle " + id + ": bfifo limit " + std::to_string(limit))
            && Run("tc filter add dev " + device + " parent 1: protocol ip prio 1 u32 match ip protocol 17 0xff match ip sport "
                   + std::to_string(port) + " 0xffff flowid 1:" + id)
            && Run("nft add rule inet halvoren-bottleneck output " + sport + " counter comment '\"all " + std::to_string(index) + "\"'")
            && Run("nft add rule inet halvoren-bottleneck output " + sport + " @th,72,8 200-207 counter comment '\"rtcp "
                   + std::to_string(index) + "\"'");
    }

    // A publisher's fifo at one moment.
    struct Queue {
        double backlogBytes = 0;
        double passedBytes = 0;
        double drops = 0;
    };
    // By publisher index.
    std::map<int, Queue> Queues() const
    {
        std::map<int, Queue> queues;
        const json qdiscs = json::parse(Output("tc -s -j qdisc show dev " + device), nullptr, false);
        if (!qdiscs.is_array())
            return queues;
        for (const auto& qdisc : qdiscs) {
            if (qdisc.value("kind", "") != "bfifo")
                continue;
            const int index = std::atoi(qdisc.value("handle", "0").c_str()) / 10 - 1;
            queues[index] = {qdisc.value("backlog", 0.0), qdisc.value("bytes", 0.0), qdisc.value("drops", 0.0)};
        }
        return queues;
    }

    // What the sockets sent, by publisher index: all of it and the RTCP.
    struct Sent {
        double packets = 0, bytes = 0, rtcpBytes = 0;
    };
    std::map<int, Sent> Counted() const
    {
        std::map<int, Sent> sent;
        const json listing = json::parse(Output("nft -j list table inet halvoren-bottleneck"), nullptr, false);
        if (!listing.is_object())
            return sent;
        for (const auto& entry : listing.value("nftables", json::array())) {
            if (!entry.contains("rule"))
                continue;
            const json& rule = entry["rule"];
            const std::string comment = rule.value("comment", "");
            const size_t space = comment.find(' ');
            if (space == std::string::npos)
                continue;
            const int index = std::atoi(comment.c_str() + space + 1);
            for (const auto& expression : rule.value("expr", json::array()))
                if (expression.contains("counter")) {
                    const json& counter = expression["counter"];
                    if (comment.starts_with("rtcp"))
                        sent[index].rtcpBytes = counter.value("bytes", 0.0);
                    else {
                        sent[index].bytes = counter.value("bytes", 0.0);
                        sent[index].packets = counter.value("packets", 0.0);
                    }
                }
        }
        return sent;
    }

private:
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

    const std::string device;
    const int rateKbps;
    bool up = false;
};

// Reads the fifos' backlogs every 100 ms on a thread of its own while it lives.
class BacklogSampler {
public:
    explicit BacklogSampler(const Bottlenecks& bottlenecks)
        : thread([this, &bottlenecks] {
              for (auto next = std::chrono::steady_clock::now(); running; next += kSampleEvery) {
                  auto queues = bottlenecks.Queues();
                  {
                      std::lock_guard lock(mutex);
                      for (const auto& [index, queue] : queues)
                          backlogs[index].push_back(queue.backlogBytes);
                  }
                  std::this_thread::sleep_until(next + kSampleEvery);
              }
          })
    {
    }
    ~BacklogSampler() { Stop(); }
    void Stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    // The queue delay in ms at this share (0.5, 0.95) of the samples, at the rate.
    double DelayMs(int index, double share, int rateKbps)
    {
        std::lock_guard lock(mutex);
        auto samples = backlogs[index];
        if (samples.empty())
            return -1;
        auto at = samples.begin() + std::min(samples.size() - 1, size_t(share * double(samples.size())));
        std::nth_element(samples.begin(), at, samples.end());
        return *at * 8 / rateKbps;
    }
    // The queue delay in ms of every sample, ten to a line (HALVOREN_BENCH_TRACE set).
    void Trace(int index, int rateKbps)
    {
        std::lock_guard lock(mutex);
        const auto& samples = backlogs[index];
        for (size_t i = 0; i < samples.size(); ++i)
            std::fprintf(stderr, "%s%4.0f", i % 10 ? " " : (i ? "\n" : ""), samples[i] * 8 / rateKbps);
        std::fprintf(stderr, "\n");
    }

private:
    std::atomic<bool> running {true};
    std::mutex mutex;
    std::map<int, std::vector<double>> backlogs;
    std::thread thread;
};

// The UDP port a peer connection of ours sends from: the local candidate of its transport's chosen
// pair; 0 before it has one.
int LocalPort(RTC::PeerConnectionInterface& pc)
{
    auto waiter = RTC::make_ref_counted<Test::StatsWaiter>();
    pc.GetStats(waiter.get());
    WaitFor([&] { return waiter->Get() != nullptr; }, 10000);
    auto report = waiter->Get();
    if (!report)
        return 0;
    for (const auto* transport : report->GetStatsOfType<RTC::RTCTransportStats>()) {
        if (!transport->selected_candidate_pair_id)
            continue;
        const auto* pair = report->Get(*transport->selected_candidate_pair_id);
        if (!pair || std::string(pair->type()) != RTC::RTCIceCandidatePairStats::kType)
            continue;
        const auto& chosen = pair->cast_to<RTC::RTCIceCandidatePairStats>();
        const auto* local = chosen.local_candidate_id ? report->Get(*chosen.local_candidate_id) : nullptr;
        if (local)
            return local->cast_to<RTC::RTCIceCandidateStats>().port.value_or(0);
    }
    return 0;
}

// Each receiver's decoded frames a second in the no-bottleneck case, by "<publisher>_by_<receiver>".
std::map<std::string, double>& Baseline()
{
    static std::map<std::string, double> framesPerSecond;
    return framesPerSecond;
}

void NarrowLink(benchmark::State& state)
{
    const int rate = kRates[state.range(0)];
    const std::string label = rate ? std::to_string(rate) + " kbit/s each, 400 ms queue" : "no bottleneck";
    state.SetLabel(label);
    JanusBehindALink setup(0, 4);
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    Bottlenecks bottlenecks(Test::DelayedLink::kNearDevice, rate);
    if (!bottlenecks.Up()) {
        state.SkipWithError("no htb queue or nftables table on the link's device");
        return;
    }
    Peer publisher;
    std::map<std::string, Peer> fromBrowser; // by the browser's name
    setup.Connect(publisher);
    Browsers browsers;
    for (const char* name : kBrowsers) {
        setup.Connect(fromBrowser[name]);
        browsers.push_back(std::make_unique<BrowserPeer>(name));
    }
    auto source = RTC::make_ref_counted<LoopSource>(kSourceWidth, kSourceHeight);
    auto microphone = RTC::AudioSource::Create(false);
    std::optional<Test::ToneSender> tone;
    const int room = 5400 + int(state.range(0));
    for (auto _ : state) {
        setup.signalling.PluginMessage(setup.signalling.Attach(),
                                       {{"request", "create"}, {"room", room}, {"videocodec", "vp8"}, {"publishers", 6}});
        const uint64_t ourFeed = Publish(setup, publisher, source, room, "VP8", "ours", 0, kOurVideoCap, microphone);
        tone.emplace(microphone, 440, 8000);
        int ourPort = 0;
        if (!ourFeed || !WaitFor([&] { return (ourPort = LocalPort(*publisher.pc)) != 0; }, 20000) || !bottlenecks.Add(0, ourPort)) {
            state.SkipWithError("Janus refused our publisher, it did not connect, or its bottleneck failed");
            break;
        }
        std::string events;
        bool joined = true;
        for (size_t b = 0; b < browsers.size() && joined; ++b) {
            BrowserPeer& browser = *browsers[b];
            json record;
            joined = browser.Start(setup.janus->Url(), room)
                && WaitFor([&] { return !(record = browser.First("joined", 0)).is_null(); }, 30000)
                && Subscribe(setup, fromBrowser[browser.Name()], room, record.value("id", uint64_t(0)));
            int port = 0;
            joined = joined && WaitFor([&] {
                for (const auto& r : browser.Records())
                    if (r.value("kind", "") == "out" && (port = int(Test::Number(r, "localPort"))) != 0)
                        return true;
                return false;
            }, 30000) && bottlenecks.Add(int(b) + 1, port);
            events += browser.Events();
        }
        if (!joined) {
            state.SkipWithError(("a browser did not start, join or connect, or no subscription to it\n" + events).c_str());
            break;
        }
        std::vector<Peer*> ours;
        for (auto& [name, peer] : fromBrowser)
            ours.push_back(&peer);
        // A publisher that floods its link may never get a picture through: that is a figure too.
        const bool showing = WaitForPictures(ours, browsers).empty();
        Pause(kSettle);

        std::map<std::string, VideoCounts> atStart;
        atStart["ours"] = Read(*publisher.pc);
        for (auto& [name, peer] : fromBrowser)
            atStart[name] = Read(*peer.pc);
        const auto queuesAtStart = bottlenecks.Queues();
        const auto sentAtStart = bottlenecks.Counted();
        const int64_t from = Test::WallClockMs();
        BacklogSampler sampler(bottlenecks);
        // HALVOREN_BENCH_TRACE set: our sender's target, key frames, frames given up and key-frame
        // requests every 100 ms, beside the queue's trace.
        std::atomic<bool> tracing {qEnvironmentVariableIsSet("HALVOREN_BENCH_TRACE") && rate};
        std::thread tracer([&] {
            for (auto next = std::chrono::steady_clock::now(); tracing; next += kSampleEvery) {
                auto waiter = RTC::make_ref_counted<Test::StatsWaiter>();
                publisher.pc->GetStats(waiter.get());
                WaitFor([&] { return waiter->Get() != nullptr; }, 1000);
                if (auto report = waiter->Get())
                    for (const auto* out : report->GetStatsOfType<RTC::RTCOutboundRtpStreamStats>())
                        if (out->kind == "video")
                            std::fprintf(stderr, "trace %lld target %.0f key %u dropped %u pli %u bytes %llu w %u\n",
                                         (long long)Test::WallClockMs(), out->target_bitrate.value_or(0) / 1000,
                                         out->key_frames_encoded.value_or(0), out->frames_dropped.value_or(0),
                                         out->pli_count.value_or(0), (unsigned long long)out->bytes_sent.value_or(0),
                                         out->frame_width.value_or(0));
                std::this_thread::sleep_until(next + kSampleEvery);
            }
        });
        Pause(kRun);
        tracing = false;
        tracer.join();
        sampler.Stop();
        if (qEnvironmentVariableIsSet("HALVOREN_BENCH_TRACE") && rate)
            sampler.Trace(0, rate);
        const int64_t to = Test::WallClockMs();
        const auto queuesAtEnd = bottlenecks.Queues();
        const auto sentAtEnd = bottlenecks.Counted();
        std::map<std::string, VideoCounts> atEnd;
        atEnd["ours"] = Read(*publisher.pc);
        for (auto& [name, peer] : fromBrowser)
            atEnd[name] = Read(*peer.pc);
        WaitForRecordsAfter(browsers, to);
        source->Stop();
        tone.reset();

        const double seconds = double(to - from) / 1000;
        auto& k = state.counters;
        char line[512];
        std::snprintf(line, sizeof line, "%-9s %6s %6s %14s %7s %6s %8s  %s\n", "publisher", "sent", "passed", "queue med/p95",
                      "drops", "rtcp", "size", "decoded by each receiver: of sent / of baseline, freezes (frozen)");
        std::string table = line;
        for (int index = 0; index < int(std::size(kPublishers)); ++index) {
            const std::string name = kPublishers[index];
            const auto& sent0 = sentAtStart.count(index) ? sentAtStart.at(index) : Bottlenecks::Sent {};
            const auto& sent1 = sentAtEnd.count(index) ? sentAtEnd.at(index) : Bottlenecks::Sent {};
            const auto& queue0 = queuesAtStart.count(index) ? queuesAtStart.at(index) : Bottlenecks::Queue {};
            const auto& queue1 = queuesAtEnd.count(index) ? queuesAtEnd.at(index) : Bottlenecks::Queue {};
            const double packets = sent1.packets - sent0.packets;
            const double sentKbps = (sent1.bytes - sent0.bytes) * 8 / 1000 / seconds;
            const double passedKbps = (queue1.passedBytes - queue0.passedBytes) * 8 / 1000 / seconds;
            const double rtcpKbps = (sent1.rtcpBytes - sent0.rtcpBytes) * 8 / 1000 / seconds;
            const double drops = packets > 0 ? (queue1.drops - queue0.drops) * 100 / packets : 0;
            const double median = rate ? sampler.DelayMs(index, 0.5, rate) : 0;
            const double p95 = rate ? sampler.DelayMs(index, 0.95, rate) : 0;
            k["sent_kbps/" + name] = sentKbps;
            k["passed_kbps/" + name] = passedKbps;
            k["queue_median_ms/" + name] = median;
            k["queue_p95_ms/" + name] = p95;
            k["drops_percent/" + name] = drops;
            k["rtcp_kbps/" + name] = rtcpKbps;
            // The size sent at the end of the run.
            int width = 0, height = 0;
            if (index == 0) {
                width = int(atEnd["ours"].width);
                height = int(atEnd["ours"].height);
            } else {
                const auto out = browsers[index - 1]->First("out", to);
                width = int(Test::Number(out, "frameWidth"));
                height = int(Test::Number(out, "frameHeight"));
            }
            k["width/" + name] = width;
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            std::snprintf(line, sizeof line, "%-9s %6.0f %6.0f %6.0f / %5.0f %6.2f%% %6.1f %8s ", name.c_str(), sentKbps, passedKbps,
                          median, p95, drops, rtcpKbps, size.c_str());
            table += line;

            double frames = 0;
            if (index == 0)
                frames = double(atEnd["ours"].encoded - atStart["ours"].encoded);
            else
                frames = double(Test::Number(browsers[index - 1]->First("out", to), "framesEncoded")
                                - Test::Number(browsers[index - 1]->First("out", from), "framesEncoded"));
            for (const char* receiver : kPublishers) {
                if (receiver == name)
                    continue;
                Figures f;
                std::string why;
                if (std::string(receiver) == "ours")
                    f = OursReceived(fromBrowser[name], atStart[name], atEnd[name], frames, from, to);
                else {
                    const BrowserPeer& browser = *browsers[std::string(receiver) == "browserA" ? 0 : 1];
                    why = UnreadableRecords(browser, name, from, to);
                    if (why.empty())
                        f = BrowserReceived(browser, name, frames, from, to);
                }
                const std::string pair = name + "_by_" + receiver;
                if (!why.empty()) {
                    std::fprintf(stderr, "%s left out: %s\n", pair.c_str(), why.c_str());
                    continue;
                }
                const double fps = f.decoded / seconds;
                if (!rate)
                    Baseline()[pair] = fps;
                const double ofSent = frames > 0 ? f.decoded * 100 / frames : 0;
                const double ofBaseline = Baseline().count(pair) && Baseline()[pair] > 0 ? fps * 100 / Baseline()[pair] : -1;
                k["decoded_percent/" + pair] = ofSent;
                k["of_baseline_percent/" + pair] = ofBaseline;
                k["freezes/" + pair] = f.freezes;
                k["frozen_ms/" + pair] = f.frozenMs;
                std::snprintf(line, sizeof line, " %s %.1f%%/%.1f%% %.0fx(%.1fs)", receiver, ofSent, ofBaseline, f.freezes,
                              f.frozenMs / 1000);
                table += line;
            }
            table += "\n";
        }
        CountConditions(k);
        k["all_showed_pictures"] = showing;
        std::fprintf(stderr, "\n%s, load %.1f%s\n%s", label.c_str(), k["load_average"].value,
                     showing ? "" : ", not every subscription had shown pictures when the run began", table.c_str());
    }
    source->Stop();
    tone.reset();
    publisher.pc->Close();
    for (auto& [name, peer] : fromBrowser)
        peer.pc->Close();
    for (auto& browser : browsers)
        browser->Stop();
}
BENCHMARK(NarrowLink)->DenseRange(0, int(std::size(kRates)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return Halvoren::Bench::RunRoomBenchmarks(argc, argv);
}
