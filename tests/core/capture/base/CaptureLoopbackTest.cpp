// A capture's tracks published on one peer connection of our layer and received on a second one in
// the same process (inside a network namespace of the test's own): its frames and tone arrive, and
// switched off it sends black frames and silence instead.
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "audio/AudioPlaybackDeviceModule.h"
#include "audio/AudioSegment.h"
#include "codecs/AudioCodecFactories.h"
#include "codecs/VideoCodecFactories.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoderFactory.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "support/AudioTone.h"
#include "support/DescriptionObservers.h"
#include "support/TestCapture.h"
#include "support/VideoPattern.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

using namespace RTC;

// What arrives on the receiving side: frame luma and the loudness of the audio.
struct Received : VideoSinkInterface<VideoFrame>, AudioTrackSinkInterface {
    // Converts the picture before taking the lock, so the test thread is never held up by the
    // conversion. The centre sample is found through the stride, not the width, because rows may
    // be padded: a 320x180 frame reads row 90, column 160.
    void OnFrame(const VideoFrame& frame) override
    {
        const auto i420 = frame.video_frame_buffer()->ToI420();
        std::lock_guard lock(mutex);
        ++frames;
        lastCentreLuma = i420->DataY()[(i420->height() / 2) * i420->StrideY() + i420->width() / 2];
        width = frame.width();
    }
    // The count is per channel, so a block holds channels * count interleaved samples. Samples are
    // widened to int before abs, since -32768 has no positive int16_t counterpart. Only the peak
    // of the latest block is kept, which lets a later silence show.
    void OnData(const void* data, int bits, int, size_t channels, size_t count) override
    {
        if (bits != 16)
            return;
        const auto* samples = static_cast<const int16_t*>(data);
        int peak = 0;
        for (size_t i = 0; i < channels * count; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        std::lock_guard lock(mutex);
        ++blocks;
        lastPeak = peak;
    }
    // Runs f under the lock, so one call sees fields that belong together. It returns by value,
    // and f must not call Read again because the mutex is not recursive.
    template <typename F> auto Read(F f)
    {
        std::lock_guard lock(mutex);
        return f(*this);
    }
    std::mutex mutex;
    int frames = 0;
    // -1 means that no frame has arrived yet, as no luma sample can have that value; lastPeak
    // starts the same way.
    int lastCentreLuma = -1;
    int width = 0;
    int blocks = 0;
    int lastPeak = -1;
};

// The connection keeps a plain pointer to its observer, so a peer has to outlive the callbacks of
// its connection.
struct CapturePeer : PeerConnectionObserver {
    void OnSignalingChange(PeerConnectionInterface::SignalingState) override {}
    void OnDataChannel(scoped_refptr<DataChannelInterface>) override {}
    void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState) override {}
    void OnRenegotiationNeeded() override {}
    // The candidate belongs to the connection and is valid only during this call. It is therefore
    // copied by way of its text form; an entry that does not parse is null, and PassCandidates
    // skips it.
    void OnIceCandidate(const IceCandidateInterface* candidate) override
    {
        std::string text;
        candidate->ToString(&text);
        std::lock_guard lock(mutex);
        candidates.push_back(CreateIceCandidate(candidate->sdp_mid(), candidate->sdp_mline_index(), text));
    }
    // Written on the signaling thread and polled by the test thread without the mutex, hence the
    // atomic.
    void OnConnectionChange(PeerConnectionInterface::PeerConnectionState state) override { connectionState = state; }
    // Runs once for the video and once for the audio track of the remote offer. The kind decides
    // which downcast is valid, and the stored references keep the tracks alive while the sink is
    // attached.
    void OnTrack(scoped_refptr<RtpTransceiverInterface> transceiver) override
    {
        auto track = transceiver->receiver()->track();
        std::lock_guard lock(mutex);
        if (track->kind() == MediaStreamTrackInterface::kVideoKind) {
            video = scoped_refptr<VideoTrackInterface>(static_cast<VideoTrackInterface*>(track.get()));
            video->AddOrUpdateSink(&received, VideoSinkWants());
        } else {
            audio = scoped_refptr<AudioTrackInterface>(static_cast<AudioTrackInterface*>(track.get()));
            audio->AddSink(&received);
        }
    }
    // Hands the candidates gathered so far to the other side.
    void PassCandidates(CapturePeer& other)
    {
        std::vector<std::unique_ptr<IceCandidateInterface>> taken;
        {
            // The list is swapped out under the lock and handed over after it is released.
            // AddIceCandidate waits for the signaling thread, which may itself be waiting for this
            // mutex in OnIceCandidate. The swap also means that each candidate is passed on once.
            std::lock_guard lock(mutex);
            taken.swap(candidates);
        }
        for (auto& candidate : taken)
            if (candidate)
                other.connection->AddIceCandidate(candidate.get());
    }

