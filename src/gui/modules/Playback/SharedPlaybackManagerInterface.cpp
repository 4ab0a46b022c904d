#include "modules/Playback/SharedPlaybackManagerInterface.h"

#include "HalvorenApp.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "windows/MainWindow/MainWindow.h"

void SharedPlaybackManagerInterface::ShowFailure(int toastType, const QString& message)
{
    HalvorenApp* app = HalvorenApp::Instance();
    if (const auto window = app ? app->GetMainWindow().lock() : nullptr) {
        window->ShowToast(ToastNotification{static_cast<Toast::Type>(toastType), {}, message, false}, false);
    }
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
