// The 10 ms segmenter and the sinks on a capture's outputs.
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "capture/AudioLevelMeterSink.h"
#include "capture/AudioPlaybackSink.h"
#include "capture/StreamAudioSegment.h"
#include "capture/VideoColorCharacteristicsSink.h"
#include "rtc/video/I420Buffer.h"
#include "support/AudioTone.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

using Stream::AudioSegmentMetadata;
using Stream::StreamAudioSegment;

// A copy of a completed segment's description and data, taken because the open segment goes on
// changing after the callback.
struct Cut {
    int64_t timestamp;
    size_t planes;
    int sampleCount;
    std::vector<uint8_t> firstPlane;
};

// Feeds blocks through the segmenter, recording each completed segment.
struct Segmenter {
    // The callback runs inside the call, once per completed segment, so one block can add several
    // cuts. At that moment current still holds the full segment, and filledBytes is the length of
    // each plane.
    void Add(const std::vector<const uint8_t*>& planes, const AudioSegmentMetadata& metadata)
    {
        StreamAudioSegment::CreateOrAddFromRawData(current, planes, metadata, [this] {
            const auto& segment = current->segments.front();
            const int bytes = current->filledBytes;
            cuts.push_back({segment.timestamp, segment.planes.size(), segment.sampleCount,
                            std::vector<uint8_t>(segment.planes[0], segment.planes[0] + bytes)});
        });
    }
    // frameBytes is the size of one sample across all channels of a packed plane, 4 for 16-bit
    // stereo. With no open segment the answer is 0.
    int PendingSamples(int frameBytes) const
    {
        return current && !current->segments.empty() ? current->filledBytes / frameBytes : 0;
    }
    // Passed by reference to each call, which is how a partly filled segment carries over to the
    // next block.
    std::shared_ptr<StreamAudioSegment> current;
    std::vector<Cut> cuts;
};

// The sample count is per channel. Any channel count other than 1 gets the stereo layout,
// including the 0 of the bad blocks below.
AudioSegmentMetadata Packed(int rate, int channels, int samples, int64_t timestamp, int format = AV_SAMPLE_FMT_S16)
{
    return {format, rate, channels, channels == 1 ? AV_CH_LAYOUT_MONO : AV_CH_LAYOUT_STEREO, samples, timestamp};
}

