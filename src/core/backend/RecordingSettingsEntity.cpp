/*
 * Translates the recording choices into the values of the service's start request. Each function
 * ends in a fallback, so every input gives a usable value and none reports an error; ToJson calls
 * them all to build the body.
 */
#include "backend/RecordingSettingsEntity.h"

namespace Halvoren {

QString RecordingLayoutToString(RecordingLayout layout)
{
    switch (layout) {
    case RecordingLayout::Grid:
        return QStringLiteral("grid");
    case RecordingLayout::ActiveSpeaker:
        return QStringLiteral("activeSpeaker");
    // StreamOnly has no case of its own: it arrives here together with values outside the
    // enumeration.
    default:
        return QStringLiteral("streamOnly");
    }
}

QString VideoResolutionToString(RecordingResolution resolution)
{
    switch (resolution) {
    case RecordingResolution::Resolution2160p:
        return QStringLiteral("3840x2160");
    case RecordingResolution::Resolution720p:
        return QStringLiteral("1280x720");
    // Covers Resolution1080p as well as unknown values.
    default:
        return QStringLiteral("1920x1080");
    }
}

double FrameRateToDouble(RecordingFrameRate frameRate)
{
    switch (frameRate) {
    case RecordingFrameRate::FrameRate24:
        return 24.0;
    case RecordingFrameRate::FrameRate60:
        return 60.0;
    default:
        return 30.0;
    }
}

QString ColorFormatToString(RecordingColorFormat format)
{
    // Everything other than HDR counts as "sdr".
    return format == RecordingColorFormat::HDR ? QStringLiteral("hdr") : QStringLiteral("sdr");
}

QString AudioChannelLayoutToString(RecordingAudioChannelLayout layout)
{
    switch (layout) {
    case RecordingAudioChannelLayout::Surround71:
        return QStringLiteral("7.1");
    case RecordingAudioChannelLayout::Surround51:
        return QStringLiteral("5.1");
    case RecordingAudioChannelLayout::Mono:
        return QStringLiteral("1.0");
    // Stereo ends here, as two main channels and no low-frequency one.
    default:
        return QStringLiteral("2.0");
    }
}

QJsonObject RecordingSettingsEntity::ToJson() const
{
    // "fps" goes out as a JSON number, the other five members as strings; default settings give
    // 30, "1920x1080", "activeSpeaker", "sdr" and "2.0".
    return QJsonObject{
        {"displayName", displayName},
        {"screenLayout", RecordingLayoutToString(screenLayout)},
        {"resolution", VideoResolutionToString(resolution)},
        {"fps", FrameRateToDouble(frameRate)},
        {"colorFormat", ColorFormatToString(colorFormat)},
        {"audioLayout", AudioChannelLayoutToString(audioLayout)},
    };
}

} // namespace Halvoren
