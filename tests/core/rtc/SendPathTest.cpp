// The video sender's way to the network: frames that wait for a busy encoder, the pacing of a frame's
// packets, and socket buffers that take a frame larger than the kernel's default.
#include "rtc/codecs/EncodedImage.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/codecs/VideoEncoder.h"
#include "rtc/codecs/VideoEncoderFactory.h"
#include "rtc/gst/GstUtils.h"
#include "rtc/gst/MediaStreams.h"
#include "rtc/gst/NiceAgent.h"
#include "rtc/gst/RetransmissionBuffer.h"
#include "rtc/gst/RtpPacer.h"
#include "rtc/gst/Transceiver.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/video/I420Buffer.h"
#include "RtpTestPacket.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Halvoren::RTC;
using Halvoren::RTC::Gst::RtpPacer;

namespace {

TEST(RtpPacer, SpreadsPacketsAtItsRateAfterOneBurst)
{
    struct Case {
        const char* what;
        int targetBps;
        bool linkLimited;
        int packets;
        size_t bytes;
        int64_t expectedLastWaitUs; // the last packet's wait, all of them ready at once
    };
    // 1200-byte packets. At 25 Mbit/s the pace is 62.5 Mbit/s, 153.6 µs a packet; below 8 Mbit/s the
    // floor of 20 Mbit/s holds, 480 µs a packet, unless the link limits the target: then at 1 Mbit/s
    // the pace is 2.5 Mbit/s, 3840 µs, and it follows the target down past what a 300 kbit/s link
    // carries: at 100 kbit/s 250 kbit/s, 38.4 ms (a floor of 500 kbit/s sent a key frame into such a
    // link at nearly twice its rate), until its own floor of 50 kbit/s, 192 ms. The first 5 ms go at once.
    for (const auto& c : {Case {"one small frame goes at once", 25'000'000, false, 10, 1200, 0},
                          Case {"a key frame at 25 Mbit/s", 25'000'000, false, 300, 1200, 299 * 153 - 5000},
                          Case {"a key frame at the floor", 1'000'000, false, 40, 1200, 39 * 480 - 5000},
                          Case {"a key frame at 1 Mbit/s the link allows", 1'000'000, true, 40, 1200, 39 * 3840 - 5000},
                          Case {"a key frame at 100 kbit/s the link allows", 100'000, true, 10, 1200, 9 * 38400 - 5000},
                          Case {"a key frame at the link's floor", 10'000, true, 4, 1200, 3 * 192000 - 5000}}) {
        RtpPacer pacer;
        pacer.SetTargetBitrate(c.targetBps);
        pacer.SetLinkLimited(c.linkLimited);
        const int64_t now = 1'000'000;
        // An idle line: the pacer has not sent for a while.
        int64_t wait = 0;
        int64_t previous = 0;
        for (int i = 0; i < c.packets; ++i) {
            wait = pacer.Book(c.bytes, now);
            EXPECT_GE(wait, previous) << c.what << ": packet " << i;
            previous = wait;
        }
        EXPECT_NEAR(double(wait), double(std::max<int64_t>(0, c.expectedLastWaitUs)), 300.0) << c.what;
    }
}

TEST(RtpPacer, IdleTimeEarnsOneBurstOnly)
{
    RtpPacer pacer;
    pacer.SetTargetBitrate(25'000'000);
    for (int i = 0; i < 100; ++i)
        pacer.Book(1200, 0);
    // Ten seconds later: 5 ms of credit, not ten seconds of it.
    int64_t wait = 0;
    for (int i = 0; i < 100; ++i)
        wait = pacer.Book(1200, 10'000'000);
    EXPECT_NEAR(double(wait), 99 * 153.6 - 5000, 300.0);
}

// A key frame's worth of RTP packets pushed as one buffer list, as payloaders push a frame: through
// the pacing element they come out one by one, all of them, in order.
TEST(RtpPacingElement, KeepsAFramesPacketsInOrderAndComplete)
{
    ASSERT_TRUE(Halvoren::RTC::Gst::EnsureInitialized());
    constexpr int kPackets = 400;
    auto pacer = std::make_shared<RtpPacer>();
    pacer->SetTargetBitrate(100'000'000);
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    GstElement* pacing = Halvoren::RTC::Gst::MakePacingElement(pacer);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    ASSERT_TRUE(pipeline && source && pacing && sink);
    GstCaps* caps = gst_caps_from_string("application/x-rtp,media=video,encoding-name=VP9,clock-rate=90000,payload=96");
    g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    g_object_set(sink, "sync", FALSE, "max-buffers", 0u, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, pacing, sink, nullptr);
    ASSERT_TRUE(gst_element_link_many(source, pacing, sink, nullptr));
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);

    GstBufferList* list = gst_buffer_list_new_sized(kPackets);
    for (int i = 0; i < kPackets; ++i) {
        GstBuffer* packet = gst_rtp_buffer_new_allocate(1188, 0, 0);
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        gst_rtp_buffer_map(packet, GST_MAP_WRITE, &rtp);
        gst_rtp_buffer_set_payload_type(&rtp, 96);
        gst_rtp_buffer_set_seq(&rtp, guint16(1000 + i));
        gst_rtp_buffer_set_marker(&rtp, i == kPackets - 1);
        gst_rtp_buffer_unmap(&rtp);
        GST_BUFFER_PTS(packet) = 0;
        gst_buffer_list_add(list, packet);
    }
    ASSERT_EQ(gst_app_src_push_buffer_list(GST_APP_SRC(source), list), GST_FLOW_OK);
    gst_app_src_end_of_stream(GST_APP_SRC(source));

    std::vector<int> sequence;
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (gst_rtp_buffer_map(gst_sample_get_buffer(sample), GST_MAP_READ, &rtp)) {
            sequence.push_back(gst_rtp_buffer_get_seq(&rtp));
            gst_rtp_buffer_unmap(&rtp);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);

    ASSERT_EQ(sequence.size(), size_t(kPackets));
    for (int i = 0; i < kPackets; ++i)
        ASSERT_EQ(sequence[size_t(i)], 1000 + i) << i;
}

// The burst a 2160p key frame makes, 1500 datagrams of 1200 bytes (1.8 MB), sent before the receiver
// reads any: the kernel's default buffer loses most of them, the connection's buffer takes them all.
TEST(SocketBuffers, AFrameLargerThanTheDefaultBufferArrivesWhole)
{
    // The test's own namespace: its maximum is raised as on a host tuned for media.
    std::ofstream("/proc/sys/net/core/rmem_max") << Halvoren::RTC::Gst::kSocketReceiveBytes;
    struct Case {
        bool enlarged;
        bool whole;
    };
    for (const auto& c : {Case {false, false}, Case {true, true}}) {
        const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
        const int sender = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(receiver, 0);
        ASSERT_GE(sender, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
        if (c.enlarged) {
            const auto buffers = Halvoren::RTC::Gst::SetSocketBuffers(receiver);
            EXPECT_GE(buffers.receive, Halvoren::RTC::Gst::kSocketReceiveBytes);
            Halvoren::RTC::Gst::SetSocketBuffers(sender);
        }
        constexpr int kDatagrams = 1500;
        std::vector<char> payload(1200, 'x');
        for (int i = 0; i < kDatagrams; ++i)
            sendto(sender, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int received = 0;
        while (recv(receiver, payload.data(), payload.size(), MSG_DONTWAIT) > 0)
            ++received;
        close(sender);
        close(receiver);
        if (c.whole)
            EXPECT_EQ(received, kDatagrams);
        else
            EXPECT_LT(received, kDatagrams) << "the default buffer held the whole burst: the case shows nothing";
    }
}

// ---- Frames waiting for the encoder

// An encoder whose first frame (its set-up) takes until the test opens the gate; it records the
// timestamps of the frames it gets.
class GatedEncoder : public VideoEncoder {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        bool firstStarted = false;
        std::vector<int64_t> encoded;
    };
    explicit GatedEncoder(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    int InitEncode(const Halvoren::RTC::VideoCodec*, const Settings&) override { return 0; }
    int32_t RegisterEncodeCompleteCallback(EncodedImageCallback*) override { return 0; }
    int32_t Release() override { return 0; }
    void SetRates(const RateControlParameters&) override {}
    int32_t Encode(const VideoFrame& frame, const std::vector<VideoFrameType>*) override
    {
        std::unique_lock lock(shared_->mutex);
        shared_->firstStarted = true;
        shared_->changed.notify_all();
        shared_->changed.wait(lock, [&] { return shared_->open; });
        shared_->encoded.push_back(frame.timestamp_us());
        shared_->changed.notify_all();
        return 0;
    }

private:
    std::shared_ptr<Shared> shared_;
};

class GatedFactory : public VideoEncoderFactory {
public:
    explicit GatedFactory(std::shared_ptr<GatedEncoder::Shared> shared) : shared_(std::move(shared)) {}
    std::vector<SdpVideoFormat> GetSupportedFormats() const override { return {SdpVideoFormat("VP8")}; }
    std::unique_ptr<VideoEncoder> CreateVideoEncoder(const SdpVideoFormat&) override
    {
        return std::make_unique<GatedEncoder>(shared_);
    }

private:
    std::shared_ptr<GatedEncoder::Shared> shared_;
};

VideoFrame FrameAt(int64_t timestampUs)
{
    return VideoFrame::Builder().set_video_frame_buffer(I420Buffer::Create(64, 64)).set_timestamp_us(timestampUs).build();
}

// While one encode runs, the next two frames wait their turn (none lost to a slow frame); a third
// pushes out the oldest waiting, and the count says so.
TEST(VideoSendStreamQueue, FramesWaitBehindASlowEncodeUpToTwo)
{
    ASSERT_TRUE(Halvoren::RTC::Gst::EnsureInitialized());
    auto shared = std::make_shared<GatedEncoder::Shared>();
    GatedFactory factory(shared);
    auto* appsrc = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("appsrc", nullptr)));
    {
        Halvoren::RTC::Gst::VideoSendStream stream(appsrc, &factory, SdpVideoFormat("VP8"));
        stream.OnFrame(FrameAt(1));
        {
            std::unique_lock lock(shared->mutex);
            ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(10), [&] { return shared->firstStarted; }));
        }
        stream.OnFrame(FrameAt(2));
        stream.OnFrame(FrameAt(3));
        EXPECT_EQ(stream.counters().framesDropped, 0u);
        stream.OnFrame(FrameAt(4));
        EXPECT_EQ(stream.counters().framesDropped, 1u);
        {
            std::unique_lock lock(shared->mutex);
            shared->open = true;
            shared->changed.notify_all();
            ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(10), [&] { return shared->encoded.size() == 3; }));
        }
        EXPECT_EQ(shared->encoded, (std::vector<int64_t> {1, 3, 4}));
        stream.Stop();
    }
    gst_object_unref(appsrc);
}


