/*
 * Drives temporal-layer controllers frame by frame and compares the layer, buffer use and
 * dependency information they report with hand-written patterns. A controller keeps its place in
 * the pattern between calls, so a frame asked for after a run continues where that run stopped,
 * and the order of calls in a test decides what is expected. Configurations reach OnEncodeDone
 * just where a test looks at the information it returns.
 */
#include "rtc/codecs/ScalableVideoController.h"

#include <gtest/gtest.h>

using namespace Halvoren::RTC;
using DTI = DecodeTargetIndication;

namespace {

struct Step {
    int temporalId;
    std::vector<CodecBufferUsage> buffers;
};

// Asks for a key frame on the first call at most. With restartFirst false the first call is an
// ordinary one too.
std::vector<Step> RunFrames(ScalableVideoController& controller, int frames, bool restartFirst = true)
{
    std::vector<Step> steps;
    for (int i = 0; i < frames; ++i) {
        const auto configs = controller.NextFrameConfig(restartFirst && i == 0);
        if (configs.empty()) {
            // A skipped frame takes a place in the list as layer -1, so it shows up as a mismatch
            // instead of shifting the later frames.
            steps.push_back({-1, {}});
            continue;
        }
        EXPECT_EQ(configs.size(), 1u);
        steps.push_back({configs[0].TemporalId(), configs[0].Buffers()});
    }
    return steps;
}

std::vector<int> TemporalIds(const std::vector<Step>& steps)
{
    std::vector<int> ids;
    for (const auto& step : steps)
        ids.push_back(step.temporalId);
    return ids;
}

} // namespace

TEST(ScalableVideoController, Patterns)
{
    struct Case {
        ScalabilityMode mode;
        std::vector<int> temporalIds;
    };
    const std::vector<Case> table {
        {ScalabilityMode::kL1T1, {0, 0, 0, 0, 0}},
        {ScalabilityMode::kL1T2, {0, 1, 0, 1, 0}},
        {ScalabilityMode::kL1T3, {0, 2, 1, 2, 0, 2, 1, 2, 0}},
    };
    for (const auto& c : table) {
        auto controller = CreateScalabilityStructure(c.mode);
        ASSERT_TRUE(controller);
        EXPECT_EQ(TemporalIds(RunFrames(*controller, int(c.temporalIds.size()))), c.temporalIds);
        EXPECT_EQ(controller->StreamConfig().num_temporal_layers, ScalabilityModeToNumTemporalLayers(c.mode));
        const auto structure = controller->DependencyStructure();
        EXPECT_EQ(structure.num_decode_targets, ScalabilityModeToNumTemporalLayers(c.mode));
        for (const auto& t : structure.templates)
            EXPECT_EQ(t.decode_target_indications.size(), size_t(structure.num_decode_targets));
    }
    // Modes with more than one spatial layer or simulcast stream get a null pointer, which a
    // caller has to check for.
    EXPECT_FALSE(CreateScalabilityStructure(ScalabilityMode::kL2T1));
    EXPECT_FALSE(CreateScalabilityStructure(ScalabilityMode::kS2T1));
}

TEST(ScalableVideoController, L1T3ReferencesAndRestart)
{
    auto controller = CreateScalabilityStructure(ScalabilityMode::kL1T3);
    const auto steps = RunFrames(*controller, 5);
    // Key: writes buffer 0. T2: reads 0. T1: reads 0, writes 1. T2: reads 1. T0: reads and writes 0.
    const std::vector<std::vector<CodecBufferUsage>> buffers {
        {{0, false, true}}, {{0, true, false}}, {{0, true, false}, {1, false, true}}, {{1, true, false}}, {{0, true, true}},
    };
    for (size_t i = 0; i < buffers.size(); ++i)
        EXPECT_EQ(steps[i].buffers, buffers[i]) << i;

    auto configs = controller->NextFrameConfig(false); // T2 after the T0: only buffer 0 is current
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].Buffers(), (std::vector<CodecBufferUsage> {{0, true, false}}));
    const auto info = controller->OnEncodeDone(configs[0]);
    EXPECT_EQ(info.temporal_id, 2);
    // One entry per decode target: layer 0 alone, layers 0 and 1, then the three together. A layer
    // 2 frame is absent from the first two, and discardable in the third because it updates no
    // buffer that a later frame could read.
    EXPECT_EQ(info.decode_target_indications, (std::vector<DTI> {DTI::kNotPresent, DTI::kNotPresent, DTI::kDiscardable}));
    EXPECT_EQ(info.part_of_chain, std::vector<bool> {false});

    // Six frames in, the pattern would go on with layer 1; the restart breaks it off there with a
    // key frame.
    configs = controller->NextFrameConfig(true);
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_TRUE(configs[0].IsKeyframe());
    const auto keyInfo = controller->OnEncodeDone(configs[0]);
    EXPECT_EQ(keyInfo.decode_target_indications, (std::vector<DTI> {DTI::kSwitch, DTI::kSwitch, DTI::kSwitch}));
    EXPECT_EQ(keyInfo.part_of_chain, std::vector<bool> {true});
}

TEST(ScalableVideoController, LayersWithoutBitrateAreSkipped)
{
    auto controller = CreateScalabilityStructure(ScalabilityMode::kL1T3);
    VideoBitrateAllocation twoLayers;
    twoLayers.SetBitrate(0, 0, 300000);
    twoLayers.SetBitrate(0, 1, 200000);
    controller->OnRatesUpdated(twoLayers);
    const auto steps = RunFrames(*controller, 5);
    // The full pattern starts 0, 2, 1, 2, 0. With no bitrate for layer 2 its frames drop out of
    // the sequence rather than coming back as empty results, which leaves 0, 1, 0, 1, 0.
    EXPECT_EQ(TemporalIds(steps), (std::vector<int> {0, 1, 0, 1, 0}));
    EXPECT_EQ(controller->OnEncodeDone(controller->NextFrameConfig(false)[0]).active_decode_targets.count(), 2u);

    // An allocation without any bitrate leaves no layer to send, so the result is empty and must
    // not be indexed.
    controller->OnRatesUpdated(VideoBitrateAllocation());
    EXPECT_TRUE(controller->NextFrameConfig(false).empty());
}
