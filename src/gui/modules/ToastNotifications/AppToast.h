#pragma once

#include <memory>

#include <QString>

#include "ToastNotification.h"

class MainWindowServices;

// Shows a toast (not persistent, not forced) in the window; nothing when it is gone. For popups whose
// opener may be gone by the time their request answers: they keep the window, not themselves. GUI thread.
void ShowAppToast(const std::weak_ptr<MainWindowServices>& window, Toast::Type type, const QString& heading,
                  const QString& message);
