#include "modules/Playback/SharedPlaybackManagerInterface.h"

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
