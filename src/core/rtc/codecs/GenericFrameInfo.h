#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

// How a frame matters to each decode target (a decodable subset of the layers): '-' not present,
// 'D' discardable, 'S' switch (decoding may start here), 'R' required.
enum class DecodeTargetIndication : uint8_t { kNotPresent = 0, kDiscardable = 1, kSwitch = 2, kRequired = 3 };

inline constexpr int kMaxDecodeTargets = 32;

// One encoder reference buffer and what a frame does with it.
struct CodecBufferUsage {
    constexpr CodecBufferUsage(int id, bool referenced, bool updated) : id(id), referenced(referenced), updated(updated) {}
    bool operator==(const CodecBufferUsage&) const = default;
    int id = 0;
    bool referenced = false;
    bool updated = false;
};

// A frame pattern of a layer structure: its layer, its indications and the distances back to the
// frames it references and to the previous frame of each chain.
struct FrameDependencyTemplate {
    bool operator==(const FrameDependencyTemplate&) const = default;
    int spatial_id = 0;
    int temporal_id = 0;
    std::vector<DecodeTargetIndication> decode_target_indications;
    std::vector<int> frame_diffs;
    std::vector<int> chain_diffs;
};

struct FrameDependencyStructure {
    bool operator==(const FrameDependencyStructure&) const = default;
    int structure_id = 0;
    int num_decode_targets = 0;
    int num_chains = 0;
    // The chain that protects each decode target.
    std::vector<int> decode_target_protected_by_chain;
    std::vector<FrameDependencyTemplate> templates;
};

// What the encoder reports about one encoded layer frame.
struct GenericFrameInfo {
    int spatial_id = 0;
    int temporal_id = 0;
    std::vector<DecodeTargetIndication> decode_target_indications;
    std::vector<CodecBufferUsage> encoder_buffers;
    std::vector<bool> part_of_chain;
    std::bitset<kMaxDecodeTargets> active_decode_targets = ~std::bitset<kMaxDecodeTargets>();
};

} // namespace Halvoren::RTC
