/*
 * Works out how playout channels reach the speakers of a sink and how large the playout buffers
 * must be. A PulseAudio position becomes a label, the label a speaker position, and the position
 * the playout channel that carries it; ComputeChannelMap runs the last two steps for a whole
 * layout. The functions keep no state, so they may be called from any thread.
 */
#include "audio/AudioOutputLayout.h"

#include <pulse/channelmap.h>

#include "audio/AudioRingBuffer.h"

namespace Halvoren::Stream::AudioOutputLayout {

int SpeakerPosition(uint32_t label)
{
    switch (label) {
    case LabelLeft:
        return 0;
    case LabelRight:
        return 1;
    case LabelCenter:
        return 2;
    case LabelLFE:
        return 3;
    case LabelLeftSurround:
        return 4;
    case LabelRightSurround:
        return 5;
    case LabelRearSurroundLeft:
        return 6;
    case LabelRearSurroundRight:
        return 7;
    case LabelLeftWide:
        return 8;
    case LabelRightWide:
        return 9;
    case LabelVerticalHeightLeft:
        return 10;
    case LabelVerticalHeightRight:
        return 11;
    case LabelLeftTopMiddle:
        return 12;
    case LabelRightTopMiddle:
        return 13;
    case LabelTopBackLeft:
    case LabelLeftTopRear:
        return 14;
    case LabelTopBackRight:
    case LabelRightTopRear:
        return 15;
    default:
        return -1;
    }
}

// Only 2, 6, 8, 12 and 16 channels have a layout of their own. With any other count just position
// 0 is served, by channel 0.
int PlayoutChannelForPosition(int position, int playoutChannels)
{
    if (position < 0 || position > 15)
        return -1;
    switch (playoutChannels) {
    case 2:
        return position <= 1 ? position : -1;
    case 6:
        return position <= 5 ? position : -1;
    case 8:
    case 12:
    case 16: {
        // From 8 channels on the two surround pairs trade places: side positions 4 and 5 take
        // channels 6 and 7, rear positions 6 and 7 take channels 4 and 5.
        static constexpr int kSurroundSwap[8] = {0, 1, 2, 3, 6, 7, 4, 5};
        if (position <= 7)
            return kSurroundSwap[position];
        if (playoutChannels == 8)
            return -1;
        if (playoutChannels == 12)
            return position <= 11 ? position : -1;
        return position;
    }
    default:
        return position == 0 ? 0 : -1;
    }
}

ChannelMapping ComputeChannelMap(const std::vector<uint32_t>& labels, int playoutChannels)
{
    ChannelMapping result;
    result.map.fill(-1);
    const int count = std::min<int>(static_cast<int>(labels.size()), kMaxChannels);
    for (int i = 0; i < count; ++i) {
        if (labels[i] == LabelUnknown)
            result.map[i] = i;
        else
            result.map[i] = PlayoutChannelForPosition(SpeakerPosition(labels[i]), playoutChannels);
    }
    // A sink with fewer labels than playout channels leaves -1 within this range, which keeps the
    // map out of use. A count of zero does the same through used > 0.
    const int used = std::min(playoutChannels, kMaxChannels);
    bool complete = used > 0;
    bool reordered = false;
    for (int i = 0; i < used; ++i) {
        complete = complete && result.map[i] != -1;
        reordered = reordered || result.map[i] != i;
    }
    result.useMap = complete && reordered;
    return result;
}

uint32_t LabelForPulsePosition(int position, bool layoutHasSideChannels)
{
    switch (position) {
    case PA_CHANNEL_POSITION_MONO:
        return LabelMono;
    case PA_CHANNEL_POSITION_FRONT_LEFT:
        return LabelLeft;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
        return LabelRight;
    case PA_CHANNEL_POSITION_FRONT_CENTER:
        return LabelCenter;
    case PA_CHANNEL_POSITION_LFE:
        return LabelLFE;
    case PA_CHANNEL_POSITION_SIDE_LEFT:
        return LabelLeftSurround;
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
        return LabelRightSurround;
    case PA_CHANNEL_POSITION_REAR_LEFT:
        // Without sides, rear left becomes the surround label 5 and thus position 4; with sides it
        // becomes label 33 and position 6.
        return layoutHasSideChannels ? LabelRearSurroundLeft : LabelLeftSurround;
    case PA_CHANNEL_POSITION_REAR_RIGHT:
        return layoutHasSideChannels ? LabelRearSurroundRight : LabelRightSurround;
    case PA_CHANNEL_POSITION_REAR_CENTER:
        return LabelCenterSurround;
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
        return LabelLeftCenter;
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
        return LabelRightCenter;
    case PA_CHANNEL_POSITION_TOP_CENTER:
        return LabelTopCenterSurround;
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
        return LabelVerticalHeightLeft;
    case PA_CHANNEL_POSITION_TOP_FRONT_CENTER:
        return LabelVerticalHeightCenter;
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
        return LabelVerticalHeightRight;
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
        return LabelTopBackLeft;
    case PA_CHANNEL_POSITION_TOP_REAR_CENTER:
        return LabelTopBackCenter;
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
        return LabelTopBackRight;
    default:
        // Auxiliary channels have no speaker of their own.
        return LabelUnknown;
    }
}

OutputBufferSizes ComputeOutputBufferSizes(double deviceRate, uint32_t minimumFrames, uint32_t maximumFrames,
                                           int playoutChannels)
{
    OutputBufferSizes sizes{};
    // At 48000 Hz this is 960 frames, at 44100 Hz 882. The upper limit is applied after the lower
    // one, so it wins if the two conflict.
    uint32_t target = static_cast<uint32_t>(deviceRate * 20 / 1000);
    if (target < minimumFrames)
        target = minimumFrames;
    if (target > maximumFrames)
        target = maximumFrames;
    sizes.deviceBufferFrames = target;
    sizes.convertBufferSamples = maximumFrames * kMaxChannels;
    sizes.ringSamples = static_cast<uint32_t>(AudioRingBuffer::NextPowerOfTwo(sizes.convertBufferSamples));
    // With a maximum of 3000 frames and 2 channels, the convert buffer is 48000 samples, the ring
    // 65536 and the offset 65536 - 6000 = 59536.
    sizes.bufferDelayOffset =
        static_cast<int>(sizes.ringSamples) - static_cast<int>(maximumFrames) * playoutChannels;
    return sizes;
}

std::string JoinNumbers(const int* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(values[i]) + " ";
    return text;
}

} // namespace Halvoren::Stream::AudioOutputLayout
