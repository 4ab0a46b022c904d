#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Halvoren::Stream::AudioOutputLayout {

// Speaker labels of a device's preferred channel layout, numbered as the output configuration's
// position table expects them.
enum ChannelLabel : uint32_t {
    LabelUnused = 0,
    LabelLeft = 1,
    LabelRight = 2,
    LabelCenter = 3,
    LabelLFE = 4,
    LabelLeftSurround = 5,
    LabelRightSurround = 6,
    LabelLeftCenter = 7,
    LabelRightCenter = 8,
    LabelCenterSurround = 9,
    LabelTopCenterSurround = 12,
    LabelVerticalHeightLeft = 13,
    LabelVerticalHeightCenter = 14,
    LabelVerticalHeightRight = 15,
    LabelTopBackLeft = 16,
    LabelTopBackCenter = 17,
    LabelTopBackRight = 18,
    LabelRearSurroundLeft = 33,
    LabelRearSurroundRight = 34,
    LabelLeftWide = 35,
    LabelRightWide = 36,
    LabelMono = 42,
    LabelLeftTopMiddle = 49,
    LabelRightTopMiddle = 51,
    LabelLeftTopRear = 52,
    LabelRightTopRear = 54,
    LabelUnknown = 0xFFFFFFFFu,
};

constexpr int kMaxChannels = 16;
using ChannelMap = std::array<int, kMaxChannels>;

// The speaker position of a label, -1 when the position table does not list it.
int SpeakerPosition(uint32_t label);
// The playout channel that carries a speaker position for a playout channel count, -1 for none.
int PlayoutChannelForPosition(int position, int playoutChannels);

struct ChannelMapping {
    ChannelMap map; // device channel i takes playout channel map[i]
    bool useMap = false;
};
// Device channel labels → channel map: the unknown label keeps its own index, an unlisted label
// leaves -1; the map is used only when the first playoutChannels entries are all set and at least
// one of them differs from its index.
ChannelMapping ComputeChannelMap(const std::vector<uint32_t>& labels, int playoutChannels);

// The label of a PulseAudio channel position (pa_channel_position_t). A layout without side
// channels carries its surrounds on the rear positions, so those count as the surround pair.
uint32_t LabelForPulsePosition(int position, bool layoutHasSideChannels);

struct OutputBufferSizes {
    uint32_t deviceBufferFrames; // 20 ms, clamped to the device's range
    uint32_t convertBufferSamples; // the largest device buffer at 16 channels
    uint32_t ringSamples; // power of two not below the convert buffer
    int bufferDelayOffset; // ring space the copy worker leaves free
};
OutputBufferSizes ComputeOutputBufferSizes(double deviceRate, uint32_t minimumFrames, uint32_t maximumFrames,
                                           int playoutChannels);

// "1 2 3 " as the layout and map log lines write them.
std::string JoinNumbers(const int* values, int count);

} // namespace Halvoren::Stream::AudioOutputLayout
