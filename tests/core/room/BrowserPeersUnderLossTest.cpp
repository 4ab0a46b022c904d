// Our client in one Janus room with two stock browsers (headless chromium over Janus's own janus.js,
// its fake camera and microphone), Janus at its default media settings behind a link of 10 ms each
// way, while nftables drops 5 % of the UDP packets arriving on either side at random for 30 s. What a
// browser makes of another browser's stream is the yardstick: each browser must decode as large a share
// of our frames as of the other browser's, and our client as large a share of each browser's frames as
// the browsers do of each other's, frozen (gaps over 500 ms) no longer; every subscription carries
// media. A failing run prints every subscription's figures side by side.
#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/BrowserPeer.h"
#include "support/DelayedLink.h"
#include "support/JanusServer.h"
#include "support/PacketDrop.h"
#include "support/PulseAudioTestServer.h"
#include "support/RoomClientCommand.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace BrowserPeersUnderLoss {

using json = nlohmann::json;
namespace Pulse = PulseAudio;

constexpr int kRoom = 4810;
constexpr int kLossPercent = 5;
constexpr auto kRun = std::chrono::seconds(30);
// Janus keeps nothing to send again until it has measured a subscriber's round trip (a few seconds).
constexpr auto kSettle = std::chrono::seconds(4);
// Two runs of the same pair differ by a few points: a receiver counts as doing as well within these.
constexpr double kShareMargin = 0.04;
constexpr int64_t kFrozenMarginMs = 600;
const char* const kBrowsers[] = {"browserA", "browserB"};

// Our client, in a process of its own (RoomClient.cpp), with a microphone and a speaker of its own.
class OurClient {
public:
    OurClient()
    {
        modules.push_back(Pulse::LoadNullSink("ours_voice", "OursVoice", 2));
        modules.push_back(Pulse::LoadNullSink("ours_speaker", "OursSpeaker", 2));
        const std::string remap = Pulse::Pactl(
            "load-module module-remap-source master=ours_voice.monitor source_name=ours_mic source_properties=device.description=OursMic");
        modules.push_back(remap.empty() ? -1 : std::atoi(remap.c_str()));
    }
    ~OurClient()
    {
        SendRoomClientCommand(process, "quit");
        if (!process.waitForFinished(30000))
            process.kill();
        for (auto it = modules.rbegin(); it != modules.rend(); ++it)
            if (*it >= 0)
                Pulse::UnloadModule(*it);
    }
    bool Ready() const { return std::find(modules.begin(), modules.end(), -1) == modules.end(); }
    void Join(const std::string& url)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(HALVOREN_ROOM_CLIENT, {QString::fromStdString(url), QString::number(kRoom), "ours", "OursMic", "OursSpeaker"});
        process.waitForStarted();
    }
    std::string Send(const std::string& command) { return SendRoomClientCommand(process, command); }
    json Media()
    {
        const auto figures = json::parse(Send("media"), nullptr, false);
        return figures.is_object() ? figures : json::object();
    }

    QProcess process;

private:
    std::vector<int> modules;
};

// What one receiver made of one sender's stream over the run.
struct Received {
    std::string receiver;
    std::string sender;
    int64_t sent = 0;
    int64_t decoded = 0;
    int64_t frozenMs = 0;
    int64_t nacks = 0;
    int64_t keyFrameRequests = 0;
    int64_t packets = 0;
    int64_t recovered = 0; // packets a NACK brought back
    int64_t lost = 0;
    double Share() const { return sent > 0 ? double(decoded) / double(sent) : 0; }
};

json Member(const json& record, const char* key)
{
    return record.is_object() && record.contains(key) ? record[key] : json::array();
}

std::string Table(const std::vector<Received>& all)
{
    std::ostringstream out;
    char line[256];
    std::snprintf(line, sizeof line, "%-10s %-10s %6s %8s %7s %10s %6s %6s %8s %9s %5s\n", "receiver", "sender", "sent",
                  "decoded", "share", "frozen ms", "nacks", "plis", "packets", "recovered", "lost");
    out << line;
    for (const auto& r : all) {
        std::snprintf(line, sizeof line, "%-10s %-10s %6lld %8lld %6.1f%% %10lld %6lld %6lld %8lld %9lld %5lld\n", r.receiver.c_str(),
                      r.sender.c_str(), (long long)r.sent, (long long)r.decoded, r.Share() * 100, (long long)r.frozenMs,
                      (long long)r.nacks, (long long)r.keyFrameRequests, (long long)r.packets, (long long)r.recovered,
                      (long long)r.lost);
        out << line;
    }
    return out.str();
}

