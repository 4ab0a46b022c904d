#include "audio/AudioOutputWatcher.h"

#include <pulse/pulseaudio.h>

#include "audio/PulseAudioConnection.h"
#include "log/Logger.h"

namespace Halvoren::Stream {

AudioOutputWatcher::AudioOutputWatcher(QObject* parent) : QObject(parent) {}

AudioOutputWatcher::~AudioOutputWatcher()
{
    // Stops the loop thread before the object its events point at goes away.
    connection_.reset();
}

bool AudioOutputWatcher::Start()
{
    connection_ = std::make_unique<PulseAudioConnection>();
    std::string error;
    if (!connection_->Connect("Halvoren output watcher", error)) {
        LOG(Logger::Warning, "AudioPlaybackDeviceManager", "Cannot watch the audio outputs: %s", error.c_str());
        connection_.reset();
        return false;
    }
    if (!connection_->SetEventHandler([this](int facility, int type, uint32_t) { OnServerEvent(facility, type); })) {
        LOG(Logger::Warning, "AudioPlaybackDeviceManager", "Cannot watch the audio outputs: %s",
            pa_strerror(pa_context_errno(connection_->Context())));
        connection_.reset();
        return false;
    }
    return true;
}

// The loop thread.
void AudioOutputWatcher::OnServerEvent(int facility, int type)
{
    // A sink's own changes (volume, state) leave the list as it is; a new default arrives as a
    // server change.
    const bool listChanged = facility == PA_SUBSCRIPTION_EVENT_SINK && type != PA_SUBSCRIPTION_EVENT_CHANGE;
    if (!listChanged && facility != PA_SUBSCRIPTION_EVENT_SERVER)
        return;
    if (pending_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            Q_EMIT audioOutputsChanged();
        },
        Qt::QueuedConnection);
}

} // namespace Halvoren::Stream
