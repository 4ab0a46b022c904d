// Two peer connections in one process, 1080p30 generated frames over VP8: the latency from a frame
// entering the sending track to the decoded frame leaving the receiving track (median, 99th
// percentile), and the process CPU time per frame beside that of the encoder and decoder alone, whose
// difference is the layer's own cost; then the resident memory over twenty sessions one after another.
// Re-runs itself inside a private network namespace, so no packet leaves the machine.
#include "log/Logger.h"
#include "platform/DataLocation.h"
#include "rtc/codecs/DecodedImageCallback.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoDecoder.h"
#include "rtc/codecs/VideoDecoderFactoryTemplate.h"
#include "rtc/codecs/VideoEncoder.h"
#include "rtc/codecs/VideoEncoderFactoryTemplate.h"
#include "rtc/codecs/VpxCodecs.h"
#include "support/WaitFor.h"

#include "ResidentMemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <sys/resource.h>

using namespace Halvoren::RTC;
using Halvoren::Test::WaitFor;

namespace {

// Pushes numbered frames through a pair of connected peers and, separately, straight through a VP8
// encoder and decoder, so the two CPU figures can be compared. Session owns both peers and the
// thread they signal on; Connect must succeed before WarmUp and SendFrames are called. The number
// painted into each picture is read back by the Latency sink, which matches it to the noted send
// time. Callbacks arrive on other threads, so the state they share with the benchmark thread is
// atomic or behind a mutex. main first replaces the process with a copy inside the namespace, and
// only that copy runs benchmarks.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 300;
// Sixteen blocks of 32 pixels take 512 of the 1920 columns and hold numbers up to 65535, which
// must cover the warm-up numbers from 60000 too.
constexpr int kBits = 16;
constexpr int kBlock = 32;

// User plus system time of all threads of the process, so work on the peers' own threads is
// counted as well.
double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The frame number as black and white blocks in the top row; survives lossy coding.
scoped_refptr<I420Buffer> MakeFrame(int number)
{
    auto buffer = I420Buffer::Create(kWidth, kHeight);
    // A vertical ramp of luma 40 to 199 that moves by one row per frame, so successive pictures
    // differ and the encoder has something to code. Row 150 of frame 20 gets 40 + 170 % 160 = 50.
    for (int y = 0; y < kHeight; ++y)
        std::fill_n(buffer->MutableDataY() + y * buffer->StrideY(), kWidth, uint8_t(40 + (y + number) % 160));
    // The lowest bit is leftmost: number 5 gives white, black, white, then thirteen black blocks.
    // 235 and 16 are white and black in video-range luma.
    for (int bit = 0; bit < kBits; ++bit)
        for (int y = 0; y < kBlock; ++y)
            std::fill_n(buffer->MutableDataY() + y * buffer->StrideY() + bit * kBlock, kBlock,
                        uint8_t(number >> bit & 1 ? 235 : 16));
    // 128 is neutral chroma, which leaves the picture grey.
    std::fill_n(buffer->MutableDataU(), buffer->StrideU() * buffer->ChromaHeight(), 128);
    std::fill_n(buffer->MutableDataV(), buffer->StrideV() * buffer->ChromaHeight(), 128);
    return buffer;
}

// Samples the middle of each block, where coding errors from the edges reach least; bit 2 is read
// at column 80, row 16. The threshold of 128 lies about midway between 16 and 235, so a level may
// drift by roughly 100 before a bit flips. The layout must stay in step with MakeFrame.
int ReadNumber(const VideoFrame& frame)
{
    auto i420 = frame.video_frame_buffer()->ToI420();
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int centre = i420->DataY()[(kBlock / 2) * i420->StrideY() + bit * kBlock + kBlock / 2];
        number |= (centre > 128 ? 1 : 0) << bit;
    }
    return number;
}

// The using-declaration makes OnFrame public, so Session can push frames in directly.
class Source : public AdaptedVideoTrackSource {
public:
    using AdaptedVideoTrackSource::OnFrame;
};