// In the first case 1024 samples give 480 + 480 + 64, and the open segment is stamped 1020. The
// next block, stamped 1021, spends 416 samples filling it. Its following segment starts 416
// samples in, 8.67 ms cut to 8, hence 1029; 1024 - 416 - 480 leaves 128 pending.
TEST(StreamAudioSegmentTest, CutsBlocksInto10msSegments)
{
    struct Step {
        int rate;
        int samples;
        int64_t timestamp;
        std::vector<int64_t> cutTimes; // of the segments completed by this block
        int pending; // samples left in the open segment
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // An open segment keeps the time at which it began, whatever the next block says: in the
    // second case 240 samples from 1000 are completed by a block stamped 1050, and the cut is
    // stamped 1000.
    const Case cases[] = {
        {"1024 at 48 kHz, then a block 1 ms late",
         {{48000, 1024, 1000, {1000, 1010}, 64}, {48000, 1024, 1021, {1020, 1029}, 128}}},
        {"a block 50 ms late still completes the open segment", {{48000, 240, 1000, {}, 240}, {48000, 480, 1050, {1000}, 240}}},
        {"44.1 kHz segments are 441 samples", {{44100, 882, 0, {0, 10}, 0}, {44100, 441, 20, {20}, 0}}},
        {"an empty block only logs", {{48000, 0, 5, {}, 0}}},
    };
    for (const Case& c : cases) {
        Segmenter segmenter;
        for (const Step& step : c.steps) {
            std::vector<int16_t> samples(size_t(step.samples) * 2, 7);
            // The cuts accumulate over the steps of a case, so only those from this index on
            // belong to the current block.
            const size_t before = segmenter.cuts.size();
            segmenter.Add({reinterpret_cast<const uint8_t*>(samples.data())},
                          Packed(step.rate, 2, step.samples, step.timestamp));
            std::vector<int64_t> times;
            for (size_t i = before; i < segmenter.cuts.size(); ++i) {
                times.push_back(segmenter.cuts[i].timestamp);
                EXPECT_EQ(segmenter.cuts[i].sampleCount, step.rate / 100) << c.name;
                // Stereo 16-bit frames take 4 bytes: 480 * 4 = 1920 at 48 kHz and 441 * 4 = 1764
                // at 44.1 kHz.
                EXPECT_EQ(segmenter.cuts[i].firstPlane.size(), size_t(step.rate / 100) * 4) << c.name;
            }
            EXPECT_EQ(times, step.cutTimes) << c.name;
            EXPECT_EQ(segmenter.PendingSamples(4), step.pending) << c.name;
        }
    }
}

// In planar data each channel has its own plane, so a plane holds 480 floats, 1920 bytes,
// regardless of the six channels. Packed data would put all channels into one plane.
TEST(StreamAudioSegmentTest, PlanarSegmentsHaveAPlanePerChannel)
{
    Segmenter segmenter;
    std::vector<std::vector<float>> channels(6, std::vector<float>(480, 0.5f));
    std::vector<const uint8_t*> planes;
    for (auto& channel : channels)
        planes.push_back(reinterpret_cast<const uint8_t*>(channel.data()));
    segmenter.Add(planes, {AV_SAMPLE_FMT_FLTP, 48000, 6, AV_CH_LAYOUT_5POINT1, 480, 0});
    ASSERT_EQ(segmenter.cuts.size(), 1u);
    EXPECT_EQ(segmenter.cuts[0].planes, 6u);
    EXPECT_EQ(segmenter.cuts[0].firstPlane.size(), 480u * 4);
}

// A change of format, rate or channel count drops the open segment rather than copying the new block
// into buffers sized for the old one; the new block starts a segment of its own description.
TEST(StreamAudioSegmentTest, ADescriptionChangeDropsTheOpenSegment)
{
    struct Case {
        AudioSegmentMetadata first;
        AudioSegmentMetadata second;
    };
    // Each second block needs more room than the first segment's buffers offer. In the first case
    // 10 ms of mono take 960 bytes and 10 ms of stereo 1920.
    const Case cases[] = {
        {Packed(48000, 1, 100, 0), Packed(48000, 2, 480, 5)},       // wider frames
        {Packed(44100, 2, 100, 0), Packed(48000, 2, 480, 5)},       // longer segments
        {Packed(48000, 2, 100, 0, AV_SAMPLE_FMT_S16), Packed(48000, 2, 480, 5, AV_SAMPLE_FMT_FLT)},
        {Packed(48000, 2, 100, 0), {AV_SAMPLE_FMT_FLTP, 48000, 8, 0, 480, 5}}, // more planes
    };
    for (const Case& c : cases) {
        Segmenter segmenter;
        // The first block is made of ones and the second of twos, so leftover samples would show
        // in the completed segment. 100 samples are too few to complete a segment at either rate.
        std::vector<uint8_t> small(64 * 100, 1);
        segmenter.Add({small.data(), small.data(), small.data(), small.data(), small.data(), small.data(),
                       small.data(), small.data()},
                      c.first);
        ASSERT_TRUE(segmenter.cuts.empty());
        // Room for 480 samples of eight 4-byte channels, enough for every second block, packed or
        // planar. All eight plane pointers may share it because the data is only read.
        std::vector<uint8_t> big(8 * 4 * 480, 2);
        std::vector<const uint8_t*> planes(8, big.data());
        segmenter.Add(planes, c.second);
        // 480 samples at 48 kHz fill exactly one segment. Had the 100 old samples been kept, the
        // cut would carry time 0 and begin with ones.
        ASSERT_EQ(segmenter.cuts.size(), 1u);
        // The completed segment is the new block alone, stamped with its own time.
        EXPECT_EQ(segmenter.cuts[0].timestamp, 5);
        EXPECT_TRUE(std::all_of(segmenter.cuts[0].firstPlane.begin(), segmenter.cuts[0].firstPlane.end(),
                                [](uint8_t b) { return b == 2; }));
    }
}

// In turn: no rate, no channels, a sample format libavutil does not define, no plane, and a null
// plane. 480 samples make a whole segment at 48 kHz, so a block accepted there would show up as a
// cut.
TEST(StreamAudioSegmentTest, BadBlocksAreDropped)
{
    Segmenter segmenter;
    std::vector<int16_t> samples(960, 1);
    const auto* data = reinterpret_cast<const uint8_t*>(samples.data());
    segmenter.Add({data}, Packed(0, 2, 480, 0));
    segmenter.Add({data}, Packed(48000, 0, 480, 0));
    segmenter.Add({data}, Packed(48000, 2, 480, 0, 99));
    segmenter.Add({}, Packed(48000, 2, 480, 0));
    segmenter.Add({nullptr}, Packed(48000, 2, 480, 0));
    EXPECT_TRUE(segmenter.cuts.empty());
}

// Reports come at the meter's own pace while the test polls, so both sides lock, and Reports hands
// out a copy.
struct Levels {
    void Record(const std::vector<double>& levels)
    {
        std::lock_guard lock(mutex);
        reports.push_back(levels);
    }
    std::vector<std::vector<double>> Reports()
    {
        std::lock_guard lock(mutex);
        return reports;
    }
    std::mutex mutex;
    std::vector<std::vector<double>> reports;
};

// A full-scale sine reads 0 dB, not the -3 dB of its plain RMS value, and silence reads the floor
// of -60 dB. At 1000 Hz the 480 samples hold ten whole periods.
TEST(AudioLevelMeterSinkTest, ChannelLevelsInDecibels)
{
    // Left a full-scale sine, right silent.
    std::vector<int16_t> block(480 * 2, 0);
    for (size_t f = 0; f < 480; ++f)
        block[f * 2] = int16_t(32767 * std::sin(2 * std::numbers::pi * 1000 * double(f) / 48000));
    EXPECT_NEAR(Stream::AudioLevelMeterSink::ChannelLevel(block.data(), 2, 0, 480), 0.0, 0.05);
    EXPECT_EQ(Stream::AudioLevelMeterSink::ChannelLevel(block.data(), 2, 1, 480), -60.0);

    Stream::AudioLevelMeterSink meter;
    Levels levels;
    meter.AddCallback("a", [&](const std::vector<double>& l, double min, double max) {
        EXPECT_EQ(min, -60.0);
        EXPECT_EQ(max, 20.0);
        levels.Record(l);
    });
    // Ten blocks at -20 dB and ten at -40 dB in one period average to -30 dB, the mean of dB values.
    const auto loud = Tone(48000, 1, 1000, 32767 * std::pow(10.0, -20.0 / 20), 0, 480);
    // The two levels tell the ways of averaging apart: the dB values give (-20 - 40) / 2 = -30,
    // whereas the mean amplitude (0.1 + 0.01) / 2 = 0.055 would read about -25 dB.
    const auto quiet = Tone(48000, 1, 1000, 32767 * std::pow(10.0, -40.0 / 20), 0, 480);
    // The meter reports at its own pace: take the period in which all twenty blocks land.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const size_t before = levels.Reports().size();
        for (int i = 0; i < 10; ++i)
            meter.OnData(loud.data(), 16, 48000, 1, 480);
        for (int i = 0; i < 10; ++i)
            meter.OnData(quiet.data(), 16, 48000, 1, 480);
        ASSERT_TRUE(WaitFor([&] { return levels.Reports().size() > before; }, 2000));
        // The condition is never true, so this is a 150 ms pause. If the twenty blocks were split
        // between two periods, a second report follows in that time and the attempt is repeated.
        WaitFor([] { return false; }, 150);
        if (levels.Reports().size() == before + 1)
            break;
    }
    EXPECT_NEAR(levels.Reports().back()[0], -30.0, 0.1);
    // Other sample widths are ignored; a change of channel count starts the sums again.
    const size_t before = levels.Reports().size();
    meter.OnData(loud.data(), 8, 48000, 1, 480);
    // The new report must have two levels, one for each channel of this block, although the meter
    // was fed mono until now.
    meter.OnData(block.data(), 16, 48000, 2, 480);
    ASSERT_TRUE(WaitFor([&] { return levels.Reports().size() > before; }, 2000));
    EXPECT_EQ(levels.Reports().back().size(), 2u);
    // The result is the number of callbacks left: an unknown name leaves 1, and removing "a"
    // leaves 0. levels is declared after meter and so destroyed first, which is why its callback
    // is removed before the test ends.
    EXPECT_EQ(meter.RemoveCallback("b"), 1);
    EXPECT_EQ(meter.RemoveCallback("a"), 0);
}

