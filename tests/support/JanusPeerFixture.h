#pragma once

#include "codecs/AudioCodecFactories.h"
#include "rtc/audio/AudioDeviceModule.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/codecs/VideoDecoderFactoryTemplate.h"
#include "rtc/codecs/VideoEncoderFactoryTemplate.h"
#include "rtc/codecs/VpxCodecs.h"
#include "support/DescriptionObservers.h"
#include "support/JanusServer.h"
#include "support/JanusSignalling.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>


#include <memory>
#include <string>

namespace Halvoren::Test {

// A Janus of the test's own, a session on it, and a publisher and a subscriber peer connection on one
// factory (the system's audio codecs, VP8 video), with the offer/answer and trickle steps every Janus
// media test takes. Peer is the test's observer, a JanusPeer.
template <class Peer>
class JanusPeerFixture : public testing::Test {
protected:
    static constexpr int kTimeoutMs = 20000;

    // playout: the device module received audio is pulled through; null for none.
    void SetUpPeers(RTC::scoped_refptr<RTC::AudioDeviceModule> playout = nullptr, JanusServer::Options options = {})
    {
        janus_ = std::make_unique<JanusServer>(std::move(options));
        ASSERT_TRUE(janus_->Start()) << janus_->LogText();
        signaling_ = RTC::Thread::Create();
        signaling_->Start();
        factory_ = RTC::CreatePeerConnectionFactory(
            nullptr, nullptr, signaling_.get(), playout, CreateAudioEncoderFactory(), CreateAudioDecoderFactory(),
            std::make_unique<RTC::VideoEncoderFactoryTemplate<RTC::LibvpxVp8EncoderTemplateAdapter>>(),
            std::make_unique<RTC::VideoDecoderFactoryTemplate<RTC::LibvpxVp8DecoderTemplateAdapter>>(), nullptr,
            nullptr);
        ASSERT_TRUE(factory_);
        for (Peer* peer : {&publisher_, &subscriber_}) {
            auto result = factory_->CreatePeerConnectionOrError({}, RTC::PeerConnectionDependencies(peer));
            ASSERT_TRUE(result.ok());
            peer->pc = result.MoveValue();
        }
        ASSERT_TRUE(signalling_.Open(janus_->Url()));
        ASSERT_NE(signalling_.CreateSession(), 0u);
    }

    void TearDown() override
    {
        for (Peer* peer : {&publisher_, &subscriber_})
            if (peer->pc)
                peer->pc->Close();
        if (signaling_)
            signaling_->Stop();
        if (janus_)
            janus_->Stop();
    }

    // Creates an offer or answer, applies it locally and returns its text; empty on failure.
    std::string Describe(Peer& peer, bool offer)
    {
        auto created = RTC::make_ref_counted<DescriptionCreated>();
        offer ? peer.pc->CreateOffer(created.get(), {}) : peer.pc->CreateAnswer(created.get(), {});
        std::unique_ptr<RTC::SessionDescriptionInterface> description;
        EXPECT_TRUE(WaitFor([&] { return (description = created->Take()) != nullptr; }, kTimeoutMs))
            << created->Failure();
        if (!description)
            return {};
        std::string text;
        description->ToString(&text);
        Apply(peer, true, description.release());
        return text;
    }

    void Apply(Peer& peer, bool local, RTC::SessionDescriptionInterface* description)
    {
        ASSERT_TRUE(description);
        auto applied = RTC::make_ref_counted<DescriptionApplied>();
        local ? peer.pc->SetLocalDescription(applied.get(), description)
              : peer.pc->SetRemoteDescription(applied.get(), description);
        EXPECT_TRUE(WaitFor([&] { return applied->successes + applied->failures > 0; }, kTimeoutMs));
        EXPECT_EQ(applied->failures, 0) << applied->Failure();
    }

    // Our candidates go to Janus as trickle messages; Janus's are in its descriptions.
    void TrickleUntilComplete(Peer& peer, uint64_t handle)
    {
        EXPECT_TRUE(WaitFor([&] { return peer.Trickle(signalling_, handle); }, kTimeoutMs));
    }

    // Joins the handle to the room as a subscriber of the feed and returns Janus's answer. Janus lists
    // a feed only once the publisher's media is up there, which can be a little after our side sees
    // the connection; until then it answers error 428.
    JanusSignalling::json Subscribe(uint64_t handle, int room, uint64_t feed)
    {
        JanusSignalling::json answer;
        EXPECT_TRUE(WaitFor(
            [&] {
                answer = signalling_.PluginMessage(handle, {{"request", "join"}, {"ptype", "subscriber"}, {"room", room},
                                                            {"streams", JanusSignalling::json::array({{{"feed", feed}}})}});
                return answer.contains("jsep") || answer["plugindata"]["data"].value("error_code", 0) != 428;
            },
            kTimeoutMs));
        return answer;
    }

    std::unique_ptr<JanusServer> janus_;
    std::unique_ptr<RTC::Thread> signaling_;
    RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface> factory_;
    JanusSignalling signalling_;
    Peer publisher_, subscriber_;
};

} // namespace Halvoren::Test
