#include "ThumbnailsViewController.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

#include "NativeWindowUtils.h"
#include "windows/ThumbnailsWindow/ThumbnailsWindow.h"

// Watches the application's native events for the end of a drag handed to the window manager.
class ThumbnailsViewController::DragEndFilter : public QAbstractNativeEventFilter {
public:
    DragEndFilter(ThumbnailsViewController& owner, WId window) : owner_(owner), window_(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DragEndFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (NativeWindowUtils::IsPointerGrabEndOver(eventType, message, window_))
            QMetaObject::invokeMethod(&owner_, [owner = QPointer(&owner_)] {
                if (owner)
                    owner->EndSystemDrag();
            }, Qt::QueuedConnection);
        return false;
    }

private:
    ThumbnailsViewController& owner_;
    WId window_;
};

ThumbnailsViewController::ThumbnailsViewController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

ThumbnailsViewController::~ThumbnailsViewController() = default;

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

bool ThumbnailsViewController::startSystemDrag(int edges)
{
    if (!rootWindow_)
        return false;
    // Off X11 (Wayland) the toolkit's own request: there the compositor, not the window, knows where
    // the window is, and the gesture needs no place from us. How it ends is left to the document.
    if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return edges ? rootWindow_->startSystemResize(Qt::Edges(edges)) : rootWindow_->startSystemMove();
    if (!NativeWindowUtils::StartSystemMoveResize(rootWindow_->winId(), Qt::Edges(edges)))
        return false;
    dragEndFilter_ = std::make_unique<DragEndFilter>(*this, rootWindow_->winId());
    return true;
}

void ThumbnailsViewController::EndSystemDrag()
{
    if (!dragEndFilter_)
        return;
    dragEndFilter_.reset();
    if (!rootWindow_) {
        Q_EMIT systemDragEnded();
        return;
    }
    // The release the window manager kept, so that the press the document saw ends as any other.
    const QPointF global = QCursor::pos();
    const QPointF local = rootWindow_->mapFromGlobal(global);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(rootWindow_, &release);
    Q_EMIT systemDragEnded();
}
