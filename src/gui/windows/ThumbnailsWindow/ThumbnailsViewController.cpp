#include "ThumbnailsViewController.h"

#include <QScreen>

#include <algorithm>

#include "NativeWindowUtils.h"
#include "windows/ThumbnailsWindow/ThumbnailsWindow.h"

ThumbnailsViewController::ThumbnailsViewController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

QWindow* ThumbnailsViewController::GetRootWindow() const
{
    return rootWindow_.data();
}

void ThumbnailsViewController::SetRootWindow(ThumbnailsWindow* window)
{
    if (window == rootWindow_)
        return;
    if (rootWindow_)
        disconnect(rootWindow_, nullptr, this, nullptr);
    rootWindow_ = window;
    Q_EMIT RootWindowChanged();
    // Another screen, other limits.
    if (window)
        connect(window, &QWindow::screenChanged, this, &ThumbnailsViewController::updateWindowSize);
}

QRect ThumbnailsViewController::GetAvailableScreenGeometry() const
{
    QScreen* screen = rootWindow_ ? rootWindow_->screen() : nullptr;
    if (!screen)
        return {};
    QRect available = screen->availableGeometry();
    // What lies below the top of the area kept clear is left to it.
    const QRect clear = rootWindow_->GetKeptClear();
    if (!clear.isEmpty() && clear.intersects(available) && clear.top() > available.top())
        available.setBottom(std::min(available.bottom(), clear.top() - 1));
    return available;
}

void ThumbnailsViewController::hideWindowStandardButtons()
{
    if (rootWindow_)
        NativeWindowUtils::HideWindowStandardButtons(rootWindow_->winId());
}