// An encoder that takes a fixed time a frame; it records how long each frame waited for it (from its
// timestamp, set when it was handed over).
class SteadyEncoder : public VideoEncoder {
public:
    struct Shared {
        std::mutex mutex;
        std::vector<int64_t> waitedUs;
    };
    SteadyEncoder(std::shared_ptr<Shared> shared, std::chrono::milliseconds cost) : shared_(std::move(shared)), cost_(cost) {}
    int InitEncode(const Halvoren::RTC::VideoCodec*, const Settings&) override { return 0; }
    int32_t RegisterEncodeCompleteCallback(EncodedImageCallback*) override { return 0; }
    int32_t Release() override { return 0; }
    void SetRates(const RateControlParameters&) override {}
    int32_t Encode(const VideoFrame& frame, const std::vector<VideoFrameType>*) override
    {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->waitedUs.push_back(TimeMicros() - frame.timestamp_us());
        }
        std::this_thread::sleep_for(cost_);
        return 0;
    }

private:
    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds cost_;
};

class SteadyFactory : public VideoEncoderFactory {
public:
    SteadyFactory(std::shared_ptr<SteadyEncoder::Shared> shared, std::chrono::milliseconds cost) : shared_(std::move(shared)), cost_(cost) {}
    std::vector<SdpVideoFormat> GetSupportedFormats() const override { return {SdpVideoFormat("VP8")}; }
    std::unique_ptr<VideoEncoder> CreateVideoEncoder(const SdpVideoFormat&) override
    {
        return std::make_unique<SteadyEncoder>(shared_, cost_);
    }

private:
    std::shared_ptr<SteadyEncoder::Shared> shared_;
    std::chrono::milliseconds cost_;
};

