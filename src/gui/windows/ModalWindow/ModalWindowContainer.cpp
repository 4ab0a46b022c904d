/*
 * Holds the flags and name that the modal frame shows, and a guarded pointer to the window it
 * belongs to. Each setter returns early on an unchanged value, so its signal means a real change
 * and bindings do not run for nothing.
 */
#include "ModalWindowContainer.h"

#include <QScreen>
#include <QWindow>

#include "NativeWindowUtils.h"

QWindow* ModalWindowContainer::GetRootWindow() const
{
    // Null when the window is gone or the object is not a QWindow, so callers check the result.
    return qobject_cast<QWindow*>(rootWindow_.data());
}

void ModalWindowContainer::SetRootWindow(QObject* window)
{
    if (rootWindow_ == window)
        return;
    // Otherwise the previous window's moves between screens would still be reported as this one's.
    if (screenConnection_)
        disconnect(screenConnection_);
    rootWindow_ = window;
    if (QWindow* root = GetRootWindow())
        screenConnection_ = connect(root, &QWindow::screenChanged, this,
            &ModalWindowContainer::availableScreenGeometryChanged);
    Q_EMIT rootWindowChanged();
    // A new window may be on another screen, so the geometry is announced along with it.
    Q_EMIT availableScreenGeometryChanged();
}

void ModalWindowContainer::SetResizeEnabled(bool enabled)
{
    if (resizeEnabled_ == enabled)
        return;
    resizeEnabled_ = enabled;
    Q_EMIT resizeEnabledChanged();
}

void ModalWindowContainer::SetDragEnabled(bool enabled)
{
    if (dragEnabled_ == enabled)
        return;
    dragEnabled_ = enabled;
    Q_EMIT dragEnabledChanged();
}

void ModalWindowContainer::SetTitleBarEnabled(bool enabled)
{
    if (titleBarEnabled_ == enabled)
        return;
    titleBarEnabled_ = enabled;
    Q_EMIT titleBarEnabledChanged();
}

void ModalWindowContainer::SetModalName(const QString& name)
{
    if (modalName_ == name)
        return;
    modalName_ = name;
    Q_EMIT modalNameChanged();
}

void ModalWindowContainer::SetAddBorders(bool add)
{
    if (addBorders_ == add)
        return;
    addBorders_ = add;
    Q_EMIT addBordersChanged();
}

QRect ModalWindowContainer::GetAvailableScreenGeometry() const
{
    const QWindow* root = GetRootWindow();
    return root && root->screen() ? root->screen()->availableGeometry() : QRect();
}

void ModalWindowContainer::close()
{
    // With the window as the call's target, a close still pending when the window is destroyed is
    // dropped.
    if (QWindow* root = GetRootWindow())
        QMetaObject::invokeMethod(root, &QWindow::close, Qt::QueuedConnection);
}

void ModalWindowContainer::hideWindowStandardButtons()
{
    if (QWindow* root = GetRootWindow())
        NativeWindowUtils::HideWindowStandardButtons(root->winId());
}