// The queue checks its mean wait after ten served blocks, at the eleventh request. From 46 ms on
// it drops one block per full 10 ms of the mean: 80 drops 8 and 46 drops 4, while 45 drops none.
// The 300 ms case drops all 30 that remain, so the request fails.
TEST(AudioPlaybackSinkTest, QueueDropsBlocksWhenItsMeanWaitReaches46ms)
{
    struct Case {
        int64_t wait; // ms each served block waited
        size_t dropped;
    };
    for (const Case& c : {Case {80, 8}, Case {45, 0}, Case {46, 4}, Case {300, 30}}) {
        int64_t now = 1000;
        // The queue reads its time from this function, so waits are exact and the test needs no
        // sleeping.
        Stream::AudioPlaybackSink::AudioQueue queue([&] { return now; });
        std::vector<int16_t> block(480 * 2, 3);
        for (int i = 0; i < 40; ++i)
            queue.Add10msChunk(block.data(), 16, 48000, 2, 480, i);
        // Every block waited c.wait ms when served.
        now += c.wait;
        RTC::AudioFrame frame;
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(queue.Get10msChunk(frame));
        EXPECT_EQ(queue.Size(), 30u);
        const bool served = queue.Get10msChunk(frame);
        EXPECT_EQ(served, c.dropped < 30);
        // The eleventh request also takes a block if one is left: for 80 ms that is 30 - 8 - 1 =
        // 21.
        EXPECT_EQ(queue.Size(), 30u - std::min<size_t>(30, c.dropped + (served ? 1 : 0))) << c.wait;
    }
}

