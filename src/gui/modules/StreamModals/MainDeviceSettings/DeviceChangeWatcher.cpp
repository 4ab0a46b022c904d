/*
 * Turns device changes into separate signals for cameras, microphones and speakers. Camera news
 * from Qt and the process-wide announcements are passed on as they come. Audio news from the sound
 * server goes through OnSoundServerChanged, which keeps the old device list, and then
 * CheckPending, which a timer calls until the wait ends. Microphones and speakers wait separately
 * but share that timer.
 */
#include "modules/StreamModals/MainDeviceSettings/DeviceChangeWatcher.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>

#include "audio/AudioDeviceWatcher.h"

DeviceChangeAnnouncer& DeviceChangeAnnouncer::Instance()
{
    // Made on first use as a child of the application object, which must exist by then to own it.
    static DeviceChangeAnnouncer* announcer = new DeviceChangeAnnouncer(QCoreApplication::instance());
    return *announcer;
}

DeviceChangeWatcher::DeviceChangeWatcher(QObject* parent)
    : QObject(parent), devices(new QMediaDevices(this)), audio(new Halvoren::Stream::AudioDeviceWatcher(this))
{
    connect(devices, &QMediaDevices::videoInputsChanged, this, &DeviceChangeWatcher::VideoInputsChanged);
    connect(audio, &Halvoren::Stream::AudioDeviceWatcher::audioInputsChanged, this, [this] { OnSoundServerChanged(true); });
    connect(audio, &Halvoren::Stream::AudioDeviceWatcher::audioOutputsChanged, this, [this] { OnSoundServerChanged(false); });
    pendingCheck.setInterval(50);
    connect(&pendingCheck, &QTimer::timeout, this, &DeviceChangeWatcher::CheckPending);
    // Without a sound server (logged) no audio device comes or goes.
    audio->Start();
    DeviceChangeAnnouncer& announcer = DeviceChangeAnnouncer::Instance();
    // Queued, so the slots run later from the watcher's event loop and not inside the announcing
    // call.
    connect(&announcer, &DeviceChangeAnnouncer::VideoInputsChanged, this, &DeviceChangeWatcher::VideoInputsChanged,
            Qt::QueuedConnection);
    connect(&announcer, &DeviceChangeAnnouncer::AudioInputsChanged, this, &DeviceChangeWatcher::AudioInputsChanged,
            Qt::QueuedConnection);
    connect(&announcer, &DeviceChangeAnnouncer::AudioOutputsChanged, this, &DeviceChangeWatcher::AudioOutputsChanged,
            Qt::QueuedConnection);
}

DeviceChangeWatcher::~DeviceChangeWatcher() = default;

QStringList DeviceChangeWatcher::AudioIds(bool inputs)
{
    QStringList ids;
    for (const QAudioDevice& device : inputs ? QMediaDevices::audioInputs() : QMediaDevices::audioOutputs())
        ids.append(QString::fromUtf8(device.id()));
    // The default device's id is added at the end so that a change of default alone also shows:
    // devices a and b give a, b, a with a as default, and a, b, b after the switch.
    ids.append(QString::fromUtf8(inputs ? QMediaDevices::defaultAudioInput().id() : QMediaDevices::defaultAudioOutput().id()));
    return ids;
}

void DeviceChangeWatcher::OnSoundServerChanged(bool input)
{
    Pending& pending = input ? inputs : outputs;
    // Only the first news of a burst takes the snapshot. A later one could already read the
    // updated list, and the comparison would then find no difference.
    if (!pending.waiting) {
        pending.waiting = true;
        pending.before = AudioIds(input);
    }
    // Each news restarts the wait: with news at 0 and 600 ms and an unchanged list, the signal
    // comes at the first check from 1600 ms on.
    pending.since.start();
    pendingCheck.start();
}

// Told once Qt's list differs from the one before the server's news, or after a second in any case
// (a change of something else of the devices' leaves the list as it was).
void DeviceChangeWatcher::CheckPending()
{
    constexpr qint64 kLongestWaitMs = 1000;
    for (const bool input : {true, false}) {
        Pending& pending = input ? inputs : outputs;
        if (!pending.waiting || (AudioIds(input) == pending.before && pending.since.elapsed() < kLongestWaitMs))
            continue;
        // Cleared before the signal, so news that arrives while a slot runs starts a fresh wait
        // with its own snapshot.
        pending.waiting = false;
        if (input)
            Q_EMIT AudioInputsChanged();
        else
            Q_EMIT AudioOutputsChanged();
    }
    if (!inputs.waiting && !outputs.waiting)
        pendingCheck.stop();
}

void DeviceChangeWatcher::AnnounceVideoInputsChanged()
{
    Q_EMIT DeviceChangeAnnouncer::Instance().VideoInputsChanged();
}

void DeviceChangeWatcher::AnnounceAudioInputsChanged()
{
    Q_EMIT DeviceChangeAnnouncer::Instance().AudioInputsChanged();
}

void DeviceChangeWatcher::AnnounceAudioOutputsChanged()
{
    Q_EMIT DeviceChangeAnnouncer::Instance().AudioOutputsChanged();
}
