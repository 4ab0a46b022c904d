#pragma once

#include <QObject>
#include <QQmlComponent>
#include <QQmlIncubator>
#include <QTimer>
#include <functional>

class QQmlEngine;
class QQuickItem;
class QUrl;

namespace GUI {

// Drives an engine's asynchronous creations on the GUI thread a few milliseconds at a time, between
// the thread's other events, so that making a large document does not hold up replies meanwhile.
class SlicedIncubationController : public QObject, public QQmlIncubationController {
public:
    SlicedIncubationController();

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    QTimer slices_;
};

// A document's root item made ahead of its use through the engine's incubation controller, out of any
// scene and hidden: setup runs before the document's bindings, as with CreateItem. Take() hands the
// item over, finishing it at once when it is still underway; null when the document failed (logged
// "Error loading QML: %s", category "QML"). An item not taken goes with the incubation.
class ItemIncubation : private QQmlIncubator {
public:
    ItemIncubation(QQmlEngine& engine, const QUrl& url, std::function<void(QQuickItem*)> setup = {});
    ~ItemIncubation();

    // Whether the item is finished (or failed) without waiting.
    bool IsDone() const { return !isLoading(); }
    // The caller owns the item from here on; a second call gives null.
    QQuickItem* Take();

protected:
    void setInitialState(QObject* object) override;

private:
    QQmlComponent component_;
    std::function<void(QQuickItem*)> setup_;
    bool taken_ = false;
};

} // namespace GUI
