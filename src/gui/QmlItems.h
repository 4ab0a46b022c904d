#pragma once

#include <functional>

class QObject;
class QQmlEngine;
class QQuickItem;
class QUrl;

namespace GUI {

// Creates a document's root item in the engine, as the object and visual child of parent (when
// given); setup runs before completion, so the document's bindings see what it sets. A document that
// fails logs "Error loading QML: %s" (category "QML") and gives null. C++ keeps the item.
QQuickItem* CreateItem(QQmlEngine& engine, const QUrl& url, QQuickItem* parent,
                       const std::function<void(QQuickItem*)>& setup = {});

// The same for a document whose root is a controller type; null when the root is of another type.
template <typename Controller>
Controller* CreateController(QQmlEngine& engine, const QUrl& url, QQuickItem* parent,
                             const std::function<void(Controller*)>& setup = {})
{
    Controller* created = nullptr;
    QQuickItem* item = CreateItem(engine, url, parent, [&](QQuickItem* root) {
        created = qobject_cast<Controller*>(root);
        if (created && setup)
            setup(created);
    });
    if (item && !created)
        delete item;
    return created;
}

// Takes an object of a scene out of it at once (an item is hidden and leaves the item tree) and deletes
// it once the events in flight that may reach it are done, or with the scene's other items if the
// scene goes first: an item deleted after its engine tears down bindings whose contexts are freed.
void DropItem(QObject* object);

// Where DropItem keeps the engine's dropped objects until they are deleted. The scene's owner deletes
// the holder, and with it the objects still waiting, before its items and engine.
void KeepDroppedItemsIn(QQmlEngine& engine, QObject* holder);

} // namespace GUI
