#pragma once

#include "rtc/codecs/GenericFrameInfo.h"
#include "rtc/codecs/ScalabilityMode.h"
#include "rtc/codecs/VideoBitrateAllocation.h"

#include <memory>
#include <vector>

namespace Halvoren::RTC {

// Decides, frame by frame, the layer and the reference buffers of a scalable stream, and describes
// the result for the dependency descriptor. Thread: the encoder's, one call at a time.
class ScalableVideoController {
public:
    struct StreamLayersConfig {
        int num_spatial_layers = 1;
        int num_temporal_layers = 1;
        bool uses_reference_scaling = true;
        int scaling_factor_num[kMaxSpatialLayers] = {1, 1, 1, 1, 1};
        int scaling_factor_den[kMaxSpatialLayers] = {1, 1, 1, 1, 1};
    };

    // One layer frame to encode: its layer and what it does with the reference buffers.
    class LayerFrameConfig {
    public:
        LayerFrameConfig& Id(int value)
        {
            id_ = value;
            return *this;
        }
        LayerFrameConfig& Keyframe()
        {
            keyframe_ = true;
            return *this;
        }
        LayerFrameConfig& S(int spatial_id)
        {
            spatialId_ = spatial_id;
            return *this;
        }
        LayerFrameConfig& T(int temporal_id)
        {
            temporalId_ = temporal_id;
            return *this;
        }
        LayerFrameConfig& Reference(int buffer_id)
        {
            buffers_.emplace_back(buffer_id, true, false);
            return *this;
        }
        LayerFrameConfig& Update(int buffer_id)
        {
            buffers_.emplace_back(buffer_id, false, true);
            return *this;
        }
        LayerFrameConfig& ReferenceAndUpdate(int buffer_id)
        {
            buffers_.emplace_back(buffer_id, true, true);
            return *this;
        }

        int Id() const { return id_; }
        bool IsKeyframe() const { return keyframe_; }
        int SpatialId() const { return spatialId_; }
        int TemporalId() const { return temporalId_; }
        const std::vector<CodecBufferUsage>& Buffers() const { return buffers_; }

    private:
        int id_ = 0;
        bool keyframe_ = false;
        int spatialId_ = 0;
        int temporalId_ = 0;
        std::vector<CodecBufferUsage> buffers_;
    };

    virtual ~ScalableVideoController() = default;

    virtual StreamLayersConfig StreamConfig() const = 0;
    virtual FrameDependencyStructure DependencyStructure() const = 0;
    // A temporal layer without bitrate is skipped; without base-layer bitrate no frame is produced.
    virtual void OnRatesUpdated(const VideoBitrateAllocation& bitrates) = 0;
    // The layer frames of the next picture (one per spatial layer; empty: encode nothing). restart
    // starts over with a key frame.
    virtual std::vector<LayerFrameConfig> NextFrameConfig(bool restart) = 0;
    virtual GenericFrameInfo OnEncodeDone(const LayerFrameConfig& config) = 0;
};

// The structure of a mode: L1T1, L1T2 and L1T3 (one spatial layer, temporal layers 0-1 or 0-2-1-2);
// null for every other mode.
std::unique_ptr<ScalableVideoController> CreateScalabilityStructure(ScalabilityMode mode);

} // namespace Halvoren::RTC
