#pragma once

#include <QString>

#include "ToastNotification.h"

// Shows a toast (not persistent, not forced) in the running application's main window; nothing when
// there is none. For popups whose opener may be gone by the time their request answers. GUI thread.
void ShowAppToast(Toast::Type type, const QString& heading, const QString& message);
