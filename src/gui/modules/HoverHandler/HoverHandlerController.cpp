/*
 * Turns the mouse and hover events that reach event() into a hit test in global coordinates. The
 * result goes through SetIsHovered, which signals a change and then has ApplyCursor set the native
 * cursor. The events still go on to QQuickItem afterwards, so its own handling is kept.
 */
#include "HoverHandlerController.h"

#include <QEvent>
#include <QSinglePointEvent>

#include "NativeWindowUtils.h"

HoverHandlerController::HoverHandlerController(QQuickItem* parent)
    : QQuickItem(parent)
{
    // The effective state changes with ancestors too; bindings on our `enabled` must hear of it.
    connect(this, &QQuickItem::enabledChanged, this, &HoverHandlerController::IsEnabledChanged);
}

bool HoverHandlerController::GetIsEnabled() const
{
    return isEnabled();
}

void HoverHandlerController::SetIsEnabled(bool enabled)
{
    if (enabledWritten_ == enabled)
        return;
    enabledWritten_ = enabled;
    Q_EMIT IsEnabledChanged();
}

void HoverHandlerController::SetIsHovered(bool hovered)
{
    // Moves that stay inside or outside stop here, so the cursor is set once per crossing and not
    // on each move.
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    Q_EMIT IsHoveredChanged();
    // Runs after the signal, so a cursorShape written by a handler of it is already the one
    // applied.
    ApplyCursor();
}

void HoverHandlerController::SetCursorShape(Qt::CursorShape shape)
{
    if (cursorShape_ == shape)
        return;
    cursorShape_ = shape;
    Q_EMIT CursorShapeChanged();
}

void HoverHandlerController::ApplyCursor()
{
    if (isEnabled())
        NativeWindowUtils::SetCursor(hovered_ ? cursorShape_ : Qt::ArrowCursor);
}

bool HoverHandlerController::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        break;
    default:
        return QQuickItem::event(event);
    }
    if (!isEnabled())
        return QQuickItem::event(event);
    // The cast holds because the four types let through above arrive as QMouseEvent or
    // QHoverEvent, both QSinglePointEvent; a type added to the switch must be one too. HoverLeave
    // is judged by its position like the others.
    const QPointF global = static_cast<QSinglePointEvent*>(event)->globalPosition();
    const QPointF topLeft = mapToGlobal(QPointF(0, 0));
    const QPointF bottomRight = mapToGlobal(QPointF(width(), height()));
    // Edges count as inside.
    SetIsHovered(global.x() >= topLeft.x() && global.x() <= bottomRight.x() && global.y() >= topLeft.y()
        && global.y() <= bottomRight.y());
    Q_EMIT mouseMoved(global);
    return QQuickItem::event(event);
}