    scoped_refptr<PeerConnectionInterface> connection;
    std::mutex mutex;
    std::vector<std::unique_ptr<IceCandidateInterface>> candidates;
    std::atomic<PeerConnectionInterface::PeerConnectionState> connectionState {PeerConnectionInterface::PeerConnectionState::kNew};
    scoped_refptr<VideoTrackInterface> video;
    scoped_refptr<AudioTrackInterface> audio;
    Received received;
};

// A camera-like source: a grey picture of the given luma and a loud 440 Hz tone, 10 ms at a time.
class Source {
public:
    explicit Source(StreamCapture& capture) : capture_(capture), thread_([this] { Run(); }) {}
    // The join ensures that no broadcast is still running when the destructor returns; the capture
    // must live at least that long.
    ~Source()
    {
        running_ = false;
        thread_.join();
    }

private:
    void Run()
    {
        // Deadlines are absolute and advance by 10 ms, so time spent on a block does not add up as
        // drift.
        auto next = std::chrono::steady_clock::now();
        for (int tick = 0; running_; ++tick) {
            // 480 samples are 10 ms at 48 kHz. The start offset keeps the sine continuous between
            // blocks: tick 3 begins at sample 1440.
            auto block = Tone(48000, 2, 440, 12000, size_t(tick) * 480, 480);
            capture_.BroadcastAudio(S16Segment(block, 48000, 2, TimeMillis()), false);
            // A picture goes out on every third tick, that is every 30 ms or about 33 per second.
            if (tick % 3 == 0) {
                auto buffer = I420Buffer::Create(320, 180);
                // Whole strides are filled, padding included. Chroma has half the rows, 90 of 180,
                // and 128 is its neutral value, so the picture is plain grey.
                std::fill_n(buffer->MutableDataY(), buffer->StrideY() * 180, 200);
                std::fill_n(buffer->MutableDataU(), buffer->StrideU() * 90, 128);
                std::fill_n(buffer->MutableDataV(), buffer->StrideV() * 90, 128);
                capture_.BroadcastVideoFrame(
                    VideoFrame::Builder().set_video_frame_buffer(buffer).set_timestamp_us(TimeMicros()).build(), false);
            }
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    }

    StreamCapture& capture_;
    std::atomic<bool> running_ {true};
    // Declared last, so that capture_ and running_ are initialised before the thread starts using
    // them.
    std::thread thread_;
};

TEST(CaptureLoopbackTest, MediaArrivesAndSwitchedOffIsBlackAndSilent)
{
    auto signaling = Thread::Create();
    signaling->Start();
    auto playout = Stream::AudioPlaybackDeviceModule::CreateForTest(AudioDeviceModule::kDummyAudio, nullptr);
    // Only the signaling thread is supplied; with null network and worker threads the factory
    // creates its own.
    auto factory = CreatePeerConnectionFactory(nullptr, nullptr, signaling.get(), playout, CreateAudioEncoderFactory(),
                                               CreateAudioDecoderFactory(), CreateVideoEncoderFactory(),
                                               CreateVideoDecoderFactory(), nullptr, nullptr);
    ASSERT_TRUE(factory);
    CapturePeer sender;
    CapturePeer receiver;
    for (CapturePeer* peer : {&sender, &receiver}) {
        auto result = factory->CreatePeerConnectionOrError({}, PeerConnectionDependencies(peer));
        ASSERT_TRUE(result.ok());
        peer->connection = result.MoveValue();
    }

    // A device stream (not the user's camera) of 720p: switched off it sends black 1280x720 frames.
    TestCapture capture({}, 0);
    capture.settings.video.resolution = k720p;
    capture.settings.audio.sampleRate = StreamAudioSampleRate48000;
    capture.settings.audio.channelLayout = StreamAudioChannelLayoutStereo;
    capture.ApplySettings(capture.settings);
    // Both tracks are added before the offer is created, so a single negotiation covers them.
    ASSERT_TRUE(sender.connection->AddTrack(capture.CreateVideoTrack(factory, "s|1"), {"s|1"}).ok());
    ASSERT_TRUE(sender.connection->AddTrack(capture.CreateAudioTrack(factory, "s|1"), {"s|1"}).ok());
    EXPECT_EQ(capture.GetVideoTrack()->id(), "video_track_s|1");

    // Offer and answer, then the candidates both ways as they come.
    auto offer = make_ref_counted<DescriptionCreated>();
    sender.connection->CreateOffer(offer.get(), {});
    ASSERT_TRUE(WaitFor([&] { return offer->Done(); })) << offer->Failure();
    std::string offerText;
    auto offerDescription = offer->Take();
    ASSERT_TRUE(offerDescription);
    // The text is taken first because SetLocalDescription takes ownership of the released
    // description. The other side parses its own copy from that text.
    offerDescription->ToString(&offerText);
    auto setLocal = make_ref_counted<DescriptionApplied>();
    auto setRemote = make_ref_counted<DescriptionApplied>();
    sender.connection->SetLocalDescription(setLocal.get(), offerDescription.release());
    receiver.connection->SetRemoteDescription(setRemote.get(),
                                              CreateSessionDescription(SdpType::kOffer, offerText).release());
    ASSERT_TRUE(WaitFor([&] { return setLocal->successes == 1 && setRemote->successes == 1; }))
        << setLocal->Failure() << setRemote->Failure();
    auto answer = make_ref_counted<DescriptionCreated>();
    receiver.connection->CreateAnswer(answer.get(), {});
    ASSERT_TRUE(WaitFor([&] { return answer->Done(); })) << answer->Failure();
    std::string answerText;
    auto answerDescription = answer->Take();
    ASSERT_TRUE(answerDescription);
    answerDescription->ToString(&answerText);
    // The same two observers are used again, so their success counts go from 1 to 2.
    receiver.connection->SetLocalDescription(setLocal.get(), answerDescription.release());
    sender.connection->SetRemoteDescription(setRemote.get(),
                                            CreateSessionDescription(SdpType::kAnswer, answerText).release());
    ASSERT_TRUE(WaitFor([&] { return setLocal->successes == 2 && setRemote->successes == 2; }))
        << setLocal->Failure() << setRemote->Failure();
    // Each poll also passes on the candidates gathered since the last one. This comes after both
    // descriptions are set, because a connection rejects candidates while it has no remote
    // description.
    const auto connected = [&] {
        sender.PassCandidates(receiver);
        receiver.PassCandidates(sender);
        return sender.connectionState == PeerConnectionInterface::PeerConnectionState::kConnected;
    };
    ASSERT_TRUE(WaitFor(connected));

    {
        // The inner scope ends the source's thread before the capture is shut down.
        Source source(capture);
        // The picture and the tone arrive.
        ASSERT_TRUE(WaitFor([&] { return receiver.received.Read([](Received& r) { return r.frames >= 10 && r.blocks >= 50; }); }));
        // The codecs are lossy, so the limits are loose: luma 193 to 207 passes for 200, and a
        // peak above 5000 for a tone of amplitude 12000.
        ASSERT_TRUE(WaitFor([&] {
            return receiver.received.Read([](Received& r) { return std::abs(r.lastCentreLuma - 200) < 8 && r.lastPeak > 5000; });
        }));
        // While enabled, the track carries the source's own 320 pixels, not the 1280 of the
        // settings, so the width also tells the two states apart below.
        EXPECT_EQ(receiver.received.Read([](Received& r) { return r.width; }), 320);

        // Switched off: black frames of the stream's size and silence, while the source goes on.
        capture.SetVideoCaptureEnabled(false);
        capture.SetAudioCaptureEnabled(false);
        // Black is about 16 in limited range, hence the limit of 24. All three conditions must
        // hold in one reading. On failure the message packs both values into one number: luma 200
        // and peak 12000 print as 20012000.
        ASSERT_TRUE(WaitFor([&] {
            return receiver.received.Read(
                [](Received& r) { return r.width == 1280 && r.lastCentreLuma < 24 && r.lastPeak < 50; });
        })) << receiver.received.Read([](Received& r) { return r.lastCentreLuma * 100000 + r.lastPeak; });
        // More than 20 further blocks must arrive before the peak is read again, which shows that
        // silence is being sent and the audio has not merely stopped.
        const int blocksBefore = receiver.received.Read([](Received& r) { return r.blocks; });
        ASSERT_TRUE(WaitFor([&] { return receiver.received.Read([&](Received& r) { return r.blocks > blocksBefore + 20; }); }));
        EXPECT_LT(receiver.received.Read([](Received& r) { return r.lastPeak; }), 50);
    }
    // The signaling thread stops last because Close is carried out on it.
    capture.ShutDownCapture();
    sender.connection->Close();
    receiver.connection->Close();
    signaling->Stop();
}

} // namespace
} // namespace Halvoren::Test
