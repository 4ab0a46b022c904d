#include "AppToast.h"

#include "HalvorenApp.h"
#include "windows/MainWindow/MainWindow.h"

void ShowAppToast(Toast::Type type, const QString& heading, const QString& message)
{
    HalvorenApp* app = HalvorenApp::Instance();
    if (const auto window = app ? app->GetMainWindow().lock() : nullptr)
        window->ShowToast({type, heading, message, false}, false);
}