// 30 frames a second for two seconds. An encoder that keeps up gets every frame; one that takes 75 ms
// a frame is sent the rate it holds (about 11.6 a second with the headroom), and its frames find it
// idle rather than waiting up to a frame interval behind its last.
TEST(VideoSendStreamQueue, AnEncoderThatCannotKeepUpIsSentTheRateItHolds)
{
    struct Case {
        const char* what;
        int costMs;
        size_t leastEncoded;
        size_t mostEncoded;
    };
    // Every frame, but for a few a stalled feeding thread may hand over at once on a busy machine; two
    // seconds at 11.6 a second, give or take a slow start and the load.
    const Case cases[] = {
        {"keeps up", 5, 57, 60},
        {"75 ms a frame", 75, 12, 27},
    };
    ASSERT_TRUE(Halvoren::RTC::Gst::EnsureInitialized());
    for (const Case& c : cases) {
        auto shared = std::make_shared<SteadyEncoder::Shared>();
        SteadyFactory factory(shared, std::chrono::milliseconds(c.costMs));
        auto* appsrc = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("appsrc", nullptr)));
        {
            Halvoren::RTC::Gst::VideoSendStream stream(appsrc, &factory, SdpVideoFormat("VP8"));
            auto next = std::chrono::steady_clock::now();
            constexpr int kFrames = 60;
            for (int i = 0; i < kFrames; ++i) {
                stream.OnFrame(FrameAt(TimeMicros()));
                next += std::chrono::microseconds(1'000'000 / 30);
                std::this_thread::sleep_until(next);
            }
            const uint32_t dropped = stream.counters().framesDropped;
            stream.Stop();
            std::lock_guard lock(shared->mutex);
            EXPECT_GE(shared->waitedUs.size(), c.leastEncoded) << c.what;
            EXPECT_LE(shared->waitedUs.size(), c.mostEncoded) << c.what;
            EXPECT_LE(dropped + shared->waitedUs.size(), size_t(kFrames)) << c.what << ": " << dropped << " dropped";
            // Past the first second, when the encoder's pace is known: the median wait.
            std::vector<int64_t> waited(shared->waitedUs.begin() + std::ptrdiff_t(shared->waitedUs.size() / 2),
                                        shared->waitedUs.end());
            ASSERT_FALSE(waited.empty()) << c.what;
            std::nth_element(waited.begin(), waited.begin() + std::ptrdiff_t(waited.size() / 2), waited.end());
            EXPECT_LT(waited[waited.size() / 2], 10'000) << c.what << ": frames waited for the encoder";
        }
        gst_object_unref(appsrc);
    }
}

} // namespace

