/*
 * Relays playback failures to whoever listens to FailureToShow and maps each failure code to a
 * fixed English text, with a general text for any other value.
 */
#include "modules/Playback/SharedPlaybackManagerInterface.h"


void SharedPlaybackManagerInterface::ShowFailure(int toastType, const QString& message)
{
    Q_EMIT FailureToShow(toastType, message);
}

std::string SharedPlaybackError::SharedPlaybackErrorTypeToString(SharedPlaybackErrorType type)
{
    switch (type) {
    case StreamStartFailed:
        return "Stream start failed";
    case PlaybackInstructionFailed:
        return "Playback instruction failed";
    case StreamFinishedAbruptly:
        return "Stream finished abruptly";
    }
    return "Ups something failed";
}
