/*
 * Builds QML documents into items that C++ owns and later retires them. Creation is split into
 * begin and complete so that ownership, parents and the caller's setup are in place before the
 * bindings are first evaluated. DropItem finds its holder through a dynamic property on the
 * engine, set by KeepDroppedItemsIn.
 */
#include "QmlItems.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>

#include "log/Logger.h"

namespace GUI {

namespace {
constexpr const char* kDroppedItemsProperty = "_halvorenDroppedItems";
} // namespace

QQuickItem* CreateItem(QQmlEngine& engine, const QUrl& url, QQuickItem* parent,
                       const std::function<void(QQuickItem*)>& setup)
{
    QQmlComponent component(&engine, url);
    // A document still loading, as one from a network URL is, is not ready either and fails here.
    if (!component.isReady()) {
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s", component.errorString().toUtf8().constData());
        return nullptr;
    }
    QObject* object = component.beginCreate(engine.rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        component.completeCreate();
        delete object;
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s has no item at its root", qPrintable(url.toString()));
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    if (parent) {
        item->setParent(parent);
        item->setParentItem(parent);
    }
    if (setup)
        setup(item);
    component.completeCreate();
    return item;
}

void DropItem(QObject* object)
{
    if (!object)
        return;
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        item->setVisible(false);
        item->setParentItem(nullptr);
    }
    const QQmlEngine* engine = qmlEngine(object);
    // Without an engine or a registered holder the parent becomes null, and only the deferred
    // delete frees the object.
    object->setParent(engine ? engine->property(kDroppedItemsProperty).value<QObject*>() : nullptr);
    object->deleteLater();
}

void KeepDroppedItemsIn(QQmlEngine& engine, QObject* holder)
{
    engine.setProperty(kDroppedItemsProperty, QVariant::fromValue(holder));
}

} // namespace GUI
