#pragma once

#include <functional>

#include <QPointer>

class QQuickItem;
class QString;
class VulkanWindow;

// Creates the item of a toast's QML file on the window's scene root; current takes the object as soon as
// it is created and is left as it was when the window has no scene or the file does not load. setup sets
// the item's properties before it completes (only when there is an item). The item ends itself (its
// timer, its button or a newer toast), so the engine owns it.
void CreateOverlayToast(VulkanWindow& window, const QString& url, QPointer<QObject>& current,
                        const std::function<void(QQuickItem&)>& setup);
