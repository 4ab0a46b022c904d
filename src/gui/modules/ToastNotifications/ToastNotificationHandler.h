#pragma once

#include <memory>
#include <vector>

#include <QPointer>

#include "modules/ToastNotifications/ToastNotification.h"

class MainWindowServices;

// Shows the main window's toasts at the bottom of its scene, one at a time: a new toast fades the shown
// one out. The toast items free themselves (their timer or "OK"). GUI thread only.
class ToastNotificationHandler {
public:
    explicit ToastNotificationHandler(std::weak_ptr<MainWindowServices> window);

    // force shows the toast even while toasts are suppressed.
    void ShowToast(const ToastNotification& toast, bool force);
    // Fades the shown toast out; nothing when there is none.
    void DismissToast();
    void SetSuppressed(bool suppressed) { this->suppressed = suppressed; }

    // The heading shown for a toast without one.
    static QString DefaultHeading(Toast::Type type);

    // Every toast handed to a scene, oldest first (what tests and the log read back).
    const std::vector<ToastNotification>& GetShown() const { return shown; }
    QObject* GetCurrentToast() const { return current.data(); }

private:
    std::weak_ptr<MainWindowServices> window;
    bool suppressed = false;
    QPointer<QObject> current;
    std::vector<ToastNotification> shown;
};