// An encoder that encodes at once what it is asked for and records the frame types.
class TypeRecordingEncoder : public VideoEncoder {
public:
    struct Shared {
        std::mutex mutex;
        std::vector<bool> keys;
        std::vector<int64_t> keyTimesUs;
        std::vector<int64_t> timesUs; // of every encode
        std::vector<int> widths;      // of every encoded frame
        size_t frameBytes = 16; // of each encoded frame
    };
    explicit TypeRecordingEncoder(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    int InitEncode(const Halvoren::RTC::VideoCodec*, const Settings&) override { return 0; }
    int32_t RegisterEncodeCompleteCallback(EncodedImageCallback* callback) override
    {
        callback_ = callback;
        return 0;
    }
    int32_t Release() override { return 0; }
    void SetRates(const RateControlParameters&) override {}
    int32_t Encode(const VideoFrame& frame, const std::vector<VideoFrameType>* types) override
    {
        const bool key = types && !types->empty() && (*types)[0] == VideoFrameType::kVideoFrameKey;
        size_t bytes;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->keys.push_back(key);
            shared_->widths.push_back(frame.width());
            shared_->timesUs.push_back(TimeMicros());
            if (key)
                shared_->keyTimesUs.push_back(TimeMicros());
            bytes = shared_->frameBytes;
        }
        const std::vector<uint8_t> data(bytes);
        EncodedImage image;
        image.SetEncodedData(Halvoren::RTC::EncodedImageBuffer::Create(data.data(), data.size()));
        image.SetFrameType(key ? VideoFrameType::kVideoFrameKey : VideoFrameType::kVideoFrameDelta);
        callback_->OnEncodedImage(image, nullptr);
        return 0;
    }

private:
    std::shared_ptr<Shared> shared_;
    EncodedImageCallback* callback_ = nullptr;
};