// When the check comes at the eleventh request, the ten served blocks waited 0 to -90 ms, a mean
// of -45. The last block therefore survives, and only the twelfth request finds the queue empty.
TEST(AudioPlaybackSinkTest, BlocksOfOneTimestampAreSpread10msApart)
{
    int64_t now = 500;
    Stream::AudioPlaybackSink::AudioQueue queue([&] { return now; });
    std::vector<int16_t> block(480, 3);
    for (int i = 0; i < 11; ++i)
        queue.Add10msChunk(block.data(), 16, 48000, 1, 480, 42);
    // Served at once, the eleven blocks waited 0, -10, ..., -100 ms: a mean far below the limit, so
    // nothing is dropped at the check.
    RTC::AudioFrame frame;
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(queue.Get10msChunk(frame)) << i;
    EXPECT_FALSE(queue.Get10msChunk(frame));
}

TEST(AudioPlaybackSinkTest, MixerSourceResamplesScalesAndReportsMuted)
{
    Stream::AudioPlaybackSink sink;
    RTC::AudioFrame frame;
    // With nothing queued the source reports itself muted instead of failing.
    EXPECT_EQ(sink.GetAudioFrameWithInfo(48000, &frame), RTC::AudioMixer::Source::AudioFrameInfo::kMuted);
    std::vector<int16_t> block(441 * 2, 10000);
    sink.SetVolume(0.5);
    sink.OnData(block.data(), 16, 44100, 2, 441);
    // The 8-bit block is ignored: one frame can be fetched below, and the next request is muted
    // again.
    sink.OnData(block.data(), 8, 44100, 2, 441);
    ASSERT_EQ(sink.GetAudioFrameWithInfo(48000, &frame), RTC::AudioMixer::Source::AudioFrameInfo::kNormal);
    // 441 samples at 44.1 kHz and 480 at 48 kHz both last 10 ms, so one queued block yields one
    // mixer frame.
    EXPECT_EQ(frame.samples_per_channel(), 480u);
    EXPECT_EQ(frame.num_channels(), 2u);
    EXPECT_EQ(sink.GetAudioFrameWithInfo(48000, &frame), RTC::AudioMixer::Source::AudioFrameInfo::kMuted);
    sink.SetMuted(true);
    sink.OnData(block.data(), 16, 48000, 2, 480);
    // While the sink is muted, blocks are discarded on arrival, so unmuting does not play old
    // sound.
    EXPECT_EQ(sink.Queue().Size(), 0u);
    sink.SetMuted(false);
    std::vector<int16_t> same(480 * 2, 10000);
    sink.OnData(same.data(), 16, 48000, 2, 480);
    ASSERT_EQ(sink.GetAudioFrameWithInfo(48000, &frame), RTC::AudioMixer::Source::AudioFrameInfo::kNormal);
    // The block already has the mixer's rate, so only the volume acts on it: 10000 * 0.5 is
    // exactly 5000. The volume set earlier has survived the muting.
    EXPECT_EQ(frame.data()[0], 5000);
}