class BrowserPeersUnderLossTest : public testing::Test {};

TEST_F(BrowserPeersUnderLossTest, OurClientDoesAsWellAsABrowserBothWays)
{
    DelayedLink link(std::chrono::milliseconds(10));
    ASSERT_TRUE(link.Up()) << "no delayed link to Janus's namespace";
    JanusServer::Options options;
    options.netns = link.FarNamespace();
    options.bindAddress = DelayedLink::kFarAddress;
    // HALVOREN_BROWSER_TRACE=folder: Janus logs each NACK and resend (level 6), and its log is kept there.
    const char* trace = std::getenv("HALVOREN_BROWSER_TRACE");
    if (trace)
        options.debugLevel = 6;
    JanusServer janus(options);
    ASSERT_TRUE(janus.Start()) << janus.LogText();

    OurClient ours;
    ASSERT_TRUE(ours.Ready()) << Pulse::Pactl("list short modules");
    // Ours first: its join makes the room.
    ours.Join(janus.Url());
    ASSERT_EQ(ours.Send("joined"), "ok");
    std::vector<std::unique_ptr<BrowserPeer>> browsers;
    for (const char* name : kBrowsers) {
        browsers.push_back(std::make_unique<BrowserPeer>(name));
        ASSERT_TRUE(browsers.back()->Start(janus.Url(), kRoom)) << "chromium did not start";
    }
    auto events = [&] {
        std::string text;
        for (const auto& browser : browsers)
            text += browser->Events();
        return text + "ours: " + ours.Media().dump() + "\n";
    };

    // Every subscription shows pictures: the browsers' two each and our two.
    std::string ourDisplay;
    const bool flowing = WaitFor([&] {
        for (const auto& browser : browsers)
            for (const auto& record : browser->Records())
                if (record.value("kind", "") == "in" && record.value("display", "").rfind("browser", 0) != 0)
                    ourDisplay = record.value("display", "");
        if (ourDisplay.empty())
            return false;
        for (const auto& browser : browsers)
            for (const char* other : kBrowsers)
                if (other != browser->Name() && Number(browser->First("in", WallClockMs() - 1000, other), "framesDecoded") == 0)
                    return false;
        for (const auto& browser : browsers)
            if (Number(browser->First("in", WallClockMs() - 1000, ourDisplay), "framesDecoded") == 0)
                return false;
        int streams = 0;
        for (const auto& stream : ours.Media().value("in", json::array()))
            streams += Number(stream, "frames") > 0;
        return streams == 2;
    }, 45000);
    ASSERT_TRUE(flowing) << events();
    WaitFor([] { return false; }, int(std::chrono::milliseconds(kSettle).count()));

    const json oursAtStart = ours.Media();
    const int64_t from = Number(oursAtStart, "t");
    {
        std::unique_ptr<UdpLoss> nearLoss = std::make_unique<UdpLoss>(UdpLoss::Random(kLossPercent));
        std::unique_ptr<UdpLoss> farLoss = std::make_unique<UdpLoss>(UdpLoss::Random(kLossPercent), link.FarNamespace());
        ASSERT_TRUE(nearLoss->Active() && farLoss->Active()) << "no nftables rule";
        WaitFor([] { return false; }, int(std::chrono::milliseconds(kRun).count()));
    }
    const json oursAtEnd = ours.Media();
    const int64_t to = Number(oursAtEnd, "t");
    // The browsers' next records after each end of the run (they write four a second).
    ASSERT_TRUE(WaitFor([&] {
        return std::all_of(browsers.begin(), browsers.end(), [&](const auto& b) { return !b->First("out", to).is_null(); });
    }, 5000)) << events();
    // Our client names a browser's stream by the browser's feed ID.
    auto oursIn = [](const json& media, const BrowserPeer& browser) {
        const std::string feed = std::to_string(Number(browser.First("joined", 0), "id"));
        for (const auto& stream : media.value("in", json::array()))
            if (stream.value("stream", "") == feed)
                return stream;
        return json();
    };

    // One receiver's figures from its records at the run's two ends; framesKey counts its pictures.
    auto received = [&](const std::string& receiver, const std::string& sender, int64_t sent, const json& start,
                        const json& end, const char* framesKey) {
        Received r {receiver, sender, sent};
        auto delta = [&](const char* key) { return Number(end, key) - Number(start, key); };
        r.decoded = delta(framesKey);
        r.frozenMs = FrozenWithin(Member(end, "gaps"), Number(end, "lastFrameAt"), from, to);
        r.nacks = delta("nackCount");
        r.keyFrameRequests = delta("pliCount") + delta("firCount");
        r.packets = delta("packetsReceived");
        r.recovered = delta("retransmittedPacketsReceived");
        r.lost = delta("packetsLost");
        return r;
    };
    auto sentBy = [&](const BrowserPeer& sender) {
        return Number(sender.First("out", to), "framesEncoded") - Number(sender.First("out", from), "framesEncoded");
    };
    const int64_t sentByOurs = Number(Member(oursAtEnd, "out"), "framesEncoded") - Number(Member(oursAtStart, "out"), "framesEncoded");
    std::vector<Received> all;
    for (const auto& browser : browsers) {
        for (const auto& sender : browsers)
            if (sender != browser)
                all.push_back(received(browser->Name(), sender->Name(), sentBy(*sender), browser->First("in", from, sender->Name()),
                                       browser->First("in", to, sender->Name()), "framesDecoded"));
        all.push_back(received(browser->Name(), "ours", sentByOurs, browser->First("in", from, ourDisplay),
                               browser->First("in", to, ourDisplay), "framesDecoded"));
    }
    for (const auto& sender : browsers)
        all.push_back(received("ours", sender->Name(), sentBy(*sender), oursIn(oursAtStart, *sender), oursIn(oursAtEnd, *sender), "frames"));
    const std::string figures = Table(all);
    std::printf("%s", figures.c_str());
    // With HALVOREN_BROWSER_TRACE, every record of the run is kept too.
    if (trace) {
        std::ofstream(std::string(trace) + "/janus.log") << janus.LogText();
        for (const auto& browser : browsers) {
            std::ofstream out(std::string(trace) + "/" + browser->Name() + ".jsonl");
            for (const auto& record : browser->Records())
                out << record.dump() << "\n";
        }
        std::ofstream(std::string(trace) + "/ours.json") << oursAtStart.dump() << "\n" << oursAtEnd.dump() << "\n";
    }

    auto find = [&](const std::string& receiver, const std::string& sender) {
        return *std::find_if(all.begin(), all.end(), [&](const Received& r) { return r.receiver == receiver && r.sender == sender; });
    };
    const Received& aFromB = find("browserA", "browserB");
    const Received& bFromA = find("browserB", "browserA");
    for (const auto& r : all)
        EXPECT_GT(r.packets, 0) << r.receiver << "'s subscription to " << r.sender << " carried no media\n" << figures << events();
    for (const auto& browser : browsers) {
        const Received& fromOther = find(browser->Name(), browser->Name() == kBrowsers[0] ? kBrowsers[1] : kBrowsers[0]);
        const Received& fromOurs = find(browser->Name(), "ours");
        EXPECT_GE(fromOurs.Share() + kShareMargin, fromOther.Share())
            << browser->Name() << " decodes a smaller share of our frames than of the other browser's\n" << figures;
    }
    const double browsersShare = std::min(aFromB.Share(), bFromA.Share());
    const int64_t browsersFrozen = std::max(aFromB.frozenMs, bFromA.frozenMs);
    for (const char* sender : kBrowsers) {
        const Received& r = find("ours", sender);
        EXPECT_GE(r.Share() + kShareMargin, browsersShare)
            << "our client decodes a smaller share of " << sender << "'s frames than the browsers of each other's\n" << figures;
        EXPECT_LE(r.frozenMs, browsersFrozen + kFrozenMarginMs)
            << "our client stands frozen on " << sender << "'s stream longer than the browsers on each other's\n" << figures;
    }
    for (auto& browser : browsers)
        browser->Stop();
}

} // namespace BrowserPeersUnderLoss
} // namespace Halvoren::Test
