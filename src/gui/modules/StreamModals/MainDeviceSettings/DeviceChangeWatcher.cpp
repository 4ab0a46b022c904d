#include "modules/StreamModals/MainDeviceSettings/DeviceChangeWatcher.h"

#include <QCoreApplication>
#include <QMediaDevices>

#include "audio/AudioDeviceWatcher.h"

DeviceChangeAnnouncer& DeviceChangeAnnouncer::Instance()
{
    static DeviceChangeAnnouncer* announcer = new DeviceChangeAnnouncer(QCoreApplication::instance());
    return *announcer;
}

DeviceChangeWatcher::DeviceChangeWatcher(QObject* parent)
    : QObject(parent), devices(new QMediaDevices(this)), audio(new Halvoren::Stream::AudioDeviceWatcher(this))
{
    connect(devices, &QMediaDevices::videoInputsChanged, this, &DeviceChangeWatcher::VideoInputsChanged);
    connect(audio, &Halvoren::Stream::AudioDeviceWatcher::audioInputsChanged, this, &DeviceChangeWatcher::AudioInputsChanged);
    connect(audio, &Halvoren::Stream::AudioDeviceWatcher::audioOutputsChanged, this,
            &DeviceChangeWatcher::AudioOutputsChanged);
    // Without a sound server (logged) no audio device comes or goes.
    audio->Start();
    DeviceChangeAnnouncer& announcer = DeviceChangeAnnouncer::Instance();
    connect(&announcer, &DeviceChangeAnnouncer::VideoInputsChanged, this, &DeviceChangeWatcher::VideoInputsChanged,
            Qt::QueuedConnection);
    connect(&announcer, &DeviceChangeAnnouncer::AudioInputsChanged, this, &DeviceChangeWatcher::AudioInputsChanged,
            Qt::QueuedConnection);
    connect(&announcer, &DeviceChangeAnnouncer::AudioOutputsChanged, this, &DeviceChangeWatcher::AudioOutputsChanged,
            Qt::QueuedConnection);
}

DeviceChangeWatcher::~DeviceChangeWatcher() = default;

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
