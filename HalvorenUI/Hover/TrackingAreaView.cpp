/*
 * Reports when the pointer enters or leaves the parent widget without taking mouse input itself.
 * Being given a parent starts the watch: an event filter on it keeps this view's geometry equal to
 * the parent's and turns Enter and Leave into the two callbacks, with entered_ pairing them.
 * Resizing, moving or showing this view checks the pointer again and can end a hover.
 */
#include "HalvorenUI/Hover/TrackingAreaView.h"

#include <QCursor>
#include <QEvent>

namespace HalvorenUI {

TrackingAreaView::TrackingAreaView(int options) : trackingOptions(options), activeOptions_(options)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

bool TrackingAreaView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watch(parentWidget());
        break;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
        updateTrackingAreas();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TrackingAreaView::watch(QWidget* tracked)
{
    if (tracked_)
        tracked_->removeEventFilter(this);
    tracked_ = tracked;
    if (tracked_) {
        tracked_->installEventFilter(this);
        setGeometry(tracked_->rect());
    }
}

bool TrackingAreaView::active() const
{
    if (activeOptions_ & activeAlways)
        return true;
    // In a key window: the window is the active one.
    if (activeOptions_ & (activeInKeyWindow | activeWhenFirstResponder))
        return window() && window()->isActiveWindow();
    return true;
}

// Entry depends on active(), but exit only on entered_: a window deactivated during a hover still
// gets its exit, and an ignored entry is followed by none.
bool TrackingAreaView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tracked_) {
        // Edge to edge with the tracked view, whatever lays that view out.
        if (event->type() == QEvent::Resize)
            setGeometry(tracked_->rect());
        else if (event->type() == QEvent::Enter && active())
            mouseEntered();
        else if (event->type() == QEvent::Leave && entered_)
            mouseExited();
    }
    return QWidget::eventFilter(watched, event);
}

void TrackingAreaView::updateTrackingAreas()
{
    // While hidden, (-1, -1) stands in for the pointer; it lies outside a rect starting at (0, 0),
    // so an open hover ends.
    const QPoint pointer = isVisible() ? mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    if (!rect().contains(pointer) && entered_)
        mouseExited();
    activeOptions_ = trackingOptions;
}

void TrackingAreaView::mouseEntered()
{
    entered_ = true;
    if (onMouseEntered)
        onMouseEntered();
}

void TrackingAreaView::mouseExited()
{
    entered_ = false;
    if (onMouseExited)
        onMouseExited();
}

} // namespace HalvorenUI
