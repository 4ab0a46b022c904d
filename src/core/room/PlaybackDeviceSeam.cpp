/*
 * Keeps one lazily created audio worker thread behind a mutex and hands out shared references to
 * it, with null for device module and processing.
 */
#include "room/PlaybackDeviceSeam.h"

#include <mutex>

#include "rtc/Thread.h"

namespace Halvoren::PlaybackDeviceSeam {

namespace {
std::mutex mutex;
std::shared_ptr<RTC::Thread> deviceThread; // guarded by mutex
}

bool Init()
{
    std::lock_guard lock(mutex);
    if (!deviceThread) {
        deviceThread = RTC::Thread::Create();
        deviceThread->SetName("audio-device");
        deviceThread->Start();
    }
    return true;
}

void Deinit()
{
    std::shared_ptr<RTC::Thread> thread;
    {
        std::lock_guard lock(mutex);
        // Emptied under the lock but stopped outside it, so DeviceThread callers get null at once
        // instead of waiting for Stop.
        thread = std::move(deviceThread);
    }
    if (thread)
        thread->Stop();
}

std::shared_ptr<RTC::Thread> DeviceThread()
{
    std::lock_guard lock(mutex);
    return deviceThread;
}

RTC::scoped_refptr<RTC::AudioDeviceModule> AudioDeviceModule()
{
    return nullptr;
}

RTC::scoped_refptr<RTC::AudioProcessing> AudioProcessor()
{
    return nullptr;
}

void ReinitAudioProcessor() {}

} // namespace Halvoren::PlaybackDeviceSeam
