/*
 * Builds a toast item in two phases, so that its caller can set properties between creation and
 * completion, and parents it to the window's scene root. The local strong references keep engine
 * and root alive throughout.
 */
#include "modules/ToastNotifications/OverlayToast.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include "log/Logger.h"
#include "windows/VulkanWindow/VulkanWindow.h"

void CreateOverlayToast(VulkanWindow& window, const QString& url, QPointer<QObject>& current,
                        const std::function<void(QQuickItem&)>& setup)
{
    const std::shared_ptr<QQmlEngine> engine = window.GetQmlEngine().lock();
    const std::shared_ptr<QQuickItem> root = window.GetRootItem().lock();
    if (!engine || !root)
        return;
    QQmlComponent component(engine.get(), QUrl(url), root.get());
    if (component.isError()) {
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s", qPrintable(component.errorString()));
        return;
    }
    if (!component.isReady())
        return;
    // Assigned before setup runs, replacing the previous toast, which from here on is no longer
    // tracked through this pointer.
    current = component.beginCreate(engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(current.data());
    if (!item)
        return;
    // Owned by the scene as well, so that it goes with it; drawn on the overlay, above the popups.
    item->setParent(root.get());
    item->setParentItem(root.get());
    if (setup)
        setup(*item);
    item->setVisible(true);
    // Bindings and Component.onCompleted run here, so they already see what setup wrote.
    component.completeCreate();
    // Lets QML call destroy() on the item; its parent keeps the garbage collector from taking it
    // earlier.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::JavaScriptOwnership);
}
