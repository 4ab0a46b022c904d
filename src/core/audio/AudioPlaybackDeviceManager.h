#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "rtc/audio/AudioMixer.h"
#include "rtc/audio/AudioProcessing.h"
#include "rtc/base/ScopedRefptr.h"

namespace Halvoren::RTC {
class Thread;
}

namespace Halvoren {

// The user's speaker choice. Speaker index -1 means no device selected; 0 follows the system
// default output when playout starts.
struct AudioPlaybackSettings {
    int speakerDeviceIndex = -1;
    bool surroundEnabled = true;
    bool operator==(const AudioPlaybackSettings&) const = default;
};

// One entry of the output device list: index 0 is the system default ("Default: " + its name),
// 1 to N the outputs in the system's order.
struct AudioPlaybackDeviceInfo {
    int index = 0;
    std::string id;
    std::string name;
    bool operator==(const AudioPlaybackDeviceInfo&) const = default;
};

namespace Stream {

class AudioDeviceWatcher;
class AudioPlaybackDeviceModule;

// The process-wide owner of audio playout: the playout device module and the audio processing
// module, run on one device thread that is also the peer-connection factory's worker thread.
// The room calls Init, then takes DeviceThread, AudioDeviceModule and AudioProcessor for its
// factory, and Deinit when it terminates.
// Threads: the public operations from any thread (normally the user interface thread); every device
// operation is a blocking call onto the device thread, except AddSource, RemoveSource and
// GetOutputDelayMillis, which run on the caller's thread. initMutex_ serialises Init and Deinit;
// threadMutex_ guards deviceThread_, deviceModule_ and audioProcessor_ (held only to copy or
// replace them); settingsMutex_ guards settings_; started_ is atomic. The output-change handler
// runs on the thread the manager lives in.
class AudioPlaybackDeviceManager : public QObject {
    Q_OBJECT

public:
    static std::shared_ptr<AudioPlaybackDeviceManager> Instance();
    ~AudioPlaybackDeviceManager() override;

    bool Init();
    void Deinit();
    void Start();
    void Stop();
    void StartIfNeeded();

    std::shared_ptr<RTC::Thread> DeviceThread();
    RTC::scoped_refptr<AudioPlaybackDeviceModule> AudioDeviceModule();
    RTC::scoped_refptr<RTC::AudioProcessing> AudioProcessor();
    void ReinitAudioProcessor();

    std::vector<AudioPlaybackDeviceInfo> GetDevices();
    int GetDevice(int index, std::string& name, std::string& id);
    int GetDefaultDevice(std::string& name, std::string& id);
    std::optional<AudioPlaybackDeviceInfo> GetDefaultDevice();
    std::optional<AudioPlaybackDeviceInfo> GetDeviceWithIndex(int index);
    std::optional<AudioPlaybackDeviceInfo> GetDeviceWithName(const std::string& name);
    int GetActualDeviceIndex(int* index);
    AudioPlaybackDeviceInfo GetActualDevice(int index);

    bool SelectDevice(AudioPlaybackSettings settings, bool force);
    bool HasSelectedDevice();

    void AddSource(RTC::AudioMixer::Source* source);
    void RemoveSource(RTC::AudioMixer::Source* source);
    int GetOutputDelayMillis();
    void InvokeOnDeviceThread(std::function<void()> function);

Q_SIGNALS:
    void SpeakerDeviceIndexChanged();

protected:
    // Protected for tests, which make managers of their own beside the process-wide one.
    AudioPlaybackDeviceManager();

private:
    void WatchAudioOutputs();
    void OnAudioOutputsChanged();
    void RunStartSequence();

    std::mutex initMutex_;
    bool initialized_ = false;

    std::mutex threadMutex_;
    std::shared_ptr<RTC::Thread> deviceThread_;
    RTC::scoped_refptr<AudioPlaybackDeviceModule> deviceModule_;
    RTC::scoped_refptr<RTC::AudioProcessing> audioProcessor_;

    std::unique_ptr<AudioDeviceWatcher> mediaDevices_;
    std::atomic<bool> started_{false};

    std::mutex settingsMutex_;
    AudioPlaybackSettings settings_;
};

} // namespace Stream
} // namespace Halvoren
