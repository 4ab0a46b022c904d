#include "display/DisplayPropertiesObserver.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "display/HVDisplayInfo.h"

namespace Halvoren {

namespace {

QScreen* ScreenOfView(void* view)
{
    if (!view || !qGuiApp)
        return nullptr;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && reinterpret_cast<void*>(window->winId()) == view)
            return window->screen();
    }
    return nullptr;
}

} // namespace

DisplayPropertiesObserverImpl::DisplayPropertiesObserverImpl(QWindow* observed) : window(observed)
{
    if (!window)
        return;
    connect(window, &QWindow::screenChanged, this, [this] {
        WatchScreen();
        ScreenPropertiesChanged();
    });
    connect(window, &QObject::destroyed, this, [this] {
        disconnect(screenConnection);
        window = nullptr;
    });
    WatchScreen();
}

DisplayPropertiesObserverImpl::~DisplayPropertiesObserverImpl() = default;

void DisplayPropertiesObserverImpl::WatchScreen()
{
    disconnect(screenConnection);
    if (QScreen* screen = window ? window->screen() : nullptr)
        screenConnection = connect(screen, &QScreen::geometryChanged, this, [this] { ScreenPropertiesChanged(); });
}

void DisplayPropertiesObserverImpl::ScreenPropertiesChanged()
{
    if (window && window->screen())
        HVScreen(window->screen()).InvalidatePropertyCache();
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
