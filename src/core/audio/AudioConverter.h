#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "audio/AudioTypes.h"

struct AVChannelLayout;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

namespace Halvoren {

// Turns captured audio of any FFmpeg format, rate and layout into interleaved s16 at the stream's
// rate and layout, with a gain and an optional channel remap: an FFmpeg filter graph that is
// rebuilt only when a parameter changes.
// Any thread; every operation holds mutex_, which guards all members (a gain change from the UI
// thread rebuilds between two blocks, never under one in flight).
class AudioConverter {
public:
    AudioConverter();
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    bool InitFilter(int inputFormat, int inputRate, StreamAudioSampleRate targetRate,
                    const AVChannelLayout* inputLayout, StreamAudioChannelLayout targetLayout,
                    const std::string& channelMap, float volumePosition);
    bool SetVolume(float volumePosition);
    bool FilterFrame(AVFrame* frame);
    void CleanUp();

private:
    std::recursive_mutex mutex_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;

    int inputFormat_ = -1;
    int inputRate_ = 0;
    std::unique_ptr<AVChannelLayout> inputLayout_;
    StreamAudioSampleRate targetRate_ = StreamAudioSampleRateNone;
    StreamAudioChannelLayout targetLayout_ = StreamAudioChannelLayoutUnset;
    std::string channelMap_;
    float volumePosition_;
};

} // namespace Halvoren
