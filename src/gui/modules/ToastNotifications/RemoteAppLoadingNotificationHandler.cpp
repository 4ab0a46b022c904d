/*
 * Keeps at most one tracked loading banner on the main window's scene. Showing a banner first
 * dismisses the tracked one, then creates a new item that replaces it in the shared pointer.
 */
#include "RemoteAppLoadingNotificationHandler.h"

#include <QQuickItem>

#include "MainWindowServices.h"
#include "modules/ToastNotifications/OverlayToast.h"
#include "windows/VulkanWindow/VulkanWindow.h"

RemoteAppLoadingNotificationHandler* RemoteAppLoadingNotificationHandler::GetInstance()
{
    // Created on first use and never deleted, so no destructor runs at process exit.
    static RemoteAppLoadingNotificationHandler* instance = new RemoteAppLoadingNotificationHandler();
    return instance;
}

void RemoteAppLoadingNotificationHandler::SetMainWindow(std::weak_ptr<MainWindowServices> mainWindow)
{
    window = std::move(mainWindow);
}

void RemoteAppLoadingNotificationHandler::ShowToast(const std::string& text)
{
    // Comes before the window check, so an old banner is dismissed even when no new one can be
    // made.
    DismissToast();
    VulkanWindow* main = GUI::WindowOf(window.lock());
    if (!main)
        return;
    CreateOverlayToast(*main,
                       QStringLiteral("qrc:/halvoren/gui/components/ToastNotifications/RemoteAppLoadingNotification.qml"),
                       current, [&](QQuickItem& item) {
                           if (!text.empty())
                               item.setProperty("message", QString::fromStdString(text));
                       });
}

void RemoteAppLoadingNotificationHandler::DismissToast()
{
    // The QPointer turns null once the item is deleted, so a banner that ended itself is not
    // called.
    if (current)
        QMetaObject::invokeMethod(current.data(), "dismiss", Q_ARG(QVariant, false));
}
