#pragma once

#include <atomic>
#include <memory>

#include <QObject>

namespace Halvoren::Stream {

class PulseAudioConnection;

// Tells when the system's list of audio outputs or its default output changes. It stands in for
// Qt's media-devices watcher, whose sound-server backend in Qt 6.4 updates its list without ever
// signalling the change. Backed by a subscription to the sound server's sink and server events.
// Threads: constructed, started and destroyed in its own thread, where audioOutputsChanged is
// emitted; the server's events arrive on the connection's loop thread, which only sets pending_
// (atomic) and posts one emission for a burst of events.
class AudioOutputWatcher : public QObject {
    Q_OBJECT

public:
    explicit AudioOutputWatcher(QObject* parent = nullptr);
    ~AudioOutputWatcher() override;

    // False (and logged) when the sound server cannot be reached.
    bool Start();

Q_SIGNALS:
    void audioOutputsChanged();

private:
    void OnServerEvent(int facility, int type);

    std::unique_ptr<PulseAudioConnection> connection_;
    std::atomic<bool> pending_{false};
};

} // namespace Halvoren::Stream
