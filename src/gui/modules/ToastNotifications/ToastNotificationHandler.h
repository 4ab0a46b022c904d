#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QQuickItem>

#include "modules/Notifications/ToastNotification.h"

class MainWindow;

// Shows the main window's toasts over its screens, newest last. GUI thread only.
class ToastNotificationHandler {
public:
    explicit ToastNotificationHandler(std::weak_ptr<MainWindow> window);
    ~ToastNotificationHandler();

    // force shows the toast even while toasts are suppressed.
    void ShowToast(const ToastNotification& toast, bool force);
    void SetSuppressed(bool suppressed) { this->suppressed = suppressed; }
    const std::vector<ToastNotification>& GetShown() const { return shown; }

private:
    std::weak_ptr<MainWindow> window;
    bool suppressed = false;
    std::vector<ToastNotification> shown;
    std::vector<QPointer<QQuickItem>> items;
};