// The lock matters in the threaded test below; where frames are sent from the test's own thread,
// reports is read directly.
struct ColourListener : Stream::VideoColorCharacteristicsUpdateListener {
    void OnVideoColorCharacteristicsChanged(const std::string& id, const VideoColorCharacteristics& c) override
    {
        std::lock_guard lock(mutex);
        reports.emplace_back(id, c);
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return reports.size();
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, VideoColorCharacteristics>> reports;
};

// An empty optional builds a frame without a colour description.
RTC::VideoFrame ColourFrame(std::optional<RTC::ColorSpace> colour)
{
    auto buffer = RTC::I420Buffer::Create(16, 16);
    RTC::I420Buffer::SetBlack(buffer.get());
    return RTC::VideoFrame::Builder().set_video_frame_buffer(buffer).set_color_space(colour).build();
}

TEST(VideoColorCharacteristicsSinkTest, ReportsChangesOnly)
{
    Stream::VideoColorCharacteristicsSink sink("s|1");
    ColourListener listener;
    sink.AddListener(&listener);
    VideoColorCharacteristics hdr = VideoColorCharacteristics::BT709();
    hdr.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    hdr.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    const auto sdr = VideoColorCharacteristics::BT709().ToWebRTC();
    // The first frame is reported, its repeat is not, and the change to hdr is. The frame without
    // a description makes no report but ends the run, so the same hdr after it is reported again.
    // That gives three reports from five frames.
    for (const auto& colour : {std::optional(sdr), std::optional(sdr), std::optional(hdr.ToWebRTC()),
                               std::optional<RTC::ColorSpace>(), std::optional(hdr.ToWebRTC())})
        sink.OnFrame(ColourFrame(colour));
    ASSERT_EQ(listener.Count(), 3u);
    EXPECT_EQ(listener.reports[0].first, "s|1");
    EXPECT_EQ(listener.reports[1].second, hdr);
    EXPECT_EQ(listener.reports[2].second, hdr);
    sink.RemoveListener(&listener);
    // This differs from the last description, so a listener still registered would have received a
    // fourth report.
    sink.OnFrame(ColourFrame(sdr));
    EXPECT_EQ(listener.Count(), 3u);
}

// The broadcaster adds and removes itself from its own thread while frames arrive on the video thread.
TEST(VideoColorCharacteristicsSinkTest, ListenersChangeWhileFramesArrive)
{
    Stream::VideoColorCharacteristicsSink sink("s|1");
    // The vector gets its full size at once and never grows, so the pointers given to the sink
    // stay valid.
    std::vector<ColourListener> listeners(8);
    std::atomic<bool> running {true};
    std::atomic<int> rounds {0};
    // Each pass leaves every listener registered, so from the second round on the first
    // AddListener meets one that is already there. The removal between the two additions exercises
    // both operations against the frames.
    std::thread changer([&] {
        while (running) {
            for (auto& listener : listeners) {
                sink.AddListener(&listener);
                sink.RemoveListener(&listener);
                sink.AddListener(&listener);
            }
            rounds.fetch_add(1);
        }
    });
    // The sink is silent on repeats, so the frames alternate between two descriptions to keep it
    // calling its listeners.
    VideoColorCharacteristics other = VideoColorCharacteristics::BT709();
    other.videoRange = VideoRange::Full;
    // Frames go on until the changer has run beside them a while: a busy machine may start it late.
    for (int i = 0; i < 20000 || rounds.load() < 100; ++i)
        sink.OnFrame(ColourFrame((i % 2 ? other : VideoColorCharacteristics::BT709()).ToWebRTC()));
    // The changer must be joined before the listeners are counted, and before they and the sink
    // are destroyed.
    running = false;
    changer.join();
    size_t total = 0;
    for (auto& listener : listeners)
        total += listener.Count();
    // How many reports a listener catches depends on timing, so only their sum is required to be
    // above zero.
    EXPECT_GT(total, 0u);
}

} // namespace
} // namespace Halvoren::Test
