#include "rtc/codecs/SimulcastRateAllocator.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace Halvoren::RTC;

namespace {

// Three simulcast streams (kbit/s min/target/max): 30/150/200, 150/500/700, 600/2500/2500; the middle
// one with two temporal layers, the others with three.
VideoCodec ThreeStreams()
{
    VideoCodec codec;
    codec.codecType = kVideoCodecVP8;
    codec.numberOfSimulcastStreams = 3;
    codec.maxBitrate = 4000;
    const unsigned rates[3][3] = {{30, 150, 200}, {150, 500, 700}, {600, 2500, 2500}};
    for (int i = 0; i < 3; ++i) {
        auto& stream = codec.simulcastStream[i];
        stream.minBitrate = rates[i][0];
        stream.targetBitrate = rates[i][1];
        stream.maxBitrate = rates[i][2];
        stream.numberOfTemporalLayers = i == 1 ? 2 : 3;
    }
    return codec;
}

std::vector<uint32_t> StreamSums(const VideoBitrateAllocation& allocation)
{
    return {allocation.GetSpatialLayerSum(0) / 1000, allocation.GetSpatialLayerSum(1) / 1000,
            allocation.GetSpatialLayerSum(2) / 1000};
}

} // namespace

TEST(SimulcastRateAllocator, StreamsFillInOrder)
{
    struct Case {
        uint32_t totalKbps;
        std::vector<uint32_t> streamsKbps;
    };
    const std::vector<Case> table {
        {0, {0, 0, 0}},
        {20, {30, 0, 0}},    // under every minimum the lowest stream still sends at its minimum
        {100, {100, 0, 0}},
        {290, {200, 0, 0}},  // the second stream's minimum does not fit: the first goes to its maximum
        {300, {150, 150, 0}},
        {1200, {150, 700, 0}},
        {1250, {150, 500, 600}},
        {3150, {150, 500, 2500}},
        {9000, {150, 500, 2500}}, // capped by the codec's maximum, then by the top stream's maximum
    };
    for (const auto& c : table) {
        SimulcastRateAllocator allocator(ThreeStreams());
        const auto allocation = allocator.Allocate({DataRate::KilobitsPerSec(c.totalKbps), 30});
        EXPECT_EQ(StreamSums(allocation), c.streamsKbps) << c.totalKbps;
    }
}

TEST(SimulcastRateAllocator, TemporalLayersAndHysteresis)
{
    SimulcastRateAllocator allocator(ThreeStreams());
    auto allocation = allocator.Allocate({DataRate::KilobitsPerSec(1250), 30});
    EXPECT_EQ(allocation.GetTemporalLayerAllocation(0), (std::vector<uint32_t> {60000, 30000, 60000}));
    EXPECT_EQ(allocation.GetTemporalLayerAllocation(1), (std::vector<uint32_t> {300000, 200000}));
    EXPECT_EQ(allocation.GetTemporalLayerAllocation(2), (std::vector<uint32_t> {240000, 120000, 240000}));
    EXPECT_EQ(allocation.get_sum_bps(), 1250000u);

    // Dropping below the third stream's minimum turns it off; coming back needs 20 % more.
    EXPECT_EQ(StreamSums(allocator.Allocate({DataRate::KilobitsPerSec(1200), 30}))[2], 0u);
    EXPECT_EQ(StreamSums(allocator.Allocate({DataRate::KilobitsPerSec(1300), 30}))[2], 0u);
    EXPECT_EQ(StreamSums(allocator.Allocate({DataRate::KilobitsPerSec(1370), 30}))[2], 720u);

    // An inactive stream is skipped; the rest goes to the highest one that sends.
    auto codec = ThreeStreams();
    codec.simulcastStream[1].active = false;
    SimulcastRateAllocator skipping(codec);
    EXPECT_EQ(StreamSums(skipping.Allocate({DataRate::KilobitsPerSec(1000), 30})), (std::vector<uint32_t> {150, 0, 850}));
}

TEST(SimulcastRateAllocator, SingleStream)
{
    VideoCodec codec;
    codec.codecType = kVideoCodecAV1;
    codec.minBitrate = 100;
    codec.maxBitrate = 2000;
    codec.SetScalabilityMode(ScalabilityMode::kL1T3);
    SimulcastRateAllocator allocator(codec);
    EXPECT_EQ(allocator.Allocate({DataRate::KilobitsPerSec(50), 30}).get_sum_kbps(), 100u);
    EXPECT_EQ(allocator.Allocate({DataRate::KilobitsPerSec(5000), 30}).get_sum_kbps(), 2000u);
    EXPECT_EQ(allocator.Allocate({DataRate::KilobitsPerSec(1000), 30}).GetTemporalLayerAllocation(0),
              (std::vector<uint32_t> {400000, 200000, 400000}));
    EXPECT_EQ(allocator.Allocate({DataRate::Zero(), 30}).get_sum_bps(), 0u);
    codec.active = false;
    EXPECT_EQ(SimulcastRateAllocator(codec).Allocate({DataRate::KilobitsPerSec(1000), 30}).get_sum_bps(), 0u);

    // Odd totals: the layers still add up exactly.
    for (int layers = 1; layers <= 4; ++layers) {
        const auto split = SimulcastRateAllocator::SplitTemporalLayers(999999, layers);
        EXPECT_EQ(split.size(), size_t(layers));
        EXPECT_EQ(std::accumulate(split.begin(), split.end(), 0u), 999999u);
    }
}
