/*
 * Reports the dummy audio layer as active, while both availability queries set their output to
 * false and return -1.
 */
#include "rtc/audio/DummyAudioDevice.h"

namespace Halvoren::RTC {

int32_t DummyAudioDevice::ActiveAudioLayer(AudioDeviceModule::AudioLayer& audioLayer) const
{
    audioLayer = AudioDeviceModule::kDummyAudio;
    return 0;
}

int32_t DummyAudioDevice::PlayoutIsAvailable(bool& available)
{
    available = false;
    return -1;
}

int32_t DummyAudioDevice::RecordingIsAvailable(bool& available)
{
    available = false;
    return -1;
}

} // namespace Halvoren::RTC