// Receives B's decoded frames while the benchmark thread is sending. The mutex covers sentAt and
// samples, which both sides touch; received is atomic so the waits can poll it without the lock.
struct Latency : VideoSinkInterface<VideoFrame> {
    void OnFrame(const VideoFrame& frame) override
    {
        // Taken before the number is read, so converting and sampling the picture does not add to
        // the latency.
        const int64_t now = TimeMicros();
        const int number = ReadNumber(frame);
        std::lock_guard lock(mutex);
        auto sent = sentAt.find(number);
        // Warm-up frames have no entry and are only counted. Erasing the entry means a frame
        // number yields at most one sample per noted send.
        if (sent != sentAt.end()) {
            samples.push_back(double(now - sent->second) / 1000.0);
            sentAt.erase(sent);
        }
        ++received;
    }
    std::mutex mutex;
    std::map<int, int64_t> sentAt;
    std::vector<double> samples;
    std::atomic<int> received {0};
};

struct Peer : PeerConnectionObserver {
    void OnSignalingChange(PeerConnectionInterface::SignalingState) override {}
    void OnDataChannel(scoped_refptr<DataChannelInterface>) override {}
    void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState) override {}
    // The candidate is only lent for the duration of the call, so it is written out as text and
    // parsed into a copy this peer owns. Connect collects the copies from its own thread.
    void OnIceCandidate(const IceCandidateInterface* candidate) override
    {
        std::string text;
        candidate->ToString(&text);
        auto copy = CreateIceCandidate(candidate->sdp_mid(), candidate->sdp_mline_index(), text);
        std::lock_guard lock(mutex);
        candidates.push_back(std::move(copy));
    }
    void OnConnectionChange(PeerConnectionInterface::PeerConnectionState state) override { connection = state; }
    void OnTrack(scoped_refptr<RtpTransceiverInterface> transceiver) override
    {
        auto track = transceiver->receiver()->track();
        // Only B has a sink set; on A the pointer stays null and the track is ignored.
        if (track->kind() == MediaStreamTrackInterface::kVideoKind && sink)
            static_cast<VideoTrackInterface*>(track.get())->AddOrUpdateSink(sink, VideoSinkWants());
    }
    scoped_refptr<PeerConnectionInterface> pc;
    std::mutex mutex;
    std::vector<std::unique_ptr<IceCandidateInterface>> candidates;
    std::atomic<PeerConnectionInterface::PeerConnectionState> connection {PeerConnectionInterface::PeerConnectionState::kNew};
    VideoSinkInterface<VideoFrame>* sink = nullptr;
};

// Hands a created description from the signalling thread to the waiting one. OnSuccess receives
// ownership of the raw pointer. A failure leaves the description null, so Wait returns null once
// its 20 seconds are over, and callers must check for that.
struct Created : CreateSessionDescriptionObserver {
    void OnSuccess(SessionDescriptionInterface* desc) override
    {
        std::lock_guard lock(mutex);
        description.reset(desc);
        done.notify_all();
    }
    void OnFailure(RTCError) override {}
    std::unique_ptr<SessionDescriptionInterface> Wait()
    {
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so a description that arrived before Wait was
        // called is returned at once.
        done.wait_for(lock, std::chrono::seconds(20), [&] { return description != nullptr; });
        return std::move(description);
    }
    std::mutex mutex;
    std::condition_variable done;
    std::unique_ptr<SessionDescriptionInterface> description;
};

// Counts finished calls, whether they succeeded or failed. One observer serves all four calls of a
// handshake, so Connect waits for a running total of 2 after the offer and 4 after the answer.
struct Applied : SetSessionDescriptionObserver {
    void OnSuccess() override { ++count; }
    void OnFailure(RTCError) override { ++count; }
    std::atomic<int> count {0};
};

std::unique_ptr<VideoEncoderFactory> EncoderFactory()
{
    return std::make_unique<VideoEncoderFactoryTemplate<LibvpxVp8EncoderTemplateAdapter>>();
}
std::unique_ptr<VideoDecoderFactory> DecoderFactory()
{
    return std::make_unique<VideoDecoderFactoryTemplate<LibvpxVp8DecoderTemplateAdapter>>();
}

