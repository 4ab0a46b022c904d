// A key frame the receiver waits for goes on at once, without waiting for the missing packets of the
// frames before it (dropped anyway), while a packet missing from the key frame itself is still waited
// for, and nothing is skipped while the receiver is not waiting, unless a packet's wait stalled and
// asked for that key frame. Real encoders, payloaders, jitter
// buffer and depayloaders; the jitter buffer runs on a test clock that never moves, so it gives up
// nothing by itself and whatever leaves it left because the packets before it were there or filled.
#include "rtc/gst/KeyFrameCatchUp.h"

#include <gst/app/gstappsink.h>
#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Halvoren::RTC::Gst::AttachKeyFrameCatchUp;
using Halvoren::RTC::Gst::DropPlaceholderPackets;
using Halvoren::RTC::Gst::KeyFramePart;
using Halvoren::RTC::Gst::KeyFramePartOf;
using Halvoren::RTC::Gst::ReceivedPackets;

// Named: in a unity build this file shares its unit with others.
namespace KeyFrameCatchUpTesting {

// ---- payloads

TEST(KeyFramePartOf, ReadsEachCodecsPayloadHeader)
{
    struct Case {
        const char* name;
        const char* codec;
        std::vector<uint8_t> payload;
        KeyFramePart part;
    };
    const Case cases[] = {
        {"VP8 key frame start", "VP8", {0x10, 0x00}, KeyFramePart::kStart},
        {"VP8 delta frame start", "VP8", {0x10, 0x01}, KeyFramePart::kNone},
        {"VP8 key frame start after a 15-bit picture id and TL0PICIDX", "VP8", {0x90, 0xC0, 0x81, 0x23, 0x05, 0x00},
         KeyFramePart::kStart},
        {"VP8 delta start after a 7-bit picture id, TID and KEYIDX", "VP8", {0x90, 0xB0, 0x12, 0x40, 0x01},
         KeyFramePart::kNone},
        {"VP8 continuation of a partition", "VP8", {0x00, 0x00}, KeyFramePart::kNone},
        {"VP8 start of a later partition", "VP8", {0x11, 0x00}, KeyFramePart::kNone},
        {"VP9 first packet of a key picture", "VP9", {0x88}, KeyFramePart::kStart},
        {"VP9 later packet of a key picture", "VP9", {0x84}, KeyFramePart::kWithin},
        {"VP9 predicted picture", "VP9", {0xC8}, KeyFramePart::kNone},
        {"VP9 key picture's upper spatial layer", "VP9", {0x28, 0x02}, KeyFramePart::kWithin},
        {"AV1 new coded video sequence", "AV1", {0x18}, KeyFramePart::kStart},
        {"AV1 other packet", "AV1", {0x10}, KeyFramePart::kNone},
        {"H.264 SPS", "H264", {0x67, 0x42}, KeyFramePart::kStart},
        {"H.264 IDR slice", "H264", {0x65, 0x88}, KeyFramePart::kWithin},
        {"H.264 non-IDR slice", "H264", {0x41, 0x9a}, KeyFramePart::kNone},
        {"H.264 STAP-A of SPS and PPS", "H264", {0x78, 0x00, 0x02, 0x67, 0x42, 0x00, 0x02, 0x68, 0xce}, KeyFramePart::kStart},
        {"H.264 STAP-A of PPS and IDR", "H264", {0x78, 0x00, 0x02, 0x68, 0xce, 0x00, 0x02, 0x65, 0x88}, KeyFramePart::kWithin},
        {"H.264 STAP-A with a truncated length", "H264", {0x78, 0x00, 0x09, 0x67}, KeyFramePart::kNone},
        {"H.264 FU-A start of an IDR slice", "H264", {0x7c, 0x85, 0x88}, KeyFramePart::kWithin},
        {"H.264 FU-A middle of a non-IDR slice", "H264", {0x5c, 0x01, 0x9a}, KeyFramePart::kNone},
        {"empty payload", "H264", {}, KeyFramePart::kNone},
        {"a codec without key frame marks", "L16", {0x10, 0x00}, KeyFramePart::kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyFramePartOf(c.codec, c.payload.data(), c.payload.size()), c.part) << c.name;
}

// ---- which missing packets are given up

TEST(ReceivedPackets, ListsWhatIsMissingBeforeTheNewestKeyFrame)
{
    struct Step {
        uint16_t sequenceNumber;
        uint32_t rtpTimestamp;
        KeyFramePart part;
        int64_t atUs;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<uint16_t> missing;
    };
    constexpr auto kNone = KeyFramePart::kNone;
    constexpr auto kStart = KeyFramePart::kStart;
    constexpr auto kWithin = KeyFramePart::kWithin;
    const Case cases[] = {
        {"before a key frame, oldest first", {{10, 1, kNone, 0}, {12, 1, kNone, 0}, {14, 2, kNone, 0}, {15, 3, kStart, 0}}, {11, 13}},
        {"inside the key frame: still waited for", {{10, 1, kNone, 0}, {11, 2, kStart, 0}, {13, 2, kNone, 0}}, {}},
        {"no key frame", {{10, 1, kNone, 0}, {12, 1, kNone, 0}}, {}},
        {"start unknown: only up to the newest packet of an earlier picture",
         {{10, 1, kNone, 0}, {12, 1, kNone, 0}, {14, 2, kWithin, 0}}, {11}},
        {"across the wrap", {{65534, 1, kNone, 0}, {0, 1, kNone, 0}, {2, 2, kStart, 0}}, {65535, 1}},
        {"a late packet is not listed", {{10, 1, kNone, 0}, {12, 1, kNone, 0}, {11, 1, kNone, 0}, {13, 2, kStart, 0}}, {}},
        {"missing so long that the jitter buffer gave it up",
         {{10, 1, kNone, 0}, {12, 1, kNone, 0}, {13, 2, kStart, ReceivedPackets::kGiveUpUs + 1}}, {}},
        {"an older key frame's retransmitted start does not hide the newer one",
         {{10, 1, kStart, 0}, {12, 2, kNone, 0}, {14, 3, kStart, 0}, {10, 1, kStart, 0}}, {11, 13}},
    };
    for (const auto& c : cases) {
        ReceivedPackets packets;
        for (const auto& step : c.steps)
            packets.OnPacket(step.sequenceNumber, step.rtpTimestamp, step.part, step.atUs);
        const int64_t now = c.steps.back().atUs;
        EXPECT_EQ(packets.TakeMissingBeforeKeyFrame(now), c.missing) << c.name;
        EXPECT_TRUE(packets.TakeMissingBeforeKeyFrame(now).empty()) << c.name << ": listed once";
    }
}

// A packet missing long asks for a key frame before the jitter buffer gives it up: once for each
// stall, never for a packet that came, nor for one missing so long that the jitter buffer gave it up.
TEST(ReceivedPackets, ReportsAPacketStillMissingOnceItStalls)
{
    constexpr int64_t kStalled = ReceivedPackets::kStalledUs;
    constexpr int64_t kGiveUp = ReceivedPackets::kGiveUpUs;
    struct Step {
        uint16_t sequenceNumber; // the packet arriving at atUs
        int64_t atUs;
        bool stalled;            // what TakeStalled says after it
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"no loss", {{10, 0, false}, {11, kStalled, false}, {12, 2 * kStalled, false}}},
        {"missing, not yet long", {{10, 0, false}, {12, 0, false}, {13, kStalled - 1, false}}},
        {"missing long: once", {{10, 0, false}, {12, 0, false}, {13, kStalled, true}, {14, kStalled + 1, false}}},
        {"sent again in time", {{10, 0, false}, {12, 0, false}, {11, kStalled - 1, false}, {13, kStalled, false}}},
        {"two packets of one gap stall together", {{10, 0, false}, {13, 0, false}, {14, kStalled, true}, {15, kStalled, false}}},
        {"a later gap stalls on its own",
         {{10, 0, false}, {12, 0, false}, {14, kStalled / 2, false}, {15, kStalled, true}, {16, kStalled + kStalled / 2, true}}},
        {"a later gap after the first came", {{10, 0, false}, {12, 0, false}, {11, 1, false}, {14, 2, false}, {15, kStalled + 2, true}}},
        {"missing longer than the jitter buffer waits", {{10, 0, false}, {12, 0, false}, {13, kGiveUp + 1, false}}},
        {"across the wrap", {{65535, 0, false}, {1, 0, false}, {2, kStalled, true}}},
    };
    for (const auto& c : cases) {
        ReceivedPackets packets;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            packets.OnPacket(step.sequenceNumber, 1, KeyFramePart::kNone, step.atUs);
            EXPECT_EQ(packets.TakeStalled(step.atUs), step.stalled) << c.name << ", step " << i;
        }
    }
}

