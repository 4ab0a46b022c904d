#include "QtRendererView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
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

// Whether a native child widget gets a window the window system shows. On Wayland it becomes a
// subsurface that no buffer is ever committed to, and what is inside it stays unmapped: there the GUI's
// window is a child of the top-level window instead, kept over this view's rectangle.
bool NativeChildWidgetsShow()
{
    return QGuiApplication::platformName() != QLatin1String("wayland");
}

} // namespace

QtRendererView::QtRendererView(QWidget* parent) : QWidget(parent)
{
    if (NativeChildWidgetsShow())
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
    // Out of the top-level window (Wayland) it goes without its surface (see releaseContentSurface()).
    if (!testAttribute(Qt::WA_NativeWindow) && contentView) {
        window()->removeEventFilter(this);
        releaseContentSurface();
    }
    QWindow* window = contentWindow();
    contentWindow_ = nullptr;
    const quintptr content = std::exchange(contentView, 0);
    if (!content)
        return;
    // A Qt window of this process leaves through Qt, which would otherwise still take it for our child.
    if (window) {
        window->hide();
        window->setParent(nullptr);
        return;
    }
    xcb_connection_t* c = Connection();
    if (!c)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_unmap_window(c, xcb_window_t(content));
    xcb_reparent_window(c, xcb_window_t(content), root, 0, 0);
    xcb_flush(c);
}

QWindow* QtRendererView::contentWindow() const
{
    if (!contentView)
        return nullptr;
    // Kept once found: a window whose native part is gone (on close) no longer tells its id.
    if (!contentWindow_) {
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (window->handle() && window->winId() == contentView)
                contentWindow_ = window;
        }
    }
    return contentWindow_;
}

const void* QtRendererView::parentHandle()
{
    QWidget* host = testAttribute(Qt::WA_NativeWindow) ? this : window();
    return reinterpret_cast<const void*>(static_cast<quintptr>(host->winId()));
}

void QtRendererView::updateContentViewWithHandle(const void* handle)
{
    contentView = reinterpret_cast<quintptr>(handle);
    contentWindow_ = nullptr;
    if (!testAttribute(Qt::WA_NativeWindow))
        window()->installEventFilter(this);
    layoutContentView();
}

void QtRendererView::layoutContentView()
{
    // In this process the GUI's window is a Qt window embedded here: sized through Qt, which would
    // otherwise put back the geometry it believes in.
    if (QWindow* content = contentWindow()) {
        const QPoint origin = testAttribute(Qt::WA_NativeWindow) ? QPoint(0, 0) : mapTo(window(), QPoint(0, 0));
        content->setGeometry(QRect(origin, size().expandedTo(QSize(1, 1))));
        return;
    }
    xcb_connection_t* c = Connection();
    if (!contentView || !c)
        return;
    const QSize size = this->size() * devicePixelRatioF();
    const uint32_t values[] = {0, 0, uint32_t(std::max(1, size.width())), uint32_t(std::max(1, size.height()))};
    xcb_configure_window(c, xcb_window_t(contentView),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

void QtRendererView::focusContentView()
{
    // Without X11 the keyboard comes to the top-level window: this view takes it and hands keys on.
    if (!testAttribute(Qt::WA_NativeWindow)) {
        if (contentView && window()->isVisible())
            setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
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

bool QtRendererView::event(QEvent* event)
{
    // Where the window system gives the keyboard to the whole top-level window (Wayland), keys reach this
    // view rather than the GUI's window inside it: they go on there. Shortcut overrides are left to the
    // shell, whose menu shortcuts then still work.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        if (QWindow* window = contentWindow()) {
            QCoreApplication::sendEvent(window, event);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void QtRendererView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContentView();
}

void QtRendererView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    layoutContentView();
}

void QtRendererView::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (!visible)
        redisplayContentView();
}

void QtRendererView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A child of the top-level window does not go with this view by itself.
    releaseContentSurface();
}

void QtRendererView::releaseContentSurface()
{
    // Wayland's Qt hides a window by destroying its surface, behind the back of the swap chain drawing
    // into it, and does so first when the window is destroyed. Told beforehand that the surface goes, the
    // GUI's window lets its swap chain go while the surface is still there; it makes both again when shown.
    QWindow* content = contentWindow();
    if (!content || testAttribute(Qt::WA_NativeWindow) || !content->handle())
        return;
    QPlatformSurfaceEvent going(QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed);
    QCoreApplication::sendEvent(content, &going);
    content->destroy();
}

bool QtRendererView::eventFilter(QObject* watched, QEvent* event)
{
    // The top-level window's surface, with the GUI's inside it, goes once the close is through.
    if (watched == window() && event->type() == QEvent::Close)
        releaseContentSurface();
    return QWidget::eventFilter(watched, event);
}

void QtRendererView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!contentView)
        return;
    if (QWindow* content = contentWindow(); content && !testAttribute(Qt::WA_NativeWindow)) {
        window()->installEventFilter(this);
        content->show();
    }
    layoutContentView();
    // Shown again after being hidden: the GUI's picture is asked for anew.
    redisplayContentView();
}

void QtRendererView::redisplayContentView()
{
    if (QWindow* window = contentWindow()) {
        window->requestUpdate();
        return;
    }
    if (!contentView)
        return;
    // Another process's window: an exposure of its whole area makes it draw everything again.
    if (xcb_connection_t* c = Connection()) {
        xcb_clear_area(c, 1, xcb_window_t(contentView), 0, 0, 0, 0);
        xcb_flush(c);
    }
}
