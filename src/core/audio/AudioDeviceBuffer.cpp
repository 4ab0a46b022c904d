#include "audio/AudioDeviceBuffer.h"

#include "log/Logger.h"

namespace Halvoren::Stream {

namespace {
constexpr const char* kCategory = "AudioDeviceBuffer";
}

AudioDeviceBuffer::AudioDeviceBuffer()
{
    LOG(Logger::Debug, kCategory, "Creating AudioDeviceBuffer");
}

AudioDeviceBuffer::~AudioDeviceBuffer()
{
    LOG(Logger::Debug, kCategory, "Destroying AudioDeviceBuffer");
}

void AudioDeviceBuffer::StartPlayout()
{
    playing_ = true;
}

void AudioDeviceBuffer::StopPlayout()
{
    playing_ = false;
}

int32_t AudioDeviceBuffer::SetPlayoutSampleRate(uint32_t rate)
{
    LOG(Logger::Debug, kCategory, "Setting playback sample rate to %u Hz", rate);
    playoutSampleRate_ = rate;
    return 0;
}

int32_t AudioDeviceBuffer::SetPlayoutChannels(size_t channels)
{
    LOG(Logger::Debug, kCategory, "Setting playback channel count to %llu", static_cast<unsigned long long>(channels));
    playoutChannels_ = channels;
    return 0;
}

int32_t AudioDeviceBuffer::RequestPlayoutData(size_t samplesPerChannel)
{
    const size_t total = samplesPerChannel * playoutChannels_.load();
    if (playBuffer_.size() != total) {
        // New samples start silent: a request without data must never play stale or random sound.
        playBuffer_.assign(total, 0);
        LOG(Logger::Debug, kCategory, "Size of play buffer: %llu", static_cast<unsigned long long>(total));
    }
    LOG(Logger::Warning, kCategory, "Invalid audio transport");
    return 0;
}

int32_t AudioDeviceBuffer::GetPlayoutData(int16_t* destination)
{
    std::copy(playBuffer_.begin(), playBuffer_.end(), destination);
    const size_t channels = playoutChannels_.load();
    return channels ? static_cast<int32_t>(playBuffer_.size() / channels) : 0;
}

int32_t AudioDeviceBuffer::GetPlayoutDataMapped(int16_t* destination, const int* channelMap)
{
    const size_t channels = playoutChannels_.load();
    if (channels == 0)
        return 0;
    const size_t frames = playBuffer_.size() / channels;
    for (size_t f = 0; f < frames; ++f)
        for (size_t i = 0; i < channels; ++i)
            destination[f * channels + i] = playBuffer_[f * channels + static_cast<size_t>(channelMap[i])];
    return static_cast<int32_t>(frames);
}

} // namespace Halvoren::Stream
