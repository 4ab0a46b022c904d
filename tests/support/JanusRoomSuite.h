#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/StreamCapture.h"
#include "core/room/FakeRoomDelegate.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "support/GeneratedCapture.h"
#include "support/JanusSuite.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {

// A suite's Janus and the room of this process joined to it: a client named "sender" publishes the
// capture under test, every other client a generated camera, and a second client receives the
// sender's stream. Every client leaves before the room stops.
template <class Suite>
class JanusRoomSuite : public JanusSuite<Suite> {
protected:
    using SenderCapture = std::function<std::shared_ptr<StreamCapture>(const std::string& streamId)>;

    // Called by the suite's SetUp once whatever the room's start needs is in place.
    void StartRoom(SenderCapture senderCapture)
    {
        media = std::make_shared<FakeRoomDelegate>("", "", "");
        VideoRoom::Instance()->Init(media);
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [senderCapture = std::move(senderCapture), generated = GeneratedCapture::Factory(160, 120)](
                const std::string& streamId, const StreamSettings& settings) {
                if (streamId.find("sender") == std::string::npos)
                    return generated(streamId, settings);
                return senderCapture(streamId);
            });
    }

    void LeaveAll()
    {
        for (auto& connection : connections) {
            connection->Disconnect();
            connection->Terminate();
        }
        connections.clear();
        delegates.clear();
    }

    void TearDown() override
    {
        LeaveAll();
        VideoRoom::Instance()->Terminate();
    }

    std::shared_ptr<PublishingDelegate> Join(const std::string& room, const std::string& user)
    {
        auto delegate = std::make_shared<PublishingDelegate>(room, user, "5a1c0e7e-1d2b-4c3d-9e4f-" + user + "|" + user);
        ServerConnectionParameters serverParameters;
        serverParameters.signalingUrl = this->server->Url();
        serverParameters.serverKind = 3;
        GenericJanusVideoRoomParameters parameters;
        parameters.roomId = room;
        auto connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), delegate,
                                                                serverParameters, parameters, true,
                                                                SubscriptionOptions());
        connection->Init();
        EXPECT_TRUE(connection->Connect());
        connections.push_back(connection);
        delegates.push_back(delegate); // the connection holds it weakly
        return delegate;
    }

    // The sender joins the room, then the receiver, which gets the sender's stream; null (with the
    // failure recorded) when a step does not happen.
    RTC::scoped_refptr<RTC::MediaStreamInterface> ReceiveSendersStream(const std::string& room, DebugLog& log)
    {
        auto sender = Join(room, "sender");
        if (!WaitFor([&] { return sender->Count("RoomConnectionComplete") == 1; }, 15000)) {
            ADD_FAILURE() << "the sender did not join\n" << log.Text();
            return nullptr;
        }
        auto receiver = Join(room, "receiver");
        if (!WaitFor([&] { return receiver->LastParticipantList().size() == 1; }, 15000)) {
            ADD_FAILURE() << "the receiver did not see the sender\n" << log.Text();
            return nullptr;
        }
        const std::string streamId = receiver->LastParticipantList()[0];
        if (!WaitFor([&] { return media->Count("OnIncomingStreamAdded:" + streamId) > 0; }, 20000)) {
            ADD_FAILURE() << "the sender's stream " << streamId << " did not arrive\n" << log.Text();
            return nullptr;
        }
        return VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(streamId);
    }

    RoomMediaServices services;
    std::shared_ptr<FakeRoomDelegate> media;
    std::vector<std::shared_ptr<VideoRoomConnection>> connections;
    std::vector<std::shared_ptr<PublishingDelegate>> delegates;
};

// Feeds a remote stream's first video track, and its first audio track when given an audio sink, to
// the sinks for as long as it lives; declared after the sinks, it lets go of them before they go.
class StreamWatch {
public:
    StreamWatch(RTC::scoped_refptr<RTC::MediaStreamInterface> stream, RTC::VideoSinkInterface<RTC::VideoFrame>* video,
                RTC::AudioTrackSinkInterface* audio = nullptr)
        : stream_(std::move(stream)), video_(video), audio_(audio)
    {
        stream_->GetVideoTracks().front()->AddOrUpdateSink(video_, RTC::VideoSinkWants());
        if (audio_)
            stream_->GetAudioTracks().front()->AddSink(audio_);
    }
    ~StreamWatch()
    {
        stream_->GetVideoTracks().front()->RemoveSink(video_);
        if (audio_)
            stream_->GetAudioTracks().front()->RemoveSink(audio_);
    }
    StreamWatch(const StreamWatch&) = delete;
    StreamWatch& operator=(const StreamWatch&) = delete;

private:
    RTC::scoped_refptr<RTC::MediaStreamInterface> stream_;
    RTC::VideoSinkInterface<RTC::VideoFrame>* video_;
    RTC::AudioTrackSinkInterface* audio_;
};

} // namespace Halvoren::Test
