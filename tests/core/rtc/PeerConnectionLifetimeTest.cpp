// Closed and released peer connections give back their pipeline, ICE agent, sockets and threads. Runs
// inside a network namespace of its own, so the ICE agents gather only there.
#include "audio/AudioPlaybackDeviceModule.h"
#include "codecs/AudioCodecFactories.h"
#include "codecs/VideoCodecFactories.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoderFactory.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

using namespace Halvoren::RTC;
using Halvoren::Test::WaitFor;

namespace {

size_t OpenFiles()
{
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return size_t(std::distance(begin(entries), end(entries)));
}

struct GatheringPeer : PeerConnectionObserver {
    void OnSignalingChange(PeerConnectionInterface::SignalingState) override {}
    void OnDataChannel(scoped_refptr<DataChannelInterface>) override {}
    void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState state) override
    {
        gathered = gathered || state == PeerConnectionInterface::kIceGatheringComplete;
    }
    void OnIceCandidate(const IceCandidateInterface*) override {}
    std::atomic<bool> gathered {false};
};

struct IgnoreSet : SetSessionDescriptionObserver {
    void OnSuccess() override {}
    void OnFailure(RTCError) override {}
};

// Applies the offer it gets, which starts the ICE agent gathering.
struct ApplyOffer : CreateSessionDescriptionObserver {
    explicit ApplyOffer(PeerConnectionInterface* connection) : connection(connection) {}
    void OnSuccess(SessionDescriptionInterface* description) override
    {
        connection->SetLocalDescription(make_ref_counted<IgnoreSet>().get(), description);
    }
    void OnFailure(RTCError) override {}
    PeerConnectionInterface* connection;
};

class PeerConnectionLifetime : public testing::Test {
protected:
    void SetUp() override
    {
        signaling = Thread::Create();
        signaling->Start();
        playout = Halvoren::Stream::AudioPlaybackDeviceModule::CreateForTest(AudioDeviceModule::kDummyAudio, nullptr);
        ASSERT_TRUE(playout);
        factory = CreatePeerConnectionFactory(nullptr, nullptr, signaling.get(), playout,
                                              Halvoren::CreateAudioEncoderFactory(),
                                              Halvoren::CreateAudioDecoderFactory(),
                                              Halvoren::CreateVideoEncoderFactory(),
                                              Halvoren::CreateVideoDecoderFactory(), nullptr, nullptr);
        ASSERT_TRUE(factory);
    }
    void TearDown() override { signaling->Stop(); }

    // Connections that gathered their candidates, then closed and released.
    void GatherAndRelease(int count)
    {
        std::vector<std::unique_ptr<GatheringPeer>> peers;
        std::vector<scoped_refptr<PeerConnectionInterface>> connections;
        // Closed on every way out, a failed check's early one included: until then the connections
        // call back the peers, which end with this scope.
        const auto closeAll = qScopeGuard([&] {
            for (const auto& connection : connections)
                connection->Close();
            connections.clear();
        });
        for (int i = 0; i < count; ++i) {
            peers.push_back(std::make_unique<GatheringPeer>());
            auto result = factory->CreatePeerConnectionOrError({}, PeerConnectionDependencies(peers.back().get()));
            ASSERT_TRUE(result.ok());
            connections.push_back(result.MoveValue());
            ASSERT_TRUE(connections.back()->CreateDataChannelOrError("probe", nullptr).ok());
            connections.back()->CreateOffer(make_ref_counted<ApplyOffer>(connections.back().get()).get(), {});
        }
        for (const auto& peer : peers)
            ASSERT_TRUE(WaitFor([&] { return peer->gathered.load(); }));
    }

    std::unique_ptr<Thread> signaling;
    scoped_refptr<Halvoren::Stream::AudioPlaybackDeviceModule> playout;
    scoped_refptr<PeerConnectionFactoryInterface> factory;
};

TEST_F(PeerConnectionLifetime, ReleasedConnectionsCloseTheirSockets)
{
    // The first connection brings up what stays for the process (GStreamer itself, its pools).
    GatherAndRelease(1);
    const size_t before = OpenFiles();
    GatherAndRelease(4);
    EXPECT_TRUE(WaitFor([&] { return OpenFiles() <= before; }))
        << OpenFiles() << " files open, " << before << " before";
}

} // namespace
