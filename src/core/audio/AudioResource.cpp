/*
 * Plays one sound through Qt on the output with a given ID; player and output are made on the
 * first Play and reused afterwards.
 */
#include "audio/AudioResource.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace Halvoren {

AudioResource::AudioResource(std::string url) : url_(std::move(url)) {}

AudioResource::~AudioResource()
{
    // The player goes first, as it was given a plain pointer to the output.
    player_.reset();
    output_.reset();
}

int AudioResource::Play(const std::string& deviceID)
{
    if (!output_) {
        output_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        player_->setSource(QUrl(QString::fromStdString(url_)));
        player_->setAudioOutput(output_.get());
        output_->setVolume(1.0f);
    }
    // Rewinds before the device search, so an unknown ID also resets the position.
    player_->setPosition(0);
    for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
        if (device.id().toStdString() == deviceID) {
            output_->setDevice(device);
            player_->play();
            return static_cast<int>(player_->duration());
        }
    }
    return 0;
}

} // namespace Halvoren
