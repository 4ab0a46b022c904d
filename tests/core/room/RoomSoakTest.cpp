// Four participants in one room of a real Janus, publishing generated media and receiving each other,
// for HALVOREN_SOAK_SECONDS (120 by default; scripts/soak.sh runs 600) while everything around them
// fails in turn: Janus is killed and restarted, the service (the local fake) answers errors and then
// holds its requests unanswered, and nftables drops UDP packets on the namespace's veth at random,
// always a few and in bursts many. Every participant must come back and receive all the others again
// after each failure; at the end no descriptors, threads or memory may have piled up, and the
// settings and the stored credential must be as they were. The figures go to standard output.
#include <gtest/gtest.h>

#include <malloc.h>

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "config/ConnectionInfo.h"
#include "core/backend/ScriptedAuth0Delegate.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "platform/Keychain.h"
#include "room/ConnectivityStatsClient.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/RTCHandler.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/pc/RTCStatsReport.h"
#include "support/DescriptionObservers.h"
#include "support/FakeService.h"
#include "support/GeneratedCapture.h"
#include "support/JanusServer.h"
#include "support/JanusSuite.h"

namespace Halvoren::Test {
namespace {

using Clock = std::chrono::steady_clock;

// Open descriptors, threads, resident memory and what malloc has handed out and not had back, of this
// process. Resident memory also counts the free pages glibc keeps in its per-thread arenas; the
// allocated figure does not, so a leak shows there first.
struct Resources {
    size_t descriptors = 0;
    size_t threads = 0;
    size_t residentKiB = 0;
    size_t allocatedKiB = 0;

    static Resources Now()
    {
        Resources now;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++now.descriptors;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Threads:", 0) == 0)
                now.threads = std::stoul(line.substr(8));
            if (line.rfind("VmRSS:", 0) == 0)
                now.residentKiB = std::stoul(line.substr(6));
        }
        const struct mallinfo2 heap = mallinfo2();
        now.allocatedKiB = (heap.uordblks + heap.hblkhd) / 1024;
        return now;
    }
    std::string Text() const
    {
        return std::to_string(descriptors) + " descriptors, " + std::to_string(threads) + " threads, " +
               std::to_string(residentKiB / 1024) + " MiB resident, " + std::to_string(allocatedKiB / 1024) +
               " MiB allocated";
    }
};

// Random UDP loss on the veth pair for the whole soak, with a counter, and bursts of heavy loss. The
// kernel has no netem: nftables' random number generator decides per packet.
class RandomLoss {
public:
    RandomLoss()
    {
        active = Run("nft add table inet halvoren-soak-loss && "
                     "nft add chain inet halvoren-soak-loss output '{ type filter hook output priority 0; }' && "
                     "nft add rule inet halvoren-soak-loss output ip daddr 10.213.0.0/24 meta l4proto udp "
                     "numgen random mod 100 '<' 3 counter drop comment base");
    }
    ~RandomLoss()
    {
        if (active)
            Run("nft delete table inet halvoren-soak-loss");
    }
    RandomLoss(const RandomLoss&) = delete;
    RandomLoss& operator=(const RandomLoss&) = delete;

    bool Active() const { return active; }
    // Drops percent of the packets on top of the base loss until EndBurst.
    bool Burst(int percent)
    {
        return Run("nft add rule inet halvoren-soak-loss output ip daddr 10.213.0.0/24 meta l4proto udp "
                   "numgen random mod 100 '<' " + std::to_string(percent) + " counter drop comment burst");
    }
    void EndBurst()
    {
        // The burst rule's handle, from the listing; the counted packets stay in the total kept here.
        const std::string listing = List();
        const std::regex burst(R"(packets (\d+) bytes \d+ drop comment "burst" # handle (\d+))");
        std::smatch match;
        if (std::regex_search(listing, match, burst)) {
            burstDropped += std::stoull(match[1]);
            Run("nft delete rule inet halvoren-soak-loss output handle " + match[2].str());
        }
    }
    // Every packet dropped so far by the base rule and all bursts.
    uint64_t Dropped() const
    {
        const std::string listing = List();
        const std::regex base(R"(packets (\d+) bytes \d+ drop comment "base")");
        std::smatch match;
        return burstDropped + (std::regex_search(listing, match, base) ? std::stoull(match[1]) : 0);
    }

private:
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
    static std::string List()
    {
        std::string text;
        if (FILE* pipe = popen("nft -a list table inet halvoren-soak-loss", "r")) {
            char buffer[512];
            while (size_t read = fread(buffer, 1, sizeof buffer, pipe))
                text.append(buffer, read);
            pclose(pipe);
        }
        return text;
    }