class TypeRecordingFactory : public VideoEncoderFactory {
public:
    explicit TypeRecordingFactory(std::shared_ptr<TypeRecordingEncoder::Shared> shared) : shared_(std::move(shared)) {}
    std::vector<SdpVideoFormat> GetSupportedFormats() const override { return {SdpVideoFormat("VP8")}; }
    std::unique_ptr<VideoEncoder> CreateVideoEncoder(const SdpVideoFormat&) override
    {
        return std::make_unique<TypeRecordingEncoder>(shared_);
    }

private:
    std::shared_ptr<TypeRecordingEncoder::Shared> shared_;
};

// 50 frames 10 ms apart: with the refresh off only the first is a key frame (and one asked for); with
// a 150 ms refresh a key frame follows whenever the last is that old, and no sooner unless asked for.
TEST(VideoSendStreamQueue, KeyFrameRefreshSendsAKeyFrameAtLeastEveryInterval)
{
    ASSERT_TRUE(Halvoren::RTC::Gst::EnsureInitialized());
    struct Case {
        int64_t refreshUs;
        bool askAtFrame20;
    } cases[] = {{0, false}, {0, true}, {150'000, false}, {150'000, true}};
    for (const auto& c : cases) {
        auto shared = std::make_shared<TypeRecordingEncoder::Shared>();
        TypeRecordingFactory factory(shared);
        auto* appsrc = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("appsrc", nullptr)));
        {
            Halvoren::RTC::Gst::VideoSendStream stream(appsrc, &factory, SdpVideoFormat("VP8"));
            stream.SetKeyFrameRefresh(c.refreshUs);
            const int64_t start = TimeMicros();
            for (int frame = 0; frame < 50; ++frame) {
                if (frame == 20 && c.askAtFrame20)
                    stream.RequestKeyFrame();
                stream.OnFrame(FrameAt(TimeMicros()));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            stream.Stop();
            const int64_t elapsed = TimeMicros() - start;
            std::lock_guard lock(shared->mutex);
            ASSERT_FALSE(shared->keys.empty());
            EXPECT_TRUE(shared->keys.front());
            const auto keys = std::count(shared->keys.begin(), shared->keys.end(), true);
            const long asked = c.askAtFrame20 ? 1 : 0;
            const std::string what = "refresh " + std::to_string(c.refreshUs) + (c.askAtFrame20 ? ", asked" : "");
            if (c.refreshUs == 0) {
                EXPECT_EQ(keys, 1 + asked) << what;
            } else {
                // The frames took at least 500 ms: key frames at 0, 150 and 300 ms at the least.
                EXPECT_GE(keys, 3) << what;
                EXPECT_LE(keys, elapsed / c.refreshUs + 1 + asked) << what;
            }
        }
        gst_object_unref(appsrc);
    }
}

