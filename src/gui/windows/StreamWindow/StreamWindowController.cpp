/*
 * Holds what the stream window's QML document binds to: the native window, the stream view, the
 * full-screen flag and whether the mouse is idle. StreamWindow pushes the values in, and each
 * setter signals only a real change.
 */
#include "StreamWindowController.h"

#include <QScreen>

#include "NativeWindowUtils.h"
#include "modules/Stream/StreamController.h"

StreamWindowController::StreamWindowController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

void StreamWindowController::SetRootWindow(QWindow* window)
{
    if (window == rootWindow_)
        return;
    rootWindow_ = window;
    Q_EMIT RootWindowChanged();
}

QRect StreamWindowController::GetAvailableScreenGeometry() const
{
    // An empty rectangle means there is no window yet or it has no screen.
    QScreen* screen = rootWindow_ ? rootWindow_->screen() : nullptr;
    return screen ? screen->availableGeometry() : QRect();
}

void StreamWindowController::SetStreamController(StreamController* controller)
{
    if (controller == streamController_)
        return;
    streamController_ = controller;
    Q_EMIT StreamControllerChanged();
}

void StreamWindowController::SetFullScreen(bool fullScreen)
{
    if (fullScreen == fullScreen_)
        return;
    fullScreen_ = fullScreen;
    Q_EMIT fullScreenChanged();
}

void StreamWindowController::SetInactiveMouse(bool inactive)
{
    if (inactive == inactiveMouse_)
        return;
    inactiveMouse_ = inactive;
    Q_EMIT inactiveMouseChanged();
}

void StreamWindowController::PointerMoved()
{
    SetInactiveMouse(false);
    // Sent for every movement, while inactiveMouseChanged fires only when the flag flips; a
    // listener can use it to restart an idle countdown.
    Q_EMIT pointerMoved();
}

void StreamWindowController::hideWindowStandardButtons()
{
    // winId creates the native window if there is none yet.
    if (rootWindow_)
        NativeWindowUtils::HideWindowStandardButtons(rootWindow_->winId());
}
