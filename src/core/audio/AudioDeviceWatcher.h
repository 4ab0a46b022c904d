#pragma once

#include <atomic>
#include <memory>

#include <QObject>

namespace Halvoren::Stream {

class PulseAudioConnection;

// Tells when the system's list of audio outputs or inputs, or its default output or input, changes.
// It stands in for Qt's media-devices watcher, whose sound-server backend in Qt 6.4 updates its lists
// without ever signalling the change. Backed by a subscription to the sound server's sink, source and
// server events.
// Threads: constructed, started and destroyed in its own thread, where the signals are emitted; the
// server's events arrive on the connection's loop thread, which only sets the pending flags (atomic)
// and posts one emission for a burst of events.
class AudioDeviceWatcher : public QObject {
    Q_OBJECT

public:
    explicit AudioDeviceWatcher(QObject* parent = nullptr);
    ~AudioDeviceWatcher() override;

    // False (and logged) when the sound server cannot be reached.
    bool Start();

Q_SIGNALS:
    void audioOutputsChanged();
    void audioInputsChanged();

private:
    void OnServerEvent(int facility, int type);
    void Post(std::atomic<bool>& pending, void (AudioDeviceWatcher::*signal)());

    std::unique_ptr<PulseAudioConnection> connection_;
    std::atomic<bool> outputsPending_{false};
    std::atomic<bool> inputsPending_{false};
};

} // namespace Halvoren::Stream