// An encoder at its coarsest quantizer sends what the picture needs whatever its target: held to the
// target (the link limits it), the stream gives frames up before the encoder so that what it sends
// stays within the target and a fifth of a second of it, and a key frame asked for meanwhile still
// comes; not held, or with an encoder within its target, every frame is encoded. What an encoder sent
// above its target before the hold began is no debt: its frames go on at the target at once.
TEST(VideoSendStreamQueue, HeldToItsTargetAnEncoderAboveItGetsFewerFrames)
{
    ASSERT_TRUE(Halvoren::RTC::Gst::EnsureInitialized());
    constexpr int kTargetBps = 200'000;
    constexpr int kFrames = 45;
    const struct {
        const char* what;
        std::optional<int> holdFromFrame;
        size_t frameBytes; // 2500: 600 kbit/s at 30 frames a second
    } cases[] = {
        {"held, the encoder at three times its target", 0, 2500},
        {"not held", std::nullopt, 2500},
        {"held, the encoder within its target", 0, 500},
        {"held after a second and a half above the target", 45, 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto shared = std::make_shared<TypeRecordingEncoder::Shared>();
        shared->frameBytes = c.frameBytes;
        TypeRecordingFactory factory(shared);
        auto* appsrc = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("appsrc", nullptr)));
        const int holdFrom = c.holdFromFrame.value_or(0);
        int64_t heldFromUs = 0, endUs = 0;
        {
            Halvoren::RTC::Gst::VideoSendStream stream(appsrc, &factory, SdpVideoFormat("VP8"));
            stream.SetTargetBitrate(kTargetBps);
            auto next = std::chrono::steady_clock::now();
            for (int frame = 0; frame < holdFrom + kFrames; ++frame) {
                if (frame == holdFrom) {
                    heldFromUs = TimeMicros();
                    stream.SetHoldToTarget(c.holdFromFrame.has_value());
                }
                if (frame == holdFrom + 30)
                    stream.RequestKeyFrame();
                stream.OnFrame(FrameAt(TimeMicros()));
                next += std::chrono::microseconds(1'000'000 / 30);
                std::this_thread::sleep_until(next);
            }
            stream.Stop();
            endUs = TimeMicros();
        }
        gst_object_unref(appsrc);
        std::lock_guard lock(shared->mutex);
        EXPECT_EQ(std::count(shared->keys.begin(), shared->keys.end(), true), 2) << "the first frame and the one asked for";
        if (!c.holdFromFrame || c.frameBytes * 8 * 30 <= size_t(kTargetBps)) {
            EXPECT_EQ(shared->keys.size(), size_t(holdFrom + kFrames));
            continue;
        }
        // The encodes since the hold began (up to the two frames that waited for the encoder then).
        const double encoded = double(std::count_if(shared->timesUs.begin(), shared->timesUs.end(),
                                                    [&](int64_t at) { return at >= heldFromUs; }));
        const double frameBits = double(c.frameBytes) * 8;
        const double heldUs = double(endUs - heldFromUs);
        const double allowedBits = kTargetBps * (heldUs + double(Halvoren::RTC::Gst::VideoSendStream::kMostAheadUs)) / 1e6;
        EXPECT_LE(encoded * frameBits, allowedBits + 3 * frameBits);
        // Not starved either: within a few frames of the target (frames wait for a slow machine).
        EXPECT_GE(encoded * frameBits, kTargetBps * heldUs / 1e6 - 3 * frameBits);
    }
}

// While the link limits the sender's target (here the delay estimate sees the queue on the way grow),
// an encoder above it gets fewer frames unless the send stream's degradation preference keeps the frame
// rate (or allows no degradation at all): then every frame is encoded, as before.
TEST(VideoSendStreamQueue, TheFrameRateFallsOnAFullLinkAsTheDegradationPreferenceAllows)
{
    ASSERT_TRUE(Halvoren::RTC::Gst::EnsureInitialized());
    constexpr int kFrames = 30;
    const struct {
        const char* what;
        std::optional<DegradationPreference> preference;
        bool everyFrame;
    } cases[] = {
        {"no preference", std::nullopt, false},
        {"balanced", DegradationPreference::BALANCED, false},
        {"keep the resolution", DegradationPreference::MAINTAIN_RESOLUTION, false},
        {"keep the frame rate", DegradationPreference::MAINTAIN_FRAMERATE, true},
        {"no degradation", DegradationPreference::DISABLED, true},
    };
    std::vector<TransportPacketResult> growingQueue;
    for (int i = 0; i < 200; ++i)
        growingQueue.push_back({int64_t(i) * 10'000, int64_t(i) * 20'000, 1200});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto shared = std::make_shared<TypeRecordingEncoder::Shared>();
        shared->frameBytes = 2500; // 600 kbit/s at 30 frames a second, over any target below
        TypeRecordingFactory factory(shared);
        auto* appsrc = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("appsrc", nullptr)));
        {
            auto stream = std::make_shared<Halvoren::RTC::Gst::VideoSendStream>(appsrc, &factory, SdpVideoFormat("VP8"));
            auto sender = make_ref_counted<Halvoren::RTC::Gst::Sender>(MediaType::VIDEO, "video", std::vector<std::string> {"s"});
            sender->AttachVideo(stream);
            RtpParameters parameters = sender->GetParameters();
            parameters.degradation_preference = c.preference;
            ASSERT_TRUE(sender->SetParameters(parameters).ok());
            sender->OnTransportFeedback(growingQueue);
            ASSERT_LT(stream->counters().targetBps, 2500 * 8 * 30);
            auto next = std::chrono::steady_clock::now();
            for (int frame = 0; frame < kFrames; ++frame) {
                stream->OnFrame(FrameAt(TimeMicros()));
                next += std::chrono::microseconds(1'000'000 / 30);
                std::this_thread::sleep_until(next);
            }
            stream->Stop();
            sender->Detach();
        }
        gst_object_unref(appsrc);
        std::lock_guard lock(shared->mutex);
        if (c.everyFrame)
            EXPECT_EQ(shared->keys.size(), size_t(kFrames));
        else
            EXPECT_LT(shared->keys.size(), size_t(kFrames) * 3 / 4);
    }
}

