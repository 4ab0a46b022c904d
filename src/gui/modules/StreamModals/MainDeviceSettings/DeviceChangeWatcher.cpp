#include "modules/StreamModals/MainDeviceSettings/DeviceChangeWatcher.h"

#include <QCoreApplication>
#include <QMediaDevices>

DeviceChangeAnnouncer& DeviceChangeAnnouncer::Instance()
{
    static DeviceChangeAnnouncer* announcer = new DeviceChangeAnnouncer(QCoreApplication::instance());
    return *announcer;
}

DeviceChangeWatcher::DeviceChangeWatcher(QObject* parent) : QObject(parent), devices(new QMediaDevices(this))
{
    connect(devices, &QMediaDevices::videoInputsChanged, this, &DeviceChangeWatcher::VideoInputsChanged);
    connect(devices, &QMediaDevices::audioInputsChanged, this, &DeviceChangeWatcher::AudioInputsChanged);
    connect(devices, &QMediaDevices::audioOutputsChanged, this, &DeviceChangeWatcher::AudioOutputsChanged);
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