// Two peer connections of one factory, connected, A sending to B over VP8 at a fixed 4 Mbit/s; B's
// decoded frames go to the latency sink. Closed and released when it goes.
class Session {
public:
    Session()
    {
        signaling_->Start();
        // Both codec factories offer VP8 alone, so negotiation cannot settle on another video
        // codec. The signalling thread must already be running here.
        factory_ = CreatePeerConnectionFactory(nullptr, nullptr, signaling_.get(), nullptr, nullptr, nullptr,
                                               EncoderFactory(), DecoderFactory(), nullptr, nullptr);
        b_.sink = &latency;
    }
    // Connections are closed before they are released, and the signalling thread stops last
    // because the factory was built on it. The null checks cover a Connect that gave up before
    // creating the peers. The latency sink is the first member declared and so the last destroyed,
    // outliving the tracks that point to it.
    ~Session()
    {
        if (a_.pc)
            a_.pc->Close();
        if (b_.pc)
            b_.pc->Close();
        a_.pc = nullptr;
        b_.pc = nullptr;
        source_ = nullptr;
        factory_ = nullptr;
        signaling_->Stop();
    }

    bool Connect()
    {
        if (!factory_)
            return false;
        a_.pc = factory_->CreatePeerConnectionOrError({}, PeerConnectionDependencies(&a_)).MoveValue();
        b_.pc = factory_->CreatePeerConnectionOrError({}, PeerConnectionDependencies(&b_)).MoveValue();
        a_.pc->AddTrack(factory_->CreateVideoTrack(source_, "camera"), {"bench"});
        // Equal minimum and maximum pin the encoder's rate, so bandwidth estimation does not
        // change the load between runs. SetParameters expects the object that GetParameters just
        // returned, with changes made to it.
        RtpParameters parameters = a_.pc->GetSenders().front()->GetParameters();
        parameters.encodings[0].min_bitrate_bps = 4000000;
        parameters.encodings[0].max_bitrate_bps = 4000000;
        a_.pc->GetSenders().front()->SetParameters(parameters);

        auto applied = make_ref_counted<Applied>();
        auto offerObserver = make_ref_counted<Created>();
        a_.pc->CreateOffer(offerObserver.get(), {});
        auto offer = offerObserver->Wait();
        if (!offer)
            return false;
        // Each call takes ownership of the description it gets, so one side receives a clone and
        // the other the original.
        b_.pc->SetRemoteDescription(applied.get(), offer->Clone().release());
        a_.pc->SetLocalDescription(applied.get(), offer.release());
        // B can only answer once the offer is in place as its remote description.
        WaitFor([&] { return applied->count == 2; });
        auto answerObserver = make_ref_counted<Created>();
        b_.pc->CreateAnswer(answerObserver.get(), {});
        auto answer = answerObserver->Wait();
        if (!answer)
            return false;
        a_.pc->SetRemoteDescription(applied.get(), answer->Clone().release());
        b_.pc->SetLocalDescription(applied.get(), answer.release());
        WaitFor([&] { return applied->count == 4; });
        // Candidates both ways until connected.
        return WaitFor([&] {
            // Candidates keep arriving while gathering goes on, so each poll passes on what has
            // come in since the last one. Clearing the list keeps a candidate from being added
            // twice.
            for (auto [from, to] : {std::pair(&a_, &b_), std::pair(&b_, &a_)}) {
                std::lock_guard lock(from->mutex);
                for (auto& candidate : from->candidates)
                    to->pc->AddIceCandidate(candidate.get());
                from->candidates.clear();
            }
            return a_.connection == PeerConnectionInterface::PeerConnectionState::kConnected;
        });
    }

