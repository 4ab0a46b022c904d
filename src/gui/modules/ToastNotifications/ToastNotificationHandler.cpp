#include "ToastNotificationHandler.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include "log/Logger.h"
#include "windows/MainWindow/MainWindow.h"

ToastNotificationHandler::ToastNotificationHandler(std::weak_ptr<MainWindow> mainWindow)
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
    default:
        return QStringLiteral("Info");
    }
}

void ToastNotificationHandler::ShowToast(const ToastNotification& toast, bool force)
{
    if (suppressed && !force)
        return;
    DismissToast();
    const auto main = window.lock();
    if (!main)
        return;
    const std::shared_ptr<QQmlEngine> engine = main->GetQmlEngine().lock();
    const std::shared_ptr<QQuickItem> root = main->GetRootItem().lock();
    if (!engine || !root)
        return;
    QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/halvoren/gui/components/ToastNotifications/ToastNotification.qml")),
                            root.get());
    if (component.isError()) {
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s", qPrintable(component.errorString()));
        return;
    }
    if (!component.isReady())
        return;
    current = component.beginCreate(engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(current.data());
    if (!item)
        return;
    shown.push_back(toast);
    // Owned by the scene as well, so that it goes with it; drawn on the overlay, above the popups.
    item->setParent(root.get());
    item->setParentItem(root.get());
    item->setProperty("type", static_cast<int>(toast.type));
    item->setProperty("heading", toast.heading.isEmpty() ? DefaultHeading(toast.type) : toast.heading);
    item->setProperty("message", toast.message);
    item->setProperty("persistent", toast.persistent);
    item->setVisible(true);
    component.completeCreate();
    // The item ends itself (its timer, its button or a newer toast): the engine frees it then.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::JavaScriptOwnership);
}

void ToastNotificationHandler::DismissToast()
{
    if (current)
        QMetaObject::invokeMethod(current.data(), "dismiss", Q_ARG(QVariant, false));
}
