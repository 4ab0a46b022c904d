#include "QtRendererView.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace {

// The GUI's window lives in another toolkit's window tree than ours (it was reparented into this view
// by its own library), so it is sized and focused on the X server directly.
xcb_connection_t* Connection()
{
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

} // namespace

QtRendererView::QtRendererView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    // The GUI draws all of it.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    if (qApp)
        qApp->installNativeEventFilter(this);
}

QtRendererView::~QtRendererView()
{
    if (qApp)
        qApp->removeNativeEventFilter(this);
    detachContentView();
}

void QtRendererView::detachContentView()
{
    xcb_connection_t* c = Connection();
    const quintptr content = std::exchange(contentView, 0);
    if (!content || !c)
        return;
    // A Qt window of this process leaves through Qt, which would otherwise still take it for our child.
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && window->winId() == content) {
            window->hide();
            window->setParent(nullptr);
            return;
        }
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_unmap_window(c, xcb_window_t(content));
    xcb_reparent_window(c, xcb_window_t(content), root, 0, 0);
    xcb_flush(c);
}

const void* QtRendererView::parentHandle()
{
    return reinterpret_cast<const void*>(static_cast<quintptr>(winId()));
}

void QtRendererView::updateContentViewWithHandle(const void* handle)
{
    contentView = reinterpret_cast<quintptr>(handle);
    layoutContentView();
}

void QtRendererView::layoutContentView()
{
    xcb_connection_t* c = Connection();
    if (!contentView || !c)
        return;
    // In this process the GUI's window is a Qt window embedded here: sized through Qt, which would
    // otherwise put back the geometry it believes in.
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && window->winId() == contentView) {
            window->setGeometry(QRect(QPoint(0, 0), size().expandedTo(QSize(1, 1))));
            return;
        }
    }
    const QSize size = this->size() * devicePixelRatioF();
    const uint32_t values[] = {0, 0, uint32_t(std::max(1, size.width())), uint32_t(std::max(1, size.height()))};
    xcb_configure_window(c, xcb_window_t(contentView),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

void QtRendererView::focusContentView()
{
    xcb_connection_t* c = Connection();
    if (!contentView || !c || !window()->isVisible())
        return;
    // Asked after the window manager gave our window the keyboard; meanwhile a click there may have
    // opened a menu in a window of its own, which took it. Taken back, the menu would lose activation
    // and close at once: only keyboard focus still on our window (or on nothing) is handed on.
    auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focused = focus ? focus->focus : xcb_window_t(XCB_NONE);
    std::free(focus);
    const QWidget* top = window();
    const bool ours = focused == XCB_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT
                      || focused == xcb_window_t(internalWinId())
                      || (top->internalWinId() && focused == xcb_window_t(top->internalWinId()))
                      || focused == xcb_window_t(contentView);
    if (!ours)
        return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(contentView), XCB_CURRENT_TIME);
    xcb_flush(c);
}

bool QtRendererView::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!contentView || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_FOCUS_IN)
        return false;
    const auto* focusIn = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    // Only a real change: not the pointer's passing focus, nor the end of a menu's keyboard grab.
    if (focusIn->mode != XCB_NOTIFY_MODE_NORMAL || focusIn->detail == XCB_NOTIFY_DETAIL_POINTER ||
        focusIn->detail == XCB_NOTIFY_DETAIL_POINTER_ROOT || focusIn->detail == XCB_NOTIFY_DETAIL_NONE)
        return false;
    const QWidget* top = window();
    const bool ours = focusIn->event == xcb_window_t(internalWinId()) ||
                      (top->internalWinId() && focusIn->event == xcb_window_t(top->internalWinId()));
    if (ours)
        QMetaObject::invokeMethod(this, &QtRendererView::focusContentView, Qt::QueuedConnection);
    return false;
}

void QtRendererView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContentView();
}

void QtRendererView::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (!visible)
        redisplayContentView();
}

void QtRendererView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!contentView)
        return;
    layoutContentView();
    // Shown again after being hidden: the GUI's picture is asked for anew.
    redisplayContentView();
}

void QtRendererView::redisplayContentView()
{
    if (!contentView)
        return;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() && window->winId() == contentView) {
            window->requestUpdate();
            return;
        }
    }
    // Another process's window: an exposure of its whole area makes it draw everything again.
    if (xcb_connection_t* c = Connection()) {
        xcb_clear_area(c, 1, xcb_window_t(contentView), 0, 0, 0, 0);
        xcb_flush(c);
    }
}
