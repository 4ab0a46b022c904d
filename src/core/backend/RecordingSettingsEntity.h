#pragma once

#include <QJsonObject>
#include <QString>

namespace Halvoren {

enum class RecordingLayout : int {
    ActiveSpeaker = 0,
    Grid = 1,
    StreamOnly = 2,
};

enum class RecordingResolution : int {
    Resolution720p = 0,
    Resolution1080p = 1,
    Resolution2160p = 2,
};

enum class RecordingFrameRate : int {
    FrameRate24 = 0,
    FrameRate30 = 1,
    FrameRate60 = 2,
};

enum class RecordingColorFormat : int {
    SDR = 0,
    HDR = 1,
};

enum class RecordingAudioChannelLayout : int {
    Mono = 0,
    Stereo = 1,
    Surround51 = 2,
    Surround71 = 3,
};

// The service's names for each choice; a value from outside the enumeration (a stored setting of
// another version, an unchecked cast) gets the enumeration's usual choice.
QString RecordingLayoutToString(RecordingLayout layout);
QString VideoResolutionToString(RecordingResolution resolution);
double FrameRateToDouble(RecordingFrameRate frameRate);
QString ColorFormatToString(RecordingColorFormat format);
QString AudioChannelLayoutToString(RecordingAudioChannelLayout layout);

// How a cloud recording is made, as chosen in the start-recording dialog.
struct RecordingSettingsEntity {
    QString displayName;
    RecordingLayout screenLayout = RecordingLayout::ActiveSpeaker;
    // Chosen in the dialog and kept, but the service is not told.
    int maxThumbnailCount = 9;
    RecordingResolution resolution = RecordingResolution::Resolution1080p;
    RecordingFrameRate frameRate = RecordingFrameRate::FrameRate30;
    RecordingColorFormat colorFormat = RecordingColorFormat::SDR;
    RecordingAudioChannelLayout audioLayout = RecordingAudioChannelLayout::Stereo;

    // The six members of the service's start body ("recordingId" is added by the start call).
    QJsonObject ToJson() const;

    bool operator==(const RecordingSettingsEntity&) const = default;
};

} // namespace Halvoren