    // Frames until the first few arrive (key frame, jitter buffer).
    void WarmUp()
    {
        // Numbers 60000 to 60299 stay clear of the measured ones, which start at 0, and still fit
        // in 16 bits. The loop gives up after 300 frames, about ten seconds, if fewer than five
        // arrive.
        for (int n = 0; latency.received < 5 && n < 300; ++n) {
            Send(60000 + n, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    }

    // Frames numbered from 0 at 30 per second; each one's send time is noted when measured.
    void SendFrames(int count, bool measured)
    {
        auto next = std::chrono::steady_clock::now();
        for (int n = 0; n < count; ++n) {
            Send(n, measured);
            // The deadline advances by a fixed step rather than from the present time, so the time
            // spent drawing and sending does not slow the rate: 300 frames take about ten seconds.
            next += std::chrono::microseconds(33333);
            std::this_thread::sleep_until(next);
        }
    }

    Latency latency;

private:
    void Send(int number, bool measured)
    {
        auto buffer = MakeFrame(number);
        if (measured) {
            std::lock_guard lock(latency.mutex);
            // Noted before the frame is handed over, or a quick decode could find no entry.
            // Drawing is already done, so it is not part of the latency.
            latency.sentAt[number] = TimeMicros();
        }
        source_->OnFrame(VideoFrame::Builder().set_video_frame_buffer(buffer).set_timestamp_us(TimeMicros()).build());
    }

    std::unique_ptr<Thread> signaling_ = Thread::Create();
    scoped_refptr<PeerConnectionFactoryInterface> factory_;
    scoped_refptr<Source> source_ = make_ref_counted<Source>();
    Peer a_, b_;
};

void Loopback(benchmark::State& state)
{
    Session session;
    if (!session.Connect()) {
        state.SkipWithError("the peer connections did not connect");
        return;
    }
    session.WarmUp();
    Latency& latency = session.latency;
    double cpu = 0;
    int received = 0;
    for (auto _ : state) {
        // The counter already includes warm-up frames, so only the difference belongs to this
        // iteration.
        const int receivedBefore = latency.received;
        const double cpuBefore = ProcessCpuSeconds();
        session.SendFrames(kFrames, true);
        // Lets frames still in flight arrive. The outcome is not checked: lost frames simply show
        // as a frames_received below 300.
        WaitFor([&] { return latency.received >= receivedBefore + kFrames; }, 2000);
        cpu += ProcessCpuSeconds() - cpuBefore;
        received += latency.received - receivedBefore;
    }
    std::sort(latency.samples.begin(), latency.samples.end());
    if (latency.samples.empty()) {
        state.SkipWithError("no frame arrived");
        return;
    }
    // With 300 sorted samples the median is index 150 and the 99th percentile index 297.
    state.counters["latency_median_ms"] = latency.samples[latency.samples.size() / 2];
    state.counters["latency_p99_ms"] = latency.samples[std::min(latency.samples.size() - 1, latency.samples.size() * 99 / 100)];
    state.counters["frames_received"] = received;
    // Divided by frames sent, not received, which matches the divisor in CodecsAlone.
    state.counters["process_cpu_ms_per_frame"] = cpu * 1000.0 / (kFrames * double(state.iterations()));
}
BENCHMARK(Loopback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Twenty sessions one after another, each connected, sending two seconds of frames and closed: what
// the process keeps of each is the growth of its resident memory once the first few filled the
// process-wide caches and pools.
void LoopbackSessionsMemory(benchmark::State& state)
{
    constexpr int kSessions = 20;
    for (auto _ : state) {
        Halvoren::Bench::ResidentMemoryCurve curve(5);
        for (int i = 0; i < kSessions; ++i) {
            {
                Session session;
                if (!session.Connect()) {
                    state.SkipWithError("the peer connections did not connect");
                    return;
                }
                session.WarmUp();
                session.SendFrames(60, false);
            }
            // Sampled after the inner scope has destroyed the session, so the figure shows what
            // remains rather than what a live session uses.
            curve.Sample();
        }
        curve.Report(state, "loopback sessions");
    }
}
BENCHMARK(LoopbackSessionsMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames through the encoder and decoder alone, at the same rates: what the codecs cost.
struct CodecCallbacks : EncodedImageCallback, DecodedImageCallback {
    // Keeps the latest encoded image for the loop in CodecsAlone, which decodes it straight after
    // Encode returns and so relies on this callback having run by then.
    Result OnEncodedImage(const EncodedImage& image, const CodecSpecificInfo*) override
    {
        last = image;
        return Result(Result::OK);
    }
    int32_t Decoded(VideoFrame&) override
    {
        ++decoded;
        return 0;
    }
    EncodedImage last;
    int decoded = 0;
};

void CodecsAlone(benchmark::State& state)
{
    auto encoder = EncoderFactory()->CreateVideoEncoder(SdpVideoFormat("VP8"));
    auto decoder = DecoderFactory()->CreateVideoDecoder(SdpVideoFormat("VP8"));
    VideoCodec codec;
    codec.codecType = kVideoCodecVP8;
    codec.width = kWidth;
    codec.height = kHeight;
    codec.maxFramerate = 30;
    // These two are in kilobits per second, while SetBitrate below takes bits: 4000 and 4000000
    // are the same rate, and the one Session pins.
    codec.startBitrate = 4000;
    codec.maxBitrate = 4000;
    codec.numberOfSimulcastStreams = 1;
    CodecCallbacks callbacks;
    if (encoder->InitEncode(&codec, VideoEncoder::Settings(VideoEncoder::Capabilities(false), 2, 1200)) != 0) {
        state.SkipWithError("encoder");
        return;
    }
    VideoBitrateAllocation allocation;
    allocation.SetBitrate(0, 0, 4000000);
    encoder->SetRates(VideoEncoder::RateControlParameters(allocation, 30.0));
    encoder->RegisterEncodeCompleteCallback(&callbacks);
    VideoDecoder::Settings settings;
    settings.set_codec_type(kVideoCodecVP8);
    settings.set_number_of_cores(2);
    decoder->Configure(settings);
    decoder->RegisterDecodeCompleteCallback(&callbacks);
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuSeconds();
        auto next = std::chrono::steady_clock::now();
        for (int n = 0; n < kFrames; ++n) {
            // The decoder needs a key frame to start from; the rest are delta frames, as in an
            // ordinary stream.
            const std::vector<VideoFrameType> types {n == 0 ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta};
            // Drawing the frame is inside the measured CPU time here as it is in Loopback, so it
            // cancels out when the two figures are subtracted.
            encoder->Encode(VideoFrame::Builder().set_video_frame_buffer(MakeFrame(n)).set_timestamp_us(TimeMicros()).build(), &types);
            decoder->Decode(callbacks.last, false, 0);
            next += std::chrono::microseconds(33333);
            std::this_thread::sleep_until(next);
        }
        cpu += ProcessCpuSeconds() - cpuBefore;
    }
    encoder->Release();
    decoder->Release();
    state.counters["codec_cpu_ms_per_frame"] = cpu * 1000.0 / (kFrames * double(state.iterations()));
    state.counters["frames_decoded"] = callbacks.decoded;
}
BENCHMARK(CodecsAlone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // ICE of two peers in one process: inside a namespace of our own with a veth pair.
    if (!std::getenv("HALVOREN_BENCH_IN_NETNS")) {
        // env sets the two variables and then starts the namespace runner with this binary and its
        // arguments. The second variable makes the new process skip this branch instead of
        // starting itself again.
        std::vector<char*> args {const_cast<char*>("env"), const_cast<char*>("HALVOREN_NETNS_VETH=1"),
                                 const_cast<char*>("HALVOREN_BENCH_IN_NETNS=1"), const_cast<char*>(HALVOREN_NETNS_RUN)};
        // readlink writes no terminator; the zeroed buffer and the one byte held back supply it.
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof(self) - 1) > 0)
            args.push_back(self);
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        // On success this does not return, so the line after it is reached only when env could not
        // be started.
        execvp("env", args.data());
        return 1;
    }
    // HOME is redirected before anything below can look it up, so files placed under the home
    // directory land in a temporary one, which is removed when main returns.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    Halvoren::DataLocation::Get();
    QCoreApplication app(argc, argv);
    Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Error);
    // Removes the benchmark flags it recognises from argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
