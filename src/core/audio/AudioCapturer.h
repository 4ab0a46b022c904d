#pragma once

#include <memory>
#include <mutex>

#include "audio/AudioCaptureSettings.h"

namespace Halvoren {
class AudioCaptureTarget;
}

namespace Halvoren::Stream {

class AudioCaptureWorker;

// A capture's microphone: owns one worker at a time. Start, Stop and SetCaptureEnabled run on the
// caller's thread under mutex_, which guards worker_.
class AudioCapturer {
public:
    explicit AudioCapturer(AudioCaptureTarget* capture);
    ~AudioCapturer();
    AudioCapturer(const AudioCapturer&) = delete;
    AudioCapturer& operator=(const AudioCapturer&) = delete;

    void Start(AudioCaptureSettings settings);
    void Stop();
    void SetCaptureEnabled(bool enabled);

private:
    AudioCaptureTarget* capture_;
    std::shared_ptr<AudioCaptureWorker> worker_;
    std::recursive_mutex mutex_;
};

} // namespace Halvoren::Stream
