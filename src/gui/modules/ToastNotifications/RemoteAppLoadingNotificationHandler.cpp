#include "RemoteAppLoadingNotificationHandler.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include "log/Logger.h"
#include "windows/VulkanWindow/VulkanWindow.h"

RemoteAppLoadingNotificationHandler* RemoteAppLoadingNotificationHandler::GetInstance()
{
    static RemoteAppLoadingNotificationHandler* instance = new RemoteAppLoadingNotificationHandler();
    return instance;
}

void RemoteAppLoadingNotificationHandler::SetMainWindow(std::weak_ptr<VulkanWindow> mainWindow)
{
    window = std::move(mainWindow);
}

void RemoteAppLoadingNotificationHandler::ShowToast(const std::string& text)
{
    DismissToast();
    const std::shared_ptr<VulkanWindow> main = window.lock();
    if (!main)
        return;
    const std::shared_ptr<QQmlEngine> engine = main->GetQmlEngine().lock();
    const std::shared_ptr<QQuickItem> root = main->GetRootItem().lock();
    if (!engine || !root)
        return;
    QQmlComponent component(engine.get(),
                            QUrl(QStringLiteral("qrc:/halvoren/gui/components/ToastNotifications/RemoteAppLoadingNotification.qml")),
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
    item->setParent(root.get());
    item->setParentItem(root.get());
    if (!text.empty())
        item->setProperty("message", QString::fromStdString(text));
    item->setVisible(true);
    component.completeCreate();
    QQmlEngine::setObjectOwnership(item, QQmlEngine::JavaScriptOwnership);
}

void RemoteAppLoadingNotificationHandler::DismissToast()
{
    if (current)
        QMetaObject::invokeMethod(current.data(), "dismiss", Q_ARG(QVariant, false));
}
