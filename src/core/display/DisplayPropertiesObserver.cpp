/*
 * Turns changes of a window's screen, that screen's geometry or its colour profile into one
 * signal, DisplayPropertiesChanged. The observer keeps one geometry connection, which moves along
 * with the window. The free functions find the screen from a native view instead and need no
 * observer.
 */
#include "display/DisplayPropertiesObserver.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "display/HVDisplayInfo.h"
#include "display/ScreenProfileWatcher.h"

namespace Halvoren {

namespace {

QScreen* ScreenOfView(void* view)
{
    if (!view || !qGuiApp)
        return nullptr;
    for (QWindow* window : QGuiApplication::allWindows()) {
        // winId() would create a native window where none exists yet, so windows without a handle
        // are skipped first.
        if (window->handle() && reinterpret_cast<void*>(window->winId()) == view)
            return window->screen();
    }
    return nullptr;
}

} // namespace

DisplayPropertiesObserverImpl::DisplayPropertiesObserverImpl(QWindow* observed) : window_(observed)
{
    // Without a window nothing is connected and the signal never fires from here.
    if (!window_)
        return;
    connect(window_, &QWindow::screenChanged, this, [this] {
        WatchScreen();
        ScreenPropertiesChanged();
    });
    connect(window_, &QObject::destroyed, this, [this] {
        disconnect(screenConnection_);
        window_ = nullptr;
    });
    // The watcher reports an index into Qt's screen list; a change at index 1 is ignored while the
    // window is on screen 0.
    profileWatcher_ = std::make_unique<ScreenProfileWatcher>([this](int screenIndex) {
        if (window_ && window_->screen() && QGuiApplication::screens().indexOf(window_->screen()) == screenIndex)
            ScreenPropertiesChanged();
    });
    WatchScreen();
}

// Defined here because unique_ptr needs the complete ScreenProfileWatcher type to delete it.
DisplayPropertiesObserverImpl::~DisplayPropertiesObserverImpl() = default;

void DisplayPropertiesObserverImpl::WatchScreen()
{
    // Otherwise the screen the window has left would go on triggering the signal.
    disconnect(screenConnection_);
    if (QScreen* screen = window_ ? window_->screen() : nullptr)
        screenConnection_ = connect(screen, &QScreen::geometryChanged, this, [this] { ScreenPropertiesChanged(); });
}

void DisplayPropertiesObserverImpl::ScreenPropertiesChanged()
{
    // The cache is dropped before the signal, so that slots which query the screen do not get the
    // old values.
    if (window_ && window_->screen())
        HVScreen(window_->screen()).InvalidatePropertyCache();
    Q_EMIT DisplayPropertiesChanged();
}

double ComputeDisplayColorSpaceOverlap(void* view, ColorSpacePrimaries primaries)
{
    QScreen* screen = ScreenOfView(view);
    return screen ? HVScreen(screen).ColorGamutOverlapWithPrimaries(primaries) : 0.0;
}

int GetDisplayColorDepth(void* view)
{
    QScreen* screen = ScreenOfView(view);
    return screen ? HVScreen(screen).ColorDepth() : 0;
}

void InvalidateScreenPropertiesCache(void* view)
{
    if (QScreen* screen = ScreenOfView(view))
        HVScreen(screen).InvalidatePropertyCache();
}

} // namespace Halvoren
