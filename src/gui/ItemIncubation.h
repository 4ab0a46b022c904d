#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QQmlComponent>
#include <QQmlIncubator>
#include <QTimer>
#include <functional>

class QQmlEngine;
class QQuickItem;
class QUrl;

namespace GUI {

// Drives an engine's asynchronous creations on the GUI thread in slices between the thread's other
// events, so that making a large document does not hold up replies meanwhile. On an idle thread the
// slices are short and follow one another; while frames render back to back, a slice lasts as long as
// the thread spent elsewhere since the last one (up to a bound), so that a document made ahead gets
// about half of the thread rather than a few milliseconds a frame, and a reply waits behind a slice
// no longer than it would behind a frame.
class SlicedIncubationController : public QObject, public QQmlIncubationController {
public:
    SlicedIncubationController();

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void Slice();

    QTimer slices_;
    QElapsedTimer sinceLastSlice_;
    // For the log: a run of slices from the first incubation to the last one's end.
    QElapsedTimer run_;
    qint64 inSlicesMs_ = 0;
    int slicesRun_ = 0;
};

// A document's root item made ahead of its use through the engine's incubation controller, out of any
// scene and hidden: setup runs before the document's bindings, as with CreateItem. Take() hands the
// item over, finishing it at once when it is still underway; null when the document failed (logged
// "Error loading QML: %s", category "QML"). An item not taken goes with the incubation. ready runs once,
// on the GUI thread, when the incubation finishes (with the item, still the incubation's) or fails (with
// null) by itself, not from Take(); it must not destroy the incubation.
class ItemIncubation : private QQmlIncubator {
public:
    ItemIncubation(QQmlEngine& engine, const QUrl& url, std::function<void(QQuickItem*)> setup = {},
                   std::function<void(QQuickItem*)> ready = {});
    ~ItemIncubation();

    // Whether the item is finished (or failed) without waiting.
    bool IsDone() const { return !isLoading(); }
    // Finishes the item now, on this thread, when it is still underway; ready runs as when the slices
    // finish it.
    void Finish();
    // The caller owns the item from here on; a second call gives null.
    QQuickItem* Take();

protected:
    void setInitialState(QObject* object) override;
    void statusChanged(Status status) override;

private:
    QQmlComponent component_;
    std::function<void(QQuickItem*)> setup_;
    std::function<void(QQuickItem*)> ready_;
    bool taken_ = false;
};

} // namespace GUI
