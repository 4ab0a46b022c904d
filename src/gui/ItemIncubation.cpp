#include "ItemIncubation.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <algorithm>

#include "log/Logger.h"

namespace GUI {

namespace {
// Long enough to make progress, short enough that a reply waiting behind a slice is not noticed.
constexpr qint64 kShortestSliceMs = 4;
// About a frame of the software renderer on a busy machine.
constexpr qint64 kLongestSliceMs = 25;
} // namespace

SlicedIncubationController::SlicedIncubationController()
{
    slices_.setInterval(0);
    QObject::connect(&slices_, &QTimer::timeout, this, &SlicedIncubationController::Slice);
}

void SlicedIncubationController::incubatingObjectCountChanged(int count)
{
    if (count <= 0) {
        if (slices_.isActive())
            LOG(Halvoren::Logger::Debug, "QML", "Incubation: %d slices, %lld ms in them over %lld ms", slicesRun_,
                inSlicesMs_, run_.elapsed());
        slices_.stop();
    } else if (!slices_.isActive()) {
        sinceLastSlice_.invalidate();
        run_.start();
        inSlicesMs_ = 0;
        slicesRun_ = 0;
        slices_.start();
    }
}

void SlicedIncubationController::Slice()
{
    // What the thread did since the last slice: nothing when it is idle, a frame or more while it renders.
    const qint64 elsewhere = sinceLastSlice_.isValid() ? sinceLastSlice_.elapsed() : 0;
    QElapsedTimer slice;
    slice.start();
    incubateFor(int(std::clamp(elsewhere, kShortestSliceMs, kLongestSliceMs)));
    inSlicesMs_ += slice.elapsed();
    ++slicesRun_;
    sinceLastSlice_.start();
}

ItemIncubation::ItemIncubation(QQmlEngine& engine, const QUrl& url, std::function<void(QQuickItem*)> setup,
                               std::function<void(QQuickItem*)> ready)
    : QQmlIncubator(QQmlIncubator::Asynchronous), component_(&engine, url), setup_(std::move(setup)),
      ready_(std::move(ready))
{
    if (!component_.isReady()) {
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s", component_.errorString().toUtf8().constData());
        return;
    }
    component_.create(*this, engine.rootContext());
}

ItemIncubation::~ItemIncubation()
{
    // An item not taken is deleted with the incubation; one taken belongs to the caller.
    if (taken_)
        return;
    // Cleared half made, Qt deletes the objects made so far while their bindings still run, and a
    // binding that wraps an object already gone crashes: an item still underway is finished first and
    // then deleted whole, with nobody told it is ready.
    ready_ = nullptr;
    Finish();
    if (QObject* left = isReady() ? object() : nullptr)
        delete left;
    clear();
}

void ItemIncubation::setInitialState(QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item)
        return;
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setVisible(false);
    if (setup_)
        setup_(item);
}

void ItemIncubation::statusChanged(Status status)
{
    // Told only when the slices finish it: whoever takes the item knows it is done.
    if ((status == Ready || status == Error) && !taken_ && ready_)
        std::exchange(ready_, {})(status == Ready ? qobject_cast<QQuickItem*>(object()) : nullptr);
}

void ItemIncubation::Finish()
{
    if (!taken_ && isLoading())
        forceCompletion();
}

QQuickItem* ItemIncubation::Take()
{
    if (std::exchange(taken_, true) || !component_.isReady())
        return nullptr;
    if (isLoading())
        forceCompletion();
    if (isError()) {
        QStringList errors;
        for (const QQmlError& error : QQmlIncubator::errors())
            errors << error.toString();
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s", qPrintable(errors.join(u'\n')));
        return nullptr;
    }
    QObject* made = object();
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        delete made;
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s has no item at its root",
            qPrintable(component_.url().toString()));
        return nullptr;
    }
    return item;
}

} // namespace GUI
