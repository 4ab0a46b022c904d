#pragma once

#include <memory>

#include "rtc/AudioDeviceModule.h"
#include "rtc/AudioProcessing.h"
#include "rtc/ScopedRefptr.h"

namespace Halvoren::RTC {
class Thread;
}

// What the room's WebRTC side takes from the audio playback device manager: its device thread as the
// factory's worker thread, its device module and its audio processing. Until the manager is part of the
// build, a worker thread of the room's own stands in, with no device module and no processing: received
// audio still reaches the remote tracks' sinks but is not played out. Any thread.
namespace Halvoren::PlaybackDeviceSeam {

bool Init();
void Deinit();
std::shared_ptr<RTC::Thread> DeviceThread();
RTC::scoped_refptr<RTC::AudioDeviceModule> AudioDeviceModule();
RTC::scoped_refptr<RTC::AudioProcessing> AudioProcessor();
void ReinitAudioProcessor();

} // namespace Halvoren::PlaybackDeviceSeam
