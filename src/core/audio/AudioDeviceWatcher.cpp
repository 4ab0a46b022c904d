#include "audio/AudioDeviceWatcher.h"

#include <pulse/pulseaudio.h>

#include "audio/PulseAudioConnection.h"
#include "log/Logger.h"

namespace Halvoren::Stream {

AudioDeviceWatcher::AudioDeviceWatcher(QObject* parent) : QObject(parent) {}

AudioDeviceWatcher::~AudioDeviceWatcher()
{
    // Stops the loop thread before the object its events point at goes away.
    connection_.reset();
}

bool AudioDeviceWatcher::Start()
{
    connection_ = std::make_unique<PulseAudioConnection>();
    std::string error;
    if (!connection_->Connect("Halvoren device watcher", error)) {
        LOG(Logger::Warning, "AudioPlaybackDeviceManager", "Cannot watch the audio devices: %s", error.c_str());
        connection_.reset();
        return false;
    }
    if (!connection_->SetEventHandler([this](int facility, int type, uint32_t) { OnServerEvent(facility, type); })) {
        LOG(Logger::Warning, "AudioPlaybackDeviceManager", "Cannot watch the audio devices: %s",
            pa_strerror(pa_context_errno(connection_->Context())));
        connection_.reset();
        return false;
    }
    return true;
}

// The loop thread.
void AudioDeviceWatcher::OnServerEvent(int facility, int type)
{
    // A device's own changes (volume, state) leave the lists as they are; a new default arrives as a
    // server change, which may be of either list.
    const bool server = facility == PA_SUBSCRIPTION_EVENT_SERVER;
    const bool added = type != PA_SUBSCRIPTION_EVENT_CHANGE;
    if (server || (facility == PA_SUBSCRIPTION_EVENT_SINK && added))
        Post(outputsPending_, &AudioDeviceWatcher::audioOutputsChanged);
    if (server || (facility == PA_SUBSCRIPTION_EVENT_SOURCE && added))
        Post(inputsPending_, &AudioDeviceWatcher::audioInputsChanged);
}

void AudioDeviceWatcher::Post(std::atomic<bool>& pending, void (AudioDeviceWatcher::*signal)())
{
    if (pending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, &pending, signal] {
            pending = false;
            Q_EMIT(this->*signal)();
        },
        Qt::QueuedConnection);
}

} // namespace Halvoren::Stream
