/*
 * Provides the floating panel of a menu and the fades used for both panels and menus embedded in a
 * view. The panel is built around a controller's view, given its X11 window state and only then
 * shown. A fade is one animation from 0 to 1 that drives either the panel's window opacity or the
 * view's layer, depending on which window the view sits in when the fade is made. Fading in makes
 * the view visible at zero opacity; fading out hides it at the end and then calls the handler.
 */
#include "HalvorenUI/Menus/MenuSelectorWindow.h"

#include <QGuiApplication>
#include <QPointer>

#include <cstring>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "HalvorenUI/Animation/AnimationCallbacks.h"
#include "HalvorenUI/Modal/ModalWindow.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

namespace {

constexpr int kFadeMs = 250;

// Waits for the server's answer. The 0 asks for the atom to be created if it does not exist yet, a
// failed request gives XCB_NONE, and the reply is malloc'ed by xcb, so it is released with free().
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return value;
}

// The panel's fade goes on the window when the view is a panel's content.
QWidget* fadedWindow(QWidget* view)
{
    QWidget* window = view->window();
    return dynamic_cast<MenuSelectorWindow*>(window) ? window : nullptr;
}

// Makes the animation without starting it; show() and hide() hand it to the layer under kKey. The
// target is chosen here, so the view must already be in its final window.
QVariantAnimation* fade(QWidget* view, Layer* layer)
{
    auto* animation = new QVariantAnimation;
    animation->setDuration(kFadeMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QPointer<QWidget> window = fadedWindow(view);
    // The layer is the connection's context object, so no value reaches the lambda once the layer
    // is gone. Progress is linear: after 125 of the 250 ms the opacity is 0.5.
    QObject::connect(animation, &QVariantAnimation::valueChanged, layer, [layer, window](const QVariant& value) {
        if (window)
            window->setWindowOpacity(value.toDouble());
        else
            layer->setOpacity(value.toDouble());
    });
    return animation;
}

} // namespace

MenuSelectorWindow::MenuSelectorWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground, ModalWindow::isCompositing());
}

MenuSelectorWindow* MenuSelectorWindow::show(QPoint origin, QSize minSize,
                                             HalvorenBase::ViewController* contentViewController)
{
    auto* window = new MenuSelectorWindow;
    window->content_ = contentViewController;
    // The container: transparent, the content pinned to its edges.
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentViewController->view());
    contentViewController->view()->show();
    window->setMinimumSize(minSize);
    window->setGeometry(QRect(origin, minSize));
    // Must come before the window is shown, as the state is meant to be read when the window is
    // mapped.
    window->makeSticky();
    // The static show() of this class hides the inherited one, hence the qualified call.
    window->QWidget::show();
    window->raise();
    return window;
}

void MenuSelectorWindow::makeSticky()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // On a platform other than X11 there is no connection, and the panel simply goes without these
    // properties.
    if (!c)
        return;
    // Set before mapping, the window manager takes it as the initial state (Qt keeps atoms it does not
    // manage itself); without a window manager it means nothing.
    const auto window = xcb_window_t(winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms{atom(c, "_NET_WM_STATE_STICKY"), atom(c, "_NET_WM_STATE_ABOVE")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.data());
    // In the window manager hints this value stands for every desktop rather than for a desktop
    // number.
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // xcb only queues requests; the flush sends them out now.
    xcb_flush(c);
}

namespace MenuAnimation {

void show(QWidget* view)
{
    Layer* layer = Layer::of(view);
    QVariantAnimation* animation = fade(view, layer);
    layer->removeAllAnimations();
    // A panel fades through its window, so a layer left at 0 by an earlier fade would keep the
    // content invisible; it goes back to 1 before the target alone is set to 0.
    layer->setOpacity(1);
    if (QWidget* window = fadedWindow(view))
        window->setWindowOpacity(0);
    else
        layer->setOpacity(0);
    layer->addAnimation(kKey, animation);
    // Made visible only after the opacity is 0, so the view does not flash at full strength.
    view->show();
}

void hide(QWidget* view, std::function<void()> handler)
{
    Layer* layer = Layer::of(view);
    QVariantAnimation* animation = fade(view, layer);
    reversed(animation, true);
    QPointer<QWidget> guarded = view;
    completionBlock(animation, [guarded, layer = QPointer<Layer>(layer), handler = std::move(handler)](
                                   QVariantAnimation*, bool) {
        // Stopped because the view is being destroyed (its layer goes first): nothing left to hide.
        if (!layer)
            return;
        // The finished flag is ignored, so a fade cut short also ends with the view hidden. Hiding
        // precedes the handler, which may detach the view or close its panel.
        layer->removeAllAnimations();
        if (guarded)
            guarded->hide();
        if (handler)
            handler();
    });
    layer->removeAllAnimations();
    layer->addAnimation(kKey, animation);
}

} // namespace MenuAnimation

} // namespace HalvorenUI