// On a link that limits the target far below what the encoder gives out, a sender that keeps its frame
// rate encodes every frame and steps its picture down all the same (the frames that find the encoder
// over its allowance are the signal the hold would give up); one that keeps its resolution stays at the
// source's size.
TEST(VideoSendStreamQueue, ThePictureGetsSmallerOnAFullLinkWhenTheFrameRateIsKept)
{
    ASSERT_TRUE(Halvoren::RTC::Gst::EnsureInitialized());
    // Past the steps' ramp and sustained time, with time for the step's own settling.
    constexpr int kFrames = 30 * 9;
    const struct {
        const char* what;
        bool resolutionMayFall;
    } cases[] = {
        {"keep the frame rate", true},
        {"keep the resolution", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto shared = std::make_shared<TypeRecordingEncoder::Shared>();
        shared->frameBytes = 2500; // 600 kbit/s at 30 frames a second
        TypeRecordingFactory factory(shared);
        auto* appsrc = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("appsrc", nullptr)));
        {
            Halvoren::RTC::Gst::VideoSendStream stream(appsrc, &factory, SdpVideoFormat("VP8"));
            stream.SetTargetBitrate(150'000);
            stream.SetLinkLimited(true);
            stream.SetResolutionMayFall(c.resolutionMayFall);
            const auto source = I420Buffer::Create(640, 480);
            auto next = std::chrono::steady_clock::now();
            for (int frame = 0; frame < kFrames; ++frame) {
                stream.OnFrame(VideoFrame::Builder().set_video_frame_buffer(source).set_timestamp_us(TimeMicros()).build());
                next += std::chrono::microseconds(1'000'000 / 30);
                std::this_thread::sleep_until(next);
            }
            stream.Stop();
        }
        gst_object_unref(appsrc);
        std::lock_guard lock(shared->mutex);
        // Every frame encoded, but for the two that may wait for a slow machine's encoder.
        EXPECT_GE(shared->widths.size(), size_t(kFrames - 2));
        ASSERT_FALSE(shared->widths.empty());
        EXPECT_EQ(shared->widths.front(), 640);
        if (c.resolutionMayFall)
            EXPECT_LT(shared->widths.back(), 640);
        else
            EXPECT_EQ(shared->widths.back(), 640);
    }
}

