#pragma once

#include <memory>

#include <QMetaObject>
#include <QObject>

#include "colour/VideoColorCharacteristics.h"

class QWindow;

namespace Halvoren {

class ScreenProfileWatcher;

// Tells a window's owner that the properties of the display under the window may have changed.
class DisplayPropertiesObserver : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void DisplayPropertiesChanged();
};

// Watches one window on the GUI thread: when it moves to another screen, or that screen changes
// (geometry, depth or mode, or its colour profile), the screen's cached properties are forgotten and
// the signal fires.
class DisplayPropertiesObserverImpl : public DisplayPropertiesObserver {
    Q_OBJECT

public:
    explicit DisplayPropertiesObserverImpl(QWindow* window);
    ~DisplayPropertiesObserverImpl() override;

private:
    void WatchScreen();
    void ScreenPropertiesChanged();

    QWindow* window_;
    QMetaObject::Connection screenConnection_;
    std::unique_ptr<ScreenProfileWatcher> profileWatcher_;
};

// Window helpers: the native view is a window's winId(). GUI thread only.
double ComputeDisplayColorSpaceOverlap(void* view, ColorSpacePrimaries primaries);
int GetDisplayColorDepth(void* view);
void InvalidateScreenPropertiesCache(void* view);

} // namespace Halvoren