// A sender that refreshes its key frames (two of them at most a second apart, the newest as recent)
// ends a stall soon on its own: the receiver waits longer before it asks for one more.
TEST(ReceivedPackets, WaitsLongerOnASenderThatRefreshesItsKeyFrames)
{
    constexpr int64_t kSecond = 1'000'000;
    struct Case {
        const char* name;
        std::vector<int64_t> keyFramesAtUs; // each a new picture, its first packet
        int64_t nowUs;
        int64_t stalledAfterUs;
    } cases[] = {
        {"no key frame", {}, kSecond, ReceivedPackets::kStalledUs},
        {"one key frame", {0}, kSecond / 2, ReceivedPackets::kStalledUs},
        {"every half second", {0, kSecond / 2, kSecond}, kSecond + 100'000, ReceivedPackets::kStalledRefreshedUs},
        {"a second apart", {0, kSecond}, kSecond + 100'000, ReceivedPackets::kStalledRefreshedUs},
        {"further apart", {0, 3 * kSecond / 2}, 3 * kSecond / 2 + 100'000, ReceivedPackets::kStalledUs},
        {"the refresh stopped", {0, kSecond / 2}, 2 * kSecond, ReceivedPackets::kStalledUs},
    };
    for (const auto& c : cases) {
        ReceivedPackets packets;
        uint16_t sequenceNumber = 100;
        for (size_t i = 0; i < c.keyFramesAtUs.size(); ++i) {
            const uint32_t timestamp = uint32_t(1000 + i * 3000);
            packets.OnPacket(sequenceNumber++, timestamp, KeyFramePart::kStart, c.keyFramesAtUs[i]);
            packets.OnPacket(sequenceNumber++, timestamp, KeyFramePart::kWithin, c.keyFramesAtUs[i]);
            // The key frame's first packet again (sent twice, or late) is no new key frame.
            packets.OnPacket(uint16_t(sequenceNumber - 2), timestamp, KeyFramePart::kStart, c.keyFramesAtUs[i] + 1);
        }
        EXPECT_EQ(packets.StalledAfterUs(c.nowUs), c.stalledAfterUs) << c.name;
        if (c.stalledAfterUs == ReceivedPackets::kStalledUs)
            continue;
        // A gap on the refreshing sender's stream stalls only after the longer wait.
        packets.OnPacket(uint16_t(sequenceNumber + 1), 1, KeyFramePart::kNone, c.nowUs);
        EXPECT_FALSE(packets.TakeStalled(c.nowUs + ReceivedPackets::kStalledUs)) << c.name;
        EXPECT_TRUE(packets.TakeStalled(c.nowUs + ReceivedPackets::kStalledRefreshedUs)) << c.name;
    }
}

// A stalled packet keeps the key frame asked for one to wait for only while it is still missing: its
// second answer may come first, and a packet the jitter buffer gave up long ago no longer counts.
TEST(ReceivedPackets, KnowsWhetherAStalledPacketIsStillMissing)
{
    constexpr int64_t kStalled = ReceivedPackets::kStalledUs;
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, int64_t>> later; // packets arriving after packet 11 stalled
        int64_t askedAtUs;
        bool missing;
    } cases[] = {
        {"nothing came since", {}, kStalled, true},
        {"its second answer came", {{11, kStalled + 20'000}}, kStalled + 20'000, false},
        {"another packet came, not it", {{14, kStalled + 20'000}}, kStalled + 20'000, true},
        {"given up long ago", {}, ReceivedPackets::kGiveUpUs + 1, false},
    };
    for (const auto& c : cases) {
        ReceivedPackets packets;
        packets.OnPacket(10, 1, KeyFramePart::kNone, 0);
        packets.OnPacket(12, 1, KeyFramePart::kNone, 0);
        EXPECT_FALSE(packets.StalledStillMissing(0)) << c.name << ": nothing stalled yet";
        packets.OnPacket(13, 1, KeyFramePart::kNone, kStalled);
        ASSERT_TRUE(packets.TakeStalled(kStalled)) << c.name;
        for (const auto& [sequenceNumber, atUs] : c.later)
            packets.OnPacket(sequenceNumber, 1, KeyFramePart::kNone, atUs);
        EXPECT_EQ(packets.StalledStillMissing(c.askedAtUs), c.missing) << c.name;
    }
}

// ---- through the jitter buffer

using Frame = std::vector<GstBuffer*>; // one picture's RTP packets in sending order

struct Codec {
    const char* name;
    const char* encode; // ends in an appsink named "out"
    const char* depayloader;
    const char* caps;
};

const Codec kVp8 {"VP8",
                  "videotestsrc pattern=ball num-buffers=16 ! video/x-raw,format=I420,width=320,height=240,framerate=30/1"
                  " ! vp8enc keyframe-max-dist=10 deadline=1 target-bitrate=1500000 ! rtpvp8pay mtu=300 pt=96 ! appsink name=out sync=false",
                  "rtpvp8depay", "application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,payload=96"};
// FFmpeg's H.264 (baseline, an IDR picture every ten frames) from a file it wrote for the test.
const Codec kH264 {"H264",
                   "filesrc location=%s ! qtdemux ! h264parse ! rtph264pay mtu=300 pt=96 aggregate-mode=zero-latency"
                   " config-interval=-1 ! appsink name=out sync=false",
                   "rtph264depay", "application/x-rtp,media=video,clock-rate=90000,encoding-name=H264,payload=96"};

// The H.264 file, made once per process; empty when ffmpeg failed.
std::string H264File()
{
    static const std::string path = [] {
        gchar* folder = g_dir_make_tmp("key-frame-catch-up-XXXXXX", nullptr);
        if (!folder)
            return std::string();
        const std::string file = std::string(folder) + "/video.mp4";
        g_free(folder);
        const gchar* argv[] = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                               "testsrc2=size=320x240:rate=30", "-frames:v", "16", "-c:v", "libx264", "-preset",
                               "ultrafast", "-threads", "1", "-bf", "0", "-profile:v", "baseline", "-g", "10", "-keyint_min",
                               "10", "-sc_threshold", "0", "-b:v", "1500k", "-pix_fmt", "yuv420p", file.c_str(), nullptr};
        gint status = -1;
        gchar* errors = nullptr;
        const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                      nullptr, &errors, &status, nullptr);
        if (!ran || !g_spawn_check_wait_status(status, nullptr)) {
            ADD_FAILURE() << "ffmpeg: " << (errors ? errors : "did not run");
            g_free(errors);
            return std::string();
        }
        g_free(errors);
        return file;
    }();
    return path;
}

std::vector<Frame> Encode(const Codec& codec)
{
    std::vector<Frame> frames;
    std::string description = codec.encode;
    if (const auto at = description.find("%s"); at != std::string::npos) {
        const std::string file = H264File();
        if (file.empty())
            return frames;
        description.replace(at, 2, file);
    }
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        ADD_FAILURE() << codec.name << ": " << (error ? error->message : "no pipeline");
        g_clear_error(&error);
        return frames;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::optional<uint32_t> timestamp;
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        GstBuffer* packet = gst_buffer_ref(gst_sample_get_buffer(sample));
        gst_sample_unref(sample);
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        gst_rtp_buffer_map(packet, GST_MAP_READ, &rtp);
        const uint32_t packetTimestamp = gst_rtp_buffer_get_timestamp(&rtp);
        gst_rtp_buffer_unmap(&rtp);
        if (timestamp != packetTimestamp)
            frames.emplace_back();
        timestamp = packetTimestamp;
        frames.back().push_back(packet);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return frames;
}

uint16_t SequenceNumberOf(GstBuffer* packet)
{
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    gst_rtp_buffer_map(packet, GST_MAP_READ, &rtp);
    const uint16_t sequenceNumber = gst_rtp_buffer_get_seq(&rtp);
    gst_rtp_buffer_unmap(&rtp);
    return sequenceNumber;
}

struct Picture {
    std::vector<uint8_t> bytes;
    bool key;
    bool operator==(const Picture&) const = default;
};

// The receive side as a connection has it: a jitter buffer set up for retransmission → the
// depayloader that waits for a key frame after loss, with the catch-up attached.
class Receiver {
public:
    Receiver(const Codec& codec, uint16_t firstSequenceNumber, bool waitingForKeyFrame) : waiting_(waitingForKeyFrame)
    {
        const std::string chain = std::string("rtpjitterbuffer name=jitter latency=300 do-retransmission=true do-lost=true"
                                              " rtx-retry-timeout=20 rtx-min-retry-timeout=20 ! ")
            + codec.depayloader + " name=depay wait-for-keyframe=true";
        harness_ = gst_harness_new_parse(chain.c_str());
        gst_harness_use_testclock(harness_);
        GstElement* jitter = gst_bin_get_by_name(GST_BIN(harness_->element), "jitter");
        GstElement* depay = gst_bin_get_by_name(GST_BIN(harness_->element), "depay");
        AttachKeyFrameCatchUp(jitter, codec.name, [this] { return waiting_.load(); }, [this] { ++stalls; });
        DropPlaceholderPackets(depay);
        gst_object_unref(jitter);
        gst_object_unref(depay);
        gst_harness_set_src_caps_str(harness_, (std::string(codec.caps) + ",seqnum-base=(uint)"
                                                + std::to_string(firstSequenceNumber)).c_str());
    }
    ~Receiver() { gst_harness_teardown(harness_); }

    // Arrival times follow the frames; the clock stays where it is.
    void Push(GstBuffer* packet, int frameIndex)
    {
        GstBuffer* copy = gst_buffer_copy(packet);
        GST_BUFFER_DTS(copy) = GST_BUFFER_PTS(copy) = GstClockTime(frameIndex) * 33 * GST_MSECOND;
        gst_harness_push(harness_, copy);
    }

    // The next picture the depayloader lets go, waiting for it up to ten seconds.
    std::optional<Picture> Next()
    {
        for (int i = 0; i < 1000; ++i) {
            if (GstBuffer* buffer = gst_harness_try_pull(harness_)) {
                GstMapInfo map;
                gst_buffer_map(buffer, &map, GST_MAP_READ);
                Picture picture {{map.data, map.data + map.size}, !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)};
                gst_buffer_unmap(buffer, &map);
                gst_buffer_unref(buffer);
                return picture;
            }
            g_usleep(10'000);
        }
        return std::nullopt;
    }

    std::atomic<int> stalls {0};

private:
    GstHarness* harness_ = nullptr;
    std::atomic<bool> waiting_;
};

struct Lost {
    int frameFromKey; // the frame, counted from the second key frame
    int packet;
    bool comesLate; // pushed after everything else
};

struct CatchUpCase {
    const char* name;
    bool waitingForKeyFrame;
    std::vector<Lost> lost;
    bool everyPicture; // else only the key frame must come, whole
    bool h264Only;     // a VP8 key frame shows it is one only in its first packet
    bool stallsBeforeKey = false; // the key frame comes after a lost packet's wait stalled
};

TEST(KeyFrameCatchUp, KeyFrameGoesOnWithoutWaitingForEarlierFrames)
{
    gst_init(nullptr, nullptr);
    const CatchUpCase cases[] = {
        {"waiting: a packet of an earlier frame lost for good", true, {{-3, 0, false}}, false, false},
        {"waiting: a packet of the key frame lost and sent again", true, {{0, 2, true}}, false, false},
        {"waiting: losses in two earlier frames and the key frame", true, {{-3, 0, false}, {-1, 0, false}, {0, 1, true}},
         false, false},
        {"not waiting: a packet of an earlier frame comes late", false, {{-3, 0, true}}, true, false},
        {"waiting: the key frame's first packet sent again, an earlier frame's lost for good", true,
         {{-3, 0, false}, {0, 0, true}}, false, true},
        {"not waiting: a packet of an earlier frame lost for good stalls, and the key frame asked for goes on", false,
         {{-3, 0, false}}, false, false, true},
    };
    for (const Codec* codec : {&kVp8, &kH264}) {
        const std::vector<Frame> frames = Encode(*codec);
        ASSERT_GE(frames.size(), 12u) << codec->name;
        const uint16_t first = SequenceNumberOf(frames.front().front());
        // What arrives without loss: one picture per frame.
        std::vector<Picture> reference;
        {
            Receiver receiver(*codec, first, false);
            for (size_t i = 0; i < frames.size(); ++i)
                for (GstBuffer* packet : frames[i])
                    receiver.Push(packet, int(i));
            for (size_t i = 0; i < frames.size(); ++i) {
                auto picture = receiver.Next();
                ASSERT_TRUE(picture) << codec->name << ": picture " << i << " of " << frames.size();
                reference.push_back(*picture);
            }
        }
        int key = -1;
        for (size_t i = 1; i < reference.size() && key < 0; ++i)
            if (reference[i].key)
                key = int(i);
        ASSERT_GE(key, 4) << codec->name << ": a second key frame after a few delta frames";
        ASSERT_GE(frames[size_t(key)].size(), 3u) << codec->name << ": a key frame of several packets";

        for (const auto& c : cases) {
            if (c.h264Only && codec != &kH264)
                continue;
            SCOPED_TRACE(std::string(codec->name) + ", " + c.name);
            auto isLost = [&](int frame, int packet) {
                for (const auto& lost : c.lost)
                    if (key + lost.frameFromKey == frame && lost.packet == packet)
                        return &lost;
                return static_cast<const Lost*>(nullptr);
            };
            Receiver receiver(*codec, first, c.waitingForKeyFrame);
            for (size_t i = 0; i < frames.size(); ++i) {
                // Both key frames come within a second, as from a sender that refreshes them.
                if (c.stallsBeforeKey && int(i) == key)
                    g_usleep(gulong(ReceivedPackets::kStalledRefreshedUs + 50'000));
                for (size_t p = 0; p < frames[i].size(); ++p)
                    if (!isLost(int(i), int(p)))
                        receiver.Push(frames[i][p], int(i));
            }
            EXPECT_EQ(receiver.stalls > 0, c.stallsBeforeKey);
            for (const auto& lost : c.lost)
                if (lost.comesLate)
                    receiver.Push(frames[size_t(key + lost.frameFromKey)][size_t(lost.packet)], int(frames.size()));
            if (c.everyPicture) {
                for (size_t i = 0; i < reference.size(); ++i)
                    EXPECT_EQ(receiver.Next(), reference[i]) << "picture " << i;
                continue;
            }
            std::optional<Picture> picture;
            while ((picture = receiver.Next()) && !(picture->key && picture != reference.front())) {
            }
            if (!picture)
                ADD_FAILURE() << "the key frame never came";
            else
                EXPECT_EQ(*picture, reference[size_t(key)]) << "the key frame came, but not whole";
        }
        for (const Frame& frame : frames)
            for (GstBuffer* packet : frame)
                gst_buffer_unref(packet);
    }
}

} // namespace KeyFrameCatchUpTesting