// A subscriber that lost a packet for good waits for the next key frame (a browser asks for one only
// after seconds): while the receiver reports say the link loses packets, or from the first few packets
// the far side asks for again before any report says so, the sender's stream has one at least every
// half second, and no more often; on a clean link, or after one stray request, only the first. Loss
// on a full link is its queue overflowing, and key frames would only add to the queue: while the
// delay-based estimate sees overuse, whether it comes before the loss or after, or the loss is over
// a tenth, there is no refresh.
TEST(VideoSendStreamQueue, ALossyLinkBringsAKeyFrameEveryHalfSecond)
{
    ASSERT_TRUE(Halvoren::RTC::Gst::EnsureInitialized());
    constexpr int64_t kMostApartUs = 500'000;
    enum class Overuse { kNone, kBeforeTheLoss, kAfterTheLoss };
    struct Case {
        const char* what;
        double loss;
        int askedFor; // of the 100 packets sent after the report
        Overuse overuse;
        bool lossy;
    } cases[] = {
        {"a clean link", 0.0, 0, Overuse::kNone, false},
        {"a report of 5 % loss", 0.05, 0, Overuse::kNone, true},
        {"one stray request", 0.0, 1, Overuse::kNone, false},
        {"three packets asked for again", 0.0, 3, Overuse::kNone, true},
        {"a report of 5 % loss while the queue on the way grows", 0.05, 0, Overuse::kBeforeTheLoss, false},
        {"three packets asked for again while the queue grows", 0.0, 3, Overuse::kBeforeTheLoss, false},
        {"the queue seen growing after a report of 5 % loss", 0.05, 0, Overuse::kAfterTheLoss, false},
        {"the queue seen growing after three requests", 0.0, 3, Overuse::kAfterTheLoss, false},
        {"a report of 15 % loss: the queue overflows", 0.15, 0, Overuse::kNone, false},
    };
    // Transport-wide feedback in which each packet arrives 10 ms later than the spacing it was sent
    // at: a queue on the way growing by half the rate.
    std::vector<TransportPacketResult> growingQueue;
    for (int i = 0; i < 200; ++i)
        growingQueue.push_back({int64_t(i) * 10'000, int64_t(i) * 20'000, 1200});
    for (const auto& c : cases) {
        auto shared = std::make_shared<TypeRecordingEncoder::Shared>();
        TypeRecordingFactory factory(shared);
        auto* appsrc = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("appsrc", nullptr)));
        {
            auto stream = std::make_shared<Halvoren::RTC::Gst::VideoSendStream>(appsrc, &factory, SdpVideoFormat("VP8"));
            auto sender = make_ref_counted<Halvoren::RTC::Gst::Sender>(MediaType::VIDEO, "video", std::vector<std::string> {"s"});
            auto kept = std::make_shared<Halvoren::RTC::Gst::RetransmissionBuffer>();
            sender->set_retransmission(kept);
            sender->AttachVideo(stream);
            if (c.overuse == Overuse::kBeforeTheLoss)
                sender->OnTransportFeedback(growingQueue);
            sender->OnReceiverReport(c.loss);
            for (uint16_t s = 0; s < 100; ++s) {
                GstBuffer* rtpPacket = Halvoren::Test::RtpTestPacket(s);
                kept->Store(rtpPacket, TimeMicros());
                gst_buffer_unref(rtpPacket);
            }
            for (int i = 0; i < c.askedFor; ++i)
                sender->OnPacketAskedFor(uint16_t(10 + i));
            if (c.overuse == Overuse::kAfterTheLoss)
                sender->OnTransportFeedback(growingQueue);
            // 1.6 s of frames, 20 ms apart.
            const int64_t end = TimeMicros() + 1'600'000;
            while (TimeMicros() < end) {
                stream->OnFrame(FrameAt(TimeMicros()));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            stream->Stop();
            sender->Detach();
        }
        gst_object_unref(appsrc);
        std::lock_guard lock(shared->mutex);
        const auto& times = shared->keyTimesUs;
        ASSERT_FALSE(times.empty()) << c.what;
        EXPECT_TRUE(shared->keys.front()) << c.what;
        if (!c.lossy) {
            EXPECT_EQ(times.size(), 1u) << c.what << " needs no key frame but the first";
            continue;
        }
        EXPECT_GE(times.size(), 3u) << c.what;
        for (size_t i = 1; i < times.size(); ++i) {
            // The refresh comes with the first frame past the interval: a frame interval late, more on a
            // busy machine, but well short of the second a refresh of one second would take.
            EXPECT_LE(times[i] - times[i - 1], kMostApartUs + 250'000) << c.what << ", key frames " << i - 1 << " and " << i;
            EXPECT_GE(times[i] - times[i - 1], kMostApartUs) << c.what << ", key frames " << i - 1 << " and " << i;
        }
    }
}
