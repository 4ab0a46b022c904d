/*
 * Carries the facts that travel with one encoded image: a codec tag, a block of fields for each of
 * three codecs, and optional layering data that does not depend on the codec. Every field has a
 * default, so an encoder fills in only what differs.
 */
#pragma once

#include "rtc/codecs/GenericFrameInfo.h"
#include "rtc/codecs/ScalabilityMode.h"
#include "rtc/codecs/VideoBitrateAllocation.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoCodecType.h"

#include <cstdint>
#include <optional>

namespace Halvoren::RTC {

// Zero is the base layer, so a missing index needs a value of its own.
inline constexpr uint8_t kNoTemporalIdx = 0xFF;
inline constexpr int kNoKeyIdx = -1;

struct CodecSpecificInfoVP8 {
    bool nonReference = false;
    uint8_t temporalIdx = kNoTemporalIdx;
    bool layerSync = false;
    int8_t keyIdx = kNoKeyIdx;
};

struct CodecSpecificInfoVP9 {
    bool first_frame_in_picture = true;
    bool inter_pic_predicted = false;
    bool flexible_mode = false;
    bool ss_data_available = false;
    bool non_ref_for_inter_layer_pred = false;
    uint8_t temporal_idx = kNoTemporalIdx;
    bool temporal_up_switch = false;
    bool inter_layer_predicted = false;
    uint8_t gof_idx = 0;
    uint8_t num_spatial_layers = 1;
    uint8_t first_active_layer = 0;
    bool spatial_layer_resolution_present = false;
    uint16_t width[kMaxSpatialLayers] = {};
    uint16_t height[kMaxSpatialLayers] = {};
};

struct CodecSpecificInfoH264 {
    H264PacketizationMode packetization_mode = H264PacketizationMode::NonInterleaved;
    uint8_t temporal_idx = kNoTemporalIdx;
    bool base_layer_sync = false;
    bool idr_frame = false;
};

// A plain struct rather than a union: the blocks exist side by side, each with its own defaults,
// and codecType has to tell a reader which one is meant. Filling one leaves the others untouched.
struct CodecSpecificInfoVP8VP9H264 {
    CodecSpecificInfoVP8 VP8;
    CodecSpecificInfoVP9 VP9;
    CodecSpecificInfoH264 H264;
};

// What the encoder tells the packetiser about one encoded image.
struct CodecSpecificInfo {
    VideoCodecType codecType = kVideoCodecGeneric;
    CodecSpecificInfoVP8VP9H264 codecSpecific;
    bool end_of_picture = true;
    std::optional<ScalabilityMode> scalability_mode;
    std::optional<GenericFrameInfo> generic_frame_info;
    // On key frames of a layer structure: the structure the frames' templates refer to.
    std::optional<FrameDependencyStructure> template_structure;
};

} // namespace Halvoren::RTC
