#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QMediaDevices;

namespace Halvoren::Stream {
class AudioDeviceWatcher;
}

// The announcements of code that knows of a device change Qt does not see; one for the process.
class DeviceChangeAnnouncer : public QObject {
    Q_OBJECT
public:
    static DeviceChangeAnnouncer& Instance();

Q_SIGNALS:
    void VideoInputsChanged();
    void AudioInputsChanged();
    void AudioOutputsChanged();

private:
    using QObject::QObject;
};

// Tells the device settings that cameras, microphones or speakers came or went. The system's audio
// devices are heard from the sound server (Qt's watcher never signals them here), cameras through
// Qt's device watcher; cameras Qt cannot see (the synthetic ones of tests, a test's own device list)
// are announced with AnnounceVideoInputsChanged, which every watcher hears. Signals on the GUI thread.
class DeviceChangeWatcher : public QObject {
    Q_OBJECT
public:
    explicit DeviceChangeWatcher(QObject* parent = nullptr);
    ~DeviceChangeWatcher() override;

    static void AnnounceVideoInputsChanged();
    static void AnnounceAudioInputsChanged();
    static void AnnounceAudioOutputsChanged();

Q_SIGNALS:
    void VideoInputsChanged();
    void AudioInputsChanged();
    void AudioOutputsChanged();

private:
    // A change the sound server told of, waiting until Qt's device list (which the lists are read
    // from) shows it too: Qt follows the server on a connection of its own, a moment later.
    struct Pending {
        bool waiting = false;
        QStringList before;
        QElapsedTimer since;
    };
    static QStringList AudioIds(bool inputs);
    void OnSoundServerChanged(bool inputs);
    void CheckPending();

    QMediaDevices* devices = nullptr; // a child
    Halvoren::Stream::AudioDeviceWatcher* audio = nullptr; // a child
    Pending inputs;
    Pending outputs;
    QTimer pendingCheck;
};
