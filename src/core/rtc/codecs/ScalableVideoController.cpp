/*
 * Drives the one-spatial-layer structures: a position walks a repeating pattern of temporal
 * layers, and each step yields the layer and buffer use of the next frame. OnRatesUpdated sets how
 * many layers are active, NextFrameConfig advances the position past inactive ones, and
 * OnEncodeDone turns the returned config into the frame's dependency information. The first frame
 * produced is a key frame even when no restart is asked for. Modes with more than one spatial
 * layer get no controller.
 */
#include "rtc/codecs/ScalableVideoController.h"

namespace Halvoren::RTC {

namespace {

using DTI = DecodeTargetIndication;

// One spatial layer with one to three temporal layers. Buffer 0 holds the last base-layer frame,
// buffer 1 the last T1 frame (only with three layers, where T2 frames after it refer to it).
class TemporalLayersStructure final : public ScalableVideoController {
public:
    explicit TemporalLayersStructure(int layers) : layers_(layers), active_(layers) {}

    StreamLayersConfig StreamConfig() const override
    {
        StreamLayersConfig config;
        config.num_temporal_layers = layers_;
        return config;
    }

    FrameDependencyStructure DependencyStructure() const override
    {
        FrameDependencyStructure structure;
        structure.num_decode_targets = layers_;
        structure.num_chains = 1;
        structure.decode_target_protected_by_chain.assign(size_t(layers_), 0);
        // Frames from one base frame to the next when all layers are sent: 1, 2 or 4.
        const int period = layers_ == 3 ? 4 : layers_;
        structure.templates.push_back({0, 0, Indications(0), {}, {0}});
        structure.templates.push_back({0, 0, Indications(0), {period}, {period}});
        if (layers_ == 2)
            structure.templates.push_back({0, 1, Indications(1), {1}, {1}});
        if (layers_ == 3) {
            structure.templates.push_back({0, 1, Indications(1), {2}, {2}});
            structure.templates.push_back({0, 2, Indications(2), {1}, {1}});
            // The last two lists hold distances in frames, to the referenced frame and to the
            // latest base frame. In 0-2-1-2 the second T2 frame follows its T1 reference by 1 and
            // the base frame by 3.
            structure.templates.push_back({0, 2, Indications(2), {1}, {3}});
        }
        return structure;
    }

    void OnRatesUpdated(const VideoBitrateAllocation& bitrates) override
    {
        active_ = 0;
        // Counting stops at the first layer without bitrate, so the active layers are always a run
        // from T0: with rates only for T0 and T2, just T0 is active.
        while (active_ < layers_ && bitrates.GetBitrate(0, size_t(active_)) > 0)
            ++active_;
    }

    std::vector<LayerFrameConfig> NextFrameConfig(bool restart) override
    {
        // The loop below needs this check too: with no active layer it would find no position to
        // stop at.
        if (active_ == 0)
            return {};
        if (restart || position_ < 0) {
            position_ = 0;
            t1Valid_ = false;
            LayerFrameConfig config;
            config.Id(kKey).Keyframe().T(0).Update(0);
            return {config};
        }
        // The next position of the pattern whose layer is active.
        const int period = layers_ == 3 ? 4 : layers_;
        // With three layers but two active, positions 1 and 3 are skipped and the sequence becomes
        // 0, 2, 0, 2, that is T0, T1, T0, T1.
        do
            position_ = (position_ + 1) % period;
        while (TemporalIdAt(position_) >= active_);
        const int tid = TemporalIdAt(position_);
        LayerFrameConfig config;
        if (tid == 0) {
            // From here until the next T1 frame, buffer 1 holds a frame older than this base frame
            // and must not be referenced.
            t1Valid_ = false;
            config.Id(kDeltaT0).T(0).ReferenceAndUpdate(0);
        } else if (tid == 1) {
            config.Id(kDeltaT1).T(1).Reference(0);
            // With two layers nothing refers to a T1 frame, so it is not stored.
            if (layers_ == 3) {
                config.Update(1);
                t1Valid_ = true;
            }
        } else if (position_ == 1 || !t1Valid_) {
            config.Id(kDeltaT2A).T(2).Reference(0);
        } else {
            config.Id(kDeltaT2B).T(2).Reference(1);
        }
        return {config};
    }

    GenericFrameInfo OnEncodeDone(const LayerFrameConfig& config) override
    {
        GenericFrameInfo info;
        info.temporal_id = config.TemporalId();
        info.decode_target_indications = Indications(config.IsKeyframe() ? 0 : config.TemporalId());
        info.encoder_buffers = config.Buffers();
        info.part_of_chain = {config.TemporalId() == 0};
        info.active_decode_targets.reset();
        // Uses the active count at the time of this call, not the one NextFrameConfig saw.
        for (int i = 0; i < active_; ++i)
            info.active_decode_targets.set(size_t(i));
        return info;
    }

private:
    enum FrameKind { kKey, kDeltaT0, kDeltaT1, kDeltaT2A, kDeltaT2B };

    // Patterns 0 (one layer), 0-1 (two) and 0-2-1-2 (three).
    int TemporalIdAt(int position) const
    {
        // Odd positions are T2; 0 and 2 halve to T0 and T1.
        if (layers_ == 3)
            return position % 2 == 1 ? 2 : position / 2;
        return position;
    }

    // A base frame is a switch point for every target; a T1 frame is discardable for the T0-T1 target
    // and needed by the T2 frames after it; T2 frames are never referenced.
    std::vector<DTI> Indications(int tid) const
    {
        // Targets below the frame's layer stay not present. For T1 of three layers the result is
        // not present, discardable, switch.
        std::vector<DTI> result(size_t(layers_), DTI::kNotPresent);
        for (int target = tid; target < layers_; ++target)
            result[size_t(target)] = tid == 0 ? DTI::kSwitch : target == tid ? DTI::kDiscardable : DTI::kSwitch;
        return result;
    }

    const int layers_;
    int active_;
    int position_ = -1;
    bool t1Valid_ = false;
};

} // namespace

std::unique_ptr<ScalableVideoController> CreateScalabilityStructure(ScalabilityMode mode)
{
    switch (mode) {
    case ScalabilityMode::kL1T1: return std::make_unique<TemporalLayersStructure>(1);
    case ScalabilityMode::kL1T2: return std::make_unique<TemporalLayersStructure>(2);
    case ScalabilityMode::kL1T3: return std::make_unique<TemporalLayersStructure>(3);
    default: return nullptr;
    }
}

} // namespace Halvoren::RTC
