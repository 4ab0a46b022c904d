#pragma once

#include <memory>
#include <string>

class QAudioOutput;
class QMediaPlayer;

namespace Halvoren {

// One short sound (the speaker test) played on a chosen output device. Used on the UI thread.
class AudioResource {
public:
    explicit AudioResource(std::string url);
    ~AudioResource();
    AudioResource(const AudioResource&) = delete;
    AudioResource& operator=(const AudioResource&) = delete;

    // Plays from the start on the output whose ID matches; the duration in ms as the player knows
    // it, or 0 (nothing played) when no output has that ID.
    int Play(const std::string& deviceID);

private:
    std::string url_;
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
};

} // namespace Halvoren