    bool active = false;
    uint64_t burstDropped = 0;
};

// The end of a long text: a log's last lines say where a wait stopped.
std::string LastChars(const std::string& text, size_t count)
{
    return text.size() <= count ? text : text.substr(text.size() - count);
}

// Keeps a whole log beside the test's output (the run's own files go with its home folder), for a
// failure whose cause lies long before the log's end; returns where it went.
std::string KeepLog(const std::string& name, const std::string& text)
{
    const auto path = std::filesystem::absolute("RoomSoakTest-" + name + ".log");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

struct Participant {
    std::string user;
    std::shared_ptr<PublishingDelegate> delegate;
    std::shared_ptr<VideoRoomConnection> connection;
    std::shared_ptr<Backend::ConnectivityStatsClient> stats;
};

class RoomSoakTest : public JanusSuite<RoomSoakTest> {
protected:
    static constexpr const char* kRoom = "4601";

    void SetUp() override
    {
        JanusSuite::SetUp();
        if (HasFatalFailure())
            return;
        TrustTestCertificateAuthority();
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", service.PortText());
        Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        service.SetFallback([this](const ReceivedRequest&) -> std::optional<FakeResponse> {
            ++serviceRequests;
            switch (serviceMode) {
            case ServiceMode::Errors:
                return FakeResponse::Errors(QJsonObject {{"code", "50000"}, {"message", "unavailable"}},
                                            serviceRequests % 2 ? 500 : 503);
            case ServiceMode::Stalled:
                return std::nullopt;
            case ServiceMode::Working:
                break;
            }
            return FakeResponse::Data(QJsonObject {});
        });
        room = std::make_shared<FakeRoomDelegate>("", "", "");
        VideoRoom::Instance()->Init(room);
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
    }
    void TearDown() override
    {
        for (auto& participant : participants)
            Leave(participant);
        VideoRoom::Instance()->Terminate();
    }

    void Join(Participant& participant)
    {
        participant.delegate = std::make_shared<PublishingDelegate>(
            kRoom, participant.user, "5a1c0e7e-1d2b-4c3d-9e4f-" + participant.user + "|" + participant.user);
        ServerConnectionParameters serverParameters;
        serverParameters.signalingUrl = server->Url();
        serverParameters.serverKind = 3;
        GenericJanusVideoRoomParameters parameters;
        parameters.roomId = kRoom;
        participant.connection = std::make_shared<VideoRoomConnection>(
            VideoRoom::Instance()->Streams(), participant.delegate, serverParameters, parameters, true,
            SubscriptionOptions());
        participant.connection->Init();
        EXPECT_TRUE(participant.connection->Connect());
        participant.stats = std::make_shared<Backend::ConnectivityStatsClient>(kRoom, participant.user);
    }
    static void Leave(Participant& participant)
    {
        participant.stats.reset();
        if (!participant.connection)
            return;
        participant.connection->Disconnect();
        participant.connection->Terminate();
        participant.connection.reset();
    }

    // Empty once every participant has joined `joins` times and sees the three others, and every
    // publisher's media reached each of the three others (the room reports a stream added only once its
    // media arrived) and still flows on each one's own subscription; else what is missing first.
    std::string NotYetReceiving(int joins)
    {
        std::set<std::string> streams;
        for (const auto& participant : participants) {
            if (participant.delegate->Count("RoomConnectionComplete") < joins)
                return participant.user + " has not joined again";
            const auto seen = participant.delegate->LastParticipantList();
            if (seen.size() != participants.size() - 1)
                return participant.user + " lists " + std::to_string(seen.size()) + " others";
            streams.insert(seen.begin(), seen.end());
        }
        if (streams.size() != participants.size())
            return std::to_string(streams.size()) + " streams listed in all";
        for (const auto& stream : streams)
            if (room->Count("OnIncomingStreamAdded:" + stream) < int(participants.size() - 1))
                return "not everyone receives " + stream;
        for (const auto& participant : participants)
            for (const auto& stream : participant.delegate->LastParticipantList())
                if (const std::string fault = Flowing(participant, stream); !fault.empty())
                    return participant.user + ": " + stream + " " + fault;
        return {};
    }
    bool AllReceiving(int joins) { return NotYetReceiving(joins).empty(); }

    // Empty while the participant's own subscription to the stream gives pictures, else why not. All
    // participants live in this process, where the incoming streams are kept by stream ID alone (one
    // client has one subscription per stream): the room's list holds whichever subscription came last,
    // and loses the entry when any participant's subscription to that stream goes.
    static std::string Flowing(const Participant& participant, const std::string& streamId)
    {
        const auto connection = PeerConnectionOf(participant, streamId);
        if (!connection)
            return "has no subscription";
        RTC::scoped_refptr<RTC::VideoTrackInterface> track;
        for (const auto& receiver : connection->GetReceivers()) {
            const auto media = receiver ? receiver->track() : nullptr;
            if (media && media->kind() == RTC::MediaStreamTrackInterface::kVideoKind)
                track = static_cast<RTC::VideoTrackInterface*>(media.get());
        }
        if (!track)
            return "has no video track";
        MediaCounter counter;
        track->AddOrUpdateSink(&counter, RTC::VideoSinkWants());
        const bool flowing = WaitFor([&] { return counter.Frames() >= 3; }, 5000);
        track->RemoveSink(&counter);
        return flowing ? std::string() : "does not flow";
    }

    // The participant's own peer connection of that stream (its publication or a subscription); null
    // without one.
    static RTC::scoped_refptr<RTC::PeerConnectionInterface> PeerConnectionOf(const Participant& participant,
                                                                           const std::string& streamId)
    {
        const RTCHandler* handler = participant.connection ? participant.connection->GetRTCHandler() : nullptr;
        const auto resources = handler ? handler->GetPeerConnection(streamId) : nullptr;
        return resources ? resources->peerConnection : nullptr;
    }

    // The video counters of every subscription that gives no pictures and of every publisher, for a
    // failure's message: whether packets come, key frames are asked for and made, frames decoded.
    std::string VideoCounters()
    {
        std::string text;
        for (const auto& participant : participants) {
            const auto report = [&](const std::string& streamId) -> RTC::scoped_refptr<const RTC::RTCStatsReport> {
                const auto connection = PeerConnectionOf(participant, streamId);
                if (!connection)
                    return nullptr;
                auto waiter = RTC::make_ref_counted<StatsWaiter>();
                connection->GetStats(waiter.get());
                WaitFor([&] { return waiter->Get() != nullptr; }, 5000);
                return waiter->Get();
            };
            if (const auto sent = report(participant.delegate->primaryStreamId))
                for (const auto* out : sent->GetStatsOfType<RTC::RTCOutboundRtpStreamStats>())
                    if (out->kind == "video")
                        text += participant.user + " sends: " + std::to_string(out->frames_encoded.value_or(0)) +
                                " frames, " + std::to_string(out->key_frames_encoded.value_or(0)) + " key, " +
                                std::to_string(out->pli_count.value_or(0)) + " PLIs, " +
                                std::to_string(out->frames_dropped.value_or(0)) + " given up, target " +
                                std::to_string(int(out->target_bitrate.value_or(0) / 1000)) + " kbit/s\n";
            for (const auto& stream : participant.delegate->LastParticipantList()) {
                if (Flowing(participant, stream).empty())
                    continue;
                if (const auto received = report(stream))
                    for (const auto* in : received->GetStatsOfType<RTC::RTCInboundRtpStreamStats>())
                        if (in->kind == "video")
                            text += participant.user + " receives " + stream + ": " +
                                    std::to_string(in->packets_received.value_or(0)) + " packets, " +
                                    std::to_string(in->packets_lost.value_or(0)) + " lost, " +
                                    std::to_string(in->frames_decoded.value_or(0)) + " frames, " +
                                    std::to_string(in->key_frames_decoded.value_or(0)) + " key, " +
                                    std::to_string(in->pli_count.value_or(0)) + " PLIs, " +
                                    std::to_string(in->nack_count.value_or(0)) + " NACKs\n";
            }
        }
        return text;
    }

    // The service calls every participant's statistics client makes, as the room makes them.
    void CallTheService()
    {
        Backend::ConnectivityStatsEntity sample;
        sample.uploadBitRate = 1e6;
        sample.downloadBitRate = 3e6;
        sample.connectionType = "ethernet";
        for (auto& participant : participants)
            if (participant.stats) {
                participant.stats->SendLocalStats(sample);
                participant.stats->ReceiveParticipantsStats(participant.delegate->primaryStreamId);
            }
    }

    // Spins the event loop for the time given, calling the service every second.
    void Run(std::chrono::milliseconds span)
    {
        const auto end = Clock::now() + span;
        while (Clock::now() < end) {
            // The fake keeps every request it saw; here that would be memory of the test's own.
            service.ClearRequests();
            CallTheService();
            QTest::qWait(int(std::min<int64_t>(1000, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         end - Clock::now()).count() + 1)));
        }
    }

    enum class ServiceMode { Working, Errors, Stalled };
    ServiceMode serviceMode = ServiceMode::Working;
    size_t serviceRequests = 0;
    FakeService service;
    RoomMediaServices services;
    std::shared_ptr<FakeRoomDelegate> room;
    std::vector<Participant> participants;
};

std::map<std::string, std::string> SettingsSnapshot(const std::vector<std::string>& keys)
{
    std::map<std::string, std::string> values;
    for (const auto& key : keys)
        values[key] = Configuration::GetPropertyString(key, "<missing>");
    return values;
}

std::string StoredSecret(const std::string& name)
{
    std::string secret = "<none>";
    Keychain::RetrieveSecret(name, secret);
    return secret;
}

TEST_F(RoomSoakTest, ParticipantsComeBackAndNothingPilesUpUnderServerNetworkAndServiceFailures)
{
    const char* configured = std::getenv("HALVOREN_SOAK_SECONDS");
    const auto duration = std::chrono::seconds(configured ? std::atoi(configured) : 120);
    // Each round: service errors, service stall, a burst of loss, then Janus killed and restarted.
    const auto phase = std::chrono::seconds(duration.count() >= 300 ? 15 : 5);

    // The user is signed in, with the tokens in the secure store, and has settings of their own.
    auto provider = Backend::BackendAPIService::Instance()->GetAuthProvider();
    provider->SetAuthTokens(MakeCredentials("soak-access"), true);
    ASSERT_EQ(StoredSecret(Backend::kAccessTokenSecretName), "soak-access");
    ASSERT_TRUE(Configuration::SetPropertyString("Device.CameraName", "Soak Camera"));
    ASSERT_TRUE(Configuration::SetPropertyInt("Layout.MaxThumbnailsCount", 7));
    const std::vector<std::string> settingKeys = {"Device.CameraName", "Layout.MaxThumbnailsCount", "HostServer",
                                                  "HostPort", "AccessToken", "DeviceTrackingId"};
    const auto settings = SettingsSnapshot(settingKeys);

    RandomLoss loss;
    ASSERT_TRUE(loss.Active());
    DebugLog log;
    for (const char* user : {"alice", "bob", "carol", "dave"})
        participants.push_back(Participant {user, nullptr, nullptr, nullptr});
    for (auto& participant : participants)
        Join(participant);
    int joins = 1;
    ASSERT_TRUE(WaitFor([&] { return AllReceiving(joins); }, 60000))
        << NotYetReceiving(joins) << "\n" << VideoCounters() << log.Text();

    const auto start = Clock::now();
    std::vector<Resources> perRound;
    std::vector<double> reconnectSeconds;
    int rounds = 0;
    while (Clock::now() - start < duration) {
        SCOPED_TRACE("round " + std::to_string(rounds + 1));
        serviceMode = ServiceMode::Errors;
        Run(phase);
        serviceMode = ServiceMode::Stalled;
        Run(phase);
        serviceMode = ServiceMode::Working;
        service.AnswerStalled(FakeResponse::Errors(QJsonObject {{"code", "50400"}}, 504));

        ASSERT_TRUE(loss.Burst(30));
        Run(phase);
        loss.EndBurst();

        server->Kill();
        Run(std::chrono::seconds(2));
        ASSERT_TRUE(server->Start()) << server->LogText();
        QElapsedTimer back;
        back.start();
        ++joins;
        ASSERT_TRUE(WaitFor([&] { return AllReceiving(joins); }, 90000))
            << "not every participant came back: " << NotYetReceiving(joins) << "\n"
            << VideoCounters()
            << "whole logs: " << KeepLog("room", log.Text()) << ", " << KeepLog("janus", server->LogText()) << "\n"
            << LastChars(log.Text(), 20000);
        reconnectSeconds.push_back(back.elapsed() / 1000.0);
        ++rounds;
        // Counted once what the reconnection started has settled. The first round made everything
        // the room keeps for its life: the comparison starts there.
        Run(std::chrono::seconds(3));
        perRound.push_back(Resources::Now());
        std::printf("SOAK: round %d: %s\n", rounds, perRound.back().Text().c_str());
        std::fflush(stdout);
    }
    ASSERT_GE(perRound.size(), 2u) << "the soak is too short for a comparison";
    const Resources& first = perRound.front();
    const Resources& last = perRound.back();

    std::printf("SOAK: %d rounds in %lld s, %zu service requests, %llu UDP packets dropped\n", rounds,
                (long long)std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(),
                serviceRequests, (unsigned long long)loss.Dropped());
    std::printf("SOAK: reconnect and receive again after each Janus restart (s):");
    for (double seconds : reconnectSeconds)
        std::printf(" %.1f", seconds);
    std::printf("\nSOAK: after round 1: %s\nSOAK: at the end:    %s\n", first.Text().c_str(), last.Text().c_str());
    std::fflush(stdout);

    // Some slack for what lives for a while by design (a socket in its close, a pool thread finishing):
    // between rounds the count of threads goes up and down by eight.
    EXPECT_LE(last.descriptors, first.descriptors + 16) << first.Text() << " -> " << last.Text();
    EXPECT_LE(last.threads, first.threads + 16) << first.Text() << " -> " << last.Text();
    EXPECT_LE(last.allocatedKiB, first.allocatedKiB + 32 * 1024) << first.Text() << " -> " << last.Text();
    EXPECT_LE(last.residentKiB, first.residentKiB + 128 * 1024) << first.Text() << " -> " << last.Text();
    EXPECT_GT(loss.Dropped(), 0u);

    EXPECT_EQ(SettingsSnapshot(settingKeys), settings);
    EXPECT_EQ(StoredSecret(Backend::kAccessTokenSecretName), "soak-access");
    EXPECT_TRUE(provider->IsLoggedIn());
}

} // namespace
} // namespace Halvoren::Test
