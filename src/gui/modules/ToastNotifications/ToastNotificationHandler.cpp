/*
 * Turns a toast request into an item on the main window's scene and keeps a record of what was
 * shown. A request passes the suppression check, dismisses the tracked toast, then fills the new
 * item's properties before it completes.
 */
#include "ToastNotificationHandler.h"

#include <QQuickItem>

#include "log/Logger.h"
#include "modules/ToastNotifications/OverlayToast.h"
#include "MainWindowServices.h"
#include "windows/VulkanWindow/VulkanWindow.h"

ToastNotificationHandler::ToastNotificationHandler(std::weak_ptr<MainWindowServices> mainWindow)
    : window(std::move(mainWindow))
{
}

QString ToastNotificationHandler::DefaultHeading(Toast::Type type)
{
    switch (type) {
    case Toast::Type::Error:
        return QStringLiteral("Error");
    case Toast::Type::Warning:
        return QStringLiteral("Warning");
    case Toast::Type::Success:
        return QStringLiteral("Success");
    // Covers Info and also any value outside the enum.
    default:
        return QStringLiteral("Info");
    }
}

void ToastNotificationHandler::ShowToast(const ToastNotification& toast, bool force)
{
    // Returns before the dismissal, so a suppressed request leaves the toast on screen alone.
    if (suppressed && !force)
        return;
    DismissToast();
    VulkanWindow* main = GUI::WindowOf(window.lock());
    if (!main)
        return;
    CreateOverlayToast(*main, QStringLiteral("qrc:/halvoren/gui/components/ToastNotifications/ToastNotification.qml"),
                       current, [&](QQuickItem& item) {
                           // Recorded inside the setup callback, so a toast whose window or item
                           // is missing leaves no entry. The copy keeps the heading as given: a
                           // Warning with an empty heading shows "Warning" but is stored with an
                           // empty one.
                           shown.push_back(toast);
                           // The application's own texts only: a toast never carries what someone typed.
                           LOG(Halvoren::Logger::Info, "Toast", "Toast shown: %s: %s",
                               qUtf8Printable(toast.heading.isEmpty() ? DefaultHeading(toast.type) : toast.heading),
                               qUtf8Printable(toast.message));
                           item.setProperty("type", static_cast<int>(toast.type));
                           item.setProperty("heading",
                                            toast.heading.isEmpty() ? DefaultHeading(toast.type) : toast.heading);
                           item.setProperty("message", toast.message);
                           item.setProperty("persistent", toast.persistent);
                       });
}

void ToastNotificationHandler::DismissToast()
{
    // Called by name because the function belongs to the QML item; its untyped parameter is passed
    // as a QVariant.
    if (current)
        QMetaObject::invokeMethod(current.data(), "dismiss", Q_ARG(QVariant, false));
}
