/*
 * Keeps playout in step with the stored speaker settings. SelectDevice and a change of the
 * system's outputs both lead to Start while started_ is set, and Start runs one sequence on the
 * device thread that stops playout and builds it up again from settings_. Init must have made that
 * thread first; until then Start does nothing and the device queries report failure or an empty
 * result. threadMutex_ and settingsMutex_ are released before a blocking call, because the tasks
 * run on the device thread take the same mutexes and would otherwise deadlock with the waiting
 * caller.
 */
#include "audio/AudioPlaybackDeviceManager.h"

#include <QThread>

#include "audio/AudioDeviceWatcher.h"
#include "audio/AudioPlaybackDeviceModule.h"
#include "audio/AudioProcessingWebRtc.h"
#include "log/Logger.h"
#include "rtc/audio/AudioDeviceModule.h"
#include "rtc/base/Thread.h"

namespace Halvoren::Stream {

namespace {

constexpr const char* kCategory = "AudioPlaybackDeviceManager";

// One surround mode to try, with the messages logged for it. The channel count is the sum of the
// layout's figures: 7.1.4 gives 7 + 1 + 4 = 12.
struct SurroundLayout {
    uint8_t channels;
    const char* queryFailed;
    const char* available;
    const char* setFailed;
};

// Widest first: the first layout the device has and accepts wins.
constexpr SurroundLayout kSurroundLayouts[] = {
    {16, "Failed to query 9.1.6 playback availability", "9.1.6 playback is available",
     "Failed to set 9.1.6 playback mode"},
    {12, "Failed to query 7.1.4 playback availability", "7.1.4 playback is available",
     "Failed to set 7.1.4 playback mode"},
    {8, "Failed to query 7.1 playback availability", "7.1 playback is available", "Failed to set 7.1 playback mode"},
    {6, "Failed to query 5.1 playback availability", "5.1 is playback available", "Failed to set 5.1 playback mode"},
};

} // namespace

std::shared_ptr<AudioPlaybackDeviceManager> AudioPlaybackDeviceManager::Instance()
{
    // Function-local statics are initialised once even when first reached by two threads.
    static const std::shared_ptr<AudioPlaybackDeviceManager> instance(new AudioPlaybackDeviceManager);
    return instance;
}

AudioPlaybackDeviceManager::AudioPlaybackDeviceManager() = default;

// The thread is moved out under the lock but stopped after it is released, since a task still
// running there, such as the one in GetDevice, may need threadMutex_ to finish.
AudioPlaybackDeviceManager::~AudioPlaybackDeviceManager()
{
    mediaDevices_.reset();
    std::shared_ptr<RTC::Thread> thread;
    {
        std::lock_guard lock(threadMutex_);
        audioProcessor_ = nullptr;
        deviceModule_ = nullptr;
        thread = std::move(deviceThread_);
    }
    if (thread)
        thread->Stop();
}

bool AudioPlaybackDeviceManager::Init()
{
    std::lock_guard init(initMutex_);
    // Set only at the end of a successful run, so a repeated Init is a no-op after success and a
    // full new attempt after a failure.
    if (initialized_)
        return true;
    LOG(Logger::Debug, kCategory, "Initializing audio playback device manager");

    std::shared_ptr<RTC::Thread> thread(RTC::Thread::Create());
    thread->SetName("AudioDeviceThread");
    thread->Start();
    std::shared_ptr<RTC::Thread> previous;
    RTC::scoped_refptr<RTC::AudioProcessing> processor;
    {
        std::lock_guard lock(threadMutex_);
        previous = std::exchange(deviceThread_, thread);
        // A processor made by an earlier failed Init is kept and reused; Deinit is what drops it.
        if (!audioProcessor_) {
            // Nothing is switched on here: the capture side configures what it uses.
            audioProcessor_ = AudioProcessingWebRtc::Create();
            audioProcessor_->ApplyConfig(RTC::AudioProcessing::Config());
            audioProcessor_->Initialize();
        }
        processor = audioProcessor_;
    }
    // A device thread left by an Init that failed is replaced.
    if (previous)
        previous->Stop();

    // Capturing processor by reference holds because BlockingCall returns only once the lambda has
    // run. The local copy also spares the lambda from taking threadMutex_.
    auto module = thread->BlockingCall([&processor] {
        return AudioPlaybackDeviceModule::Create(RTC::AudioDeviceModule::kPlatformDefaultAudio, processor);
    });
    {
        // Stored before the checks below, so a module whose own Init fails stays here until the
        // next Init replaces it or Deinit releases it.
        std::lock_guard lock(threadMutex_);
        deviceModule_ = module;
    }
    if (!module) {
        LOG(Logger::Error, kCategory, "ADM could not be created");
        return false;
    }
    if (module->Init() != 0) {
        // The module or its device logged the cause.
        LOG(Logger::Error, kCategory, "ADM could not be initialized");
        return false;
    }

    // The watcher lives in the manager's thread, which may not be the one calling Init.
    if (QThread::currentThread() == QObject::thread())
        WatchAudioOutputs();
    else
        QMetaObject::invokeMethod(this, &AudioPlaybackDeviceManager::WatchAudioOutputs, Qt::QueuedConnection);

    LOG(Logger::Debug, kCategory, "Audio playback device manager initialized");
    initialized_ = true;
    return true;
}

void AudioPlaybackDeviceManager::Deinit()
{
    // Comes first because stopping needs both the module and the device thread, which the steps
    // below take away.
    Stop();
    std::lock_guard init(initMutex_);
    {
        // An Init that failed (no sound server) leaves its device thread and module: they go too.
        std::lock_guard lock(threadMutex_);
        if (!initialized_ && !deviceThread_)
            return;
    }
    LOG(Logger::Debug, kCategory, "Deinitializing audio playback device manager");
    std::shared_ptr<RTC::Thread> thread;
    RTC::scoped_refptr<AudioPlaybackDeviceModule> module;
    {
        std::lock_guard lock(threadMutex_);
        audioProcessor_ = nullptr;
        // From here AudioDeviceModule() returns null, so a device query that arrives during
        // teardown gets -1 instead of a new reference to the module.
        module = std::move(deviceModule_);
        deviceModule_ = nullptr;
        // Copied, not moved: deviceThread_ stays set until the module has been released on that
        // thread.
        thread = deviceThread_;
    }
    if (thread) {
        // The module is released on its own thread; the peer-connection factory may still hold it.
        thread->BlockingCall([&module] {
            if (!module)
                return;
            // Stop returns early when started_ is false, so the stop is repeated here for a module
            // that was never started through the manager.
            module->SetPreventPlaybackStart(true);
            module->SetPreventPlaybackStop(false);
            module->StopPlayout();
            // Clears the captured variable itself, so this reference is dropped on the device
            // thread and not when Deinit returns on the caller's.
            module = nullptr;
        });
    }
    {
        std::lock_guard lock(threadMutex_);
        deviceThread_ = nullptr;
    }
    if (thread)
        thread->Stop();
    LOG(Logger::Debug, kCategory, "Audio playback device manager deinitialized");
    initialized_ = false;
}

// Runs on the device thread, through Start. It works on copies of the module reference and the
// settings, so neither mutex is held during the device calls, and a selection made meanwhile takes
// effect with the next run.
void AudioPlaybackDeviceManager::RunStartSequence()
{
    RTC::scoped_refptr<AudioPlaybackDeviceModule> module;
    {
        std::lock_guard lock(threadMutex_);
        module = deviceModule_;
    }
    AudioPlaybackSettings settings;
    {
        std::lock_guard lock(settingsMutex_);
        settings = settings_;
    }
    if (module) {
        module->SetPreventPlaybackStart(true);
        module->SetPreventPlaybackStop(false);
        module->StopPlayout();
    }
    // With index -1 the sequence ends after the stop above, leaving playout stopped and its start
    // still prevented.
    if (module && settings.speakerDeviceIndex >= 0) {
        if (module->SetPlayoutDevice(static_cast<uint16_t>(settings.speakerDeviceIndex)) != 0)
            LOG(Logger::Warning, kCategory, "Failed to select speaker with index %d", settings.speakerDeviceIndex);
        module->InitSpeaker();

        bool surroundChosen = false;
        if (settings.surroundEnabled) {
            for (const SurroundLayout& layout : kSurroundLayouts) {
                // Reset for each layout, so a failed query counts as not available and the loop
                // moves on to the next narrower one. If a device reports only 8 and 6 channels, 16
                // and 12 are skipped and 8 is set; should setting 8 fail, 6 is tried, and after
                // that the stereo step below.
                bool available = false;
                if (module->SurroundSoundPlayoutIsAvailable(layout.channels, &available) != 0)
                    LOG(Logger::Error, kCategory, "%s", layout.queryFailed);
                if (!available)
                    continue;
                LOG(Logger::Debug, kCategory, "%s", layout.available);
                if (module->SetSurroundSoundPlayout(layout.channels, true) == 0) {
                    surroundChosen = true;
                    break;
                }
                LOG(Logger::Error, kCategory, "%s", layout.setFailed);
            }
        }
        if (!surroundChosen) {
            // A device with one channel plays mono.
            bool available = false;
            // A failed query leaves available false, which selects mono.
            if (module->StereoPlayoutIsAvailable(&available) != 0)
                LOG(Logger::Error, kCategory, "Failed to query stereo playback");
            LOG(Logger::Debug, kCategory, "Stereo playback %s available", available ? "is" : "is not");
            if (module->SetStereoPlayout(available) != 0)
                LOG(Logger::Error, kCategory, "Failed to set stereo playback mode");
        }

        module->InitPlayout();
        // The two flags swap only after the device and its channel mode are set up. They stay this
        // way until Stop, Deinit or the next run of this sequence swaps them back ahead of
        // StopPlayout.
        module->SetPreventPlaybackStart(false);
        module->SetPreventPlaybackStop(true);
        module->StartPlayout();
    }
    // Set even when no speaker is selected, so that a later SelectDevice with a valid index starts
    // playout by itself.
    started_ = true;
}

// Also serves as restart: calling it during playout stops and rebuilds the output. It returns when
// the sequence is done. Without a device thread started_ stays false.
void AudioPlaybackDeviceManager::Start()
{
    std::shared_ptr<RTC::Thread> thread = DeviceThread();
    if (!thread)
        return;
    thread->BlockingCall([this] { RunStartSequence(); });
}

void AudioPlaybackDeviceManager::Stop()
{
    if (!started_)
        return;
    auto module = AudioDeviceModule();
    std::shared_ptr<RTC::Thread> thread = DeviceThread();
    if (module && thread) {
        thread->BlockingCall([&module] {
            module->SetPreventPlaybackStart(true);
            module->SetPreventPlaybackStop(false);
            module->StopPlayout();
            LOG(Logger::Debug, kCategory, "Audio device stopped");
        });
    }
    started_ = false;
}

// Unlike Start, leaves a playout that is already started undisturbed.
void AudioPlaybackDeviceManager::StartIfNeeded()
{
    if (!started_)
        Start();
}

// The returned copy shares ownership, so the thread object outlives a Deinit that runs while the
// caller still uses it, though the thread may by then be stopped.
std::shared_ptr<RTC::Thread> AudioPlaybackDeviceManager::DeviceThread()
{
    std::lock_guard lock(threadMutex_);
    return deviceThread_;
}

RTC::scoped_refptr<AudioPlaybackDeviceModule> AudioPlaybackDeviceManager::AudioDeviceModule()
{
    std::lock_guard lock(threadMutex_);
    return deviceModule_;
}

RTC::scoped_refptr<RTC::AudioProcessing> AudioPlaybackDeviceManager::AudioProcessor()
{
    std::lock_guard lock(threadMutex_);
    return audioProcessor_;
}

void AudioPlaybackDeviceManager::ReinitAudioProcessor()
{
    if (auto processor = AudioProcessor())
        processor->Initialize();
}

// Counts up from 0 until the first index that fails, so one failing entry ends the list, and a
// missing thread or module gives an empty one.
std::vector<AudioPlaybackDeviceInfo> AudioPlaybackDeviceManager::GetDevices()
{
    std::vector<AudioPlaybackDeviceInfo> devices;
    std::string name;
    std::string id;
    for (int index = 0; GetDevice(index, name, id) == 0; ++index)
        devices.push_back({index, id, name});
    return devices;
}

int AudioPlaybackDeviceManager::GetDevice(int index, std::string& name, std::string& id)
{
    // Checked before the cast to uint16_t below: 65536 would wrap to 0 and return the default
    // device.
    if (index < 0 || index > UINT16_MAX)
        return -1;
    std::shared_ptr<RTC::Thread> thread = DeviceThread();
    if (!thread)
        return -1;
    return thread->BlockingCall([this, index, &name, &id] {
        auto module = AudioDeviceModule();
        if (!module)
            return -1;
        char nameBuffer[RTC::kAdmMaxDeviceNameSize] = {};
        char guidBuffer[RTC::kAdmMaxGuidSize] = {};
        if (module->PlayoutDeviceName(static_cast<uint16_t>(index), nameBuffer, guidBuffer) != 0)
            return -1;
        // Written only on success; after a failure the caller's strings are unchanged.
        name = nameBuffer;
        id = guidBuffer;
        return 0;
    });
}

int AudioPlaybackDeviceManager::GetDefaultDevice(std::string& name, std::string& id)
{
    std::shared_ptr<RTC::Thread> thread = DeviceThread();
    if (!thread)
        return -1;
    return thread->BlockingCall([this, &name, &id] {
        auto module = AudioDeviceModule();
        if (!module)
            return -1;
        char nameBuffer[RTC::kAdmMaxDeviceNameSize] = {};
        char guidBuffer[RTC::kAdmMaxGuidSize] = {};
        if (module->DefaultPlayoutDeviceName(nameBuffer, guidBuffer) != 0)
            return -1;
        name = nameBuffer;
        id = guidBuffer;
        return 0;
    });
}

std::optional<AudioPlaybackDeviceInfo> AudioPlaybackDeviceManager::GetDefaultDevice()
{
    std::string name;
    std::string id;
    if (GetDefaultDevice(name, id) != 0)
        return std::nullopt;
    // Index 0 is the default's place in the list, not the position of the actual output behind it;
    // GetActualDeviceIndex finds that one.
    return AudioPlaybackDeviceInfo{0, id, name};
}

std::optional<AudioPlaybackDeviceInfo> AudioPlaybackDeviceManager::GetDeviceWithIndex(int index)
{
    for (AudioPlaybackDeviceInfo& device : GetDevices())
        if (device.index == index)
            return std::move(device);
    return std::nullopt;
}

// The first match wins when outputs share a name. The entry at index 0 carries the "Default: "
// prefix, so a plain device name finds the output's own entry.
std::optional<AudioPlaybackDeviceInfo> AudioPlaybackDeviceManager::GetDeviceWithName(const std::string& name)
{
    for (AudioPlaybackDeviceInfo& device : GetDevices())
        if (device.name == name)
            return std::move(device);
    return std::nullopt;
}

int AudioPlaybackDeviceManager::GetActualDeviceIndex(int* index)
{
    if (!index)
        return -1;
    // Only 0 needs resolving; other values, -1 included, pass through unchanged and count as
    // success.
    if (*index != 0)
        return 0;
    std::shared_ptr<RTC::Thread> thread = DeviceThread();
    if (!thread)
        return 0;
    return thread->BlockingCall([this, index] {
        auto module = AudioDeviceModule();
        return module ? module->DefaultPlayoutDeviceIndex(index) : -1;
    });
}

// An index of -1 passes the first call and is refused by GetDevice, so the result is an empty
// entry. Its index is then 0, so callers must look at the id or name to tell failure from the
// default.
AudioPlaybackDeviceInfo AudioPlaybackDeviceManager::GetActualDevice(int index)
{
    AudioPlaybackDeviceInfo device;
    if (GetActualDeviceIndex(&index) != 0 || GetDevice(index, device.name, device.id) != 0)
        return {};
    device.index = index;
    return device;
}

bool AudioPlaybackDeviceManager::SelectDevice(AudioPlaybackSettings settings, bool force)
{
    {
        std::lock_guard lock(settingsMutex_);
        // Unchanged settings cause neither a restart nor a signal unless force is set.
        if (!force && settings == settings_)
            return true;
        settings_ = settings;
    }
    // settings_ is already updated and its lock released here, as RunStartSequence reads it under
    // that lock while this thread waits. Before the first Start the choice is only stored.
    if (started_)
        Start();
    Q_EMIT SpeakerDeviceIndexChanged();
    return true;
}

bool AudioPlaybackDeviceManager::HasSelectedDevice()
{
    std::lock_guard lock(settingsMutex_);
    return settings_.speakerDeviceIndex != -1;
}

void AudioPlaybackDeviceManager::AddSource(RTC::AudioMixer::Source* source)
{
    if (auto module = AudioDeviceModule())
        module->AddSource(source);
}

void AudioPlaybackDeviceManager::RemoveSource(RTC::AudioMixer::Source* source)
{
    if (auto module = AudioDeviceModule())
        module->RemoveSource(source);
}

// Returns 0 both for no delay and for a delay that could not be read.
int AudioPlaybackDeviceManager::GetOutputDelayMillis()
{
    auto module = AudioDeviceModule();
    uint16_t delay = 0;
    if (!module || module->PlayoutDelay(&delay) != 0)
        return 0;
    return delay;
}

// Blocks until the function has run; without a device thread the function is dropped.
void AudioPlaybackDeviceManager::InvokeOnDeviceThread(std::function<void()> function)
{
    if (std::shared_ptr<RTC::Thread> thread = DeviceThread())
        thread->BlockingCall(function);
}

void AudioPlaybackDeviceManager::WatchAudioOutputs()
{
    // An Init after a Deinit replaces the earlier watcher, and its connection goes with it, so one
    // change is not handled twice.
    mediaDevices_ = std::make_unique<AudioDeviceWatcher>();
    mediaDevices_->Start();
    connect(mediaDevices_.get(), &AudioDeviceWatcher::audioOutputsChanged, this,
            &AudioPlaybackDeviceManager::OnAudioOutputsChanged, Qt::AutoConnection);
}

// Rebuilds a started playout so that index 0 follows a new system default. The signal is sent even
// when stopped, since the device list may have changed.
void AudioPlaybackDeviceManager::OnAudioOutputsChanged()
{
    if (started_)
        Start();
    Q_EMIT SpeakerDeviceIndexChanged();
}

} // namespace Halvoren::Stream
