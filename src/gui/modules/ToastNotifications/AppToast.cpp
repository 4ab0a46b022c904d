/*
 * Holds a strong reference to the window for the length of the call that hands it the toast.
 */
#include "AppToast.h"

#include "MainWindowServices.h"

void ShowAppToast(const std::weak_ptr<MainWindowServices>& window, Toast::Type type, const QString& heading,
                  const QString& message)
{
    if (const auto main = window.lock())
        main->ShowToast({type, heading, message, false}, false);
}
