/*
 * Decides one step of the following from its inputs alone, without touching a window.
 */
#include "AppIntegrationsPlacement.h"

namespace AppIntegrationsPlacement {

Decision Decide(const Inputs& in)
{
    Decision out;
    out.stayOnTop = in.applicationInFront;
    QWindow::Visibility visibility = in.visibility;
    if (in.applicationInFront) {
        if (visibility != QWindow::Windowed && !in.manuallyMinimized) {
            out.show = Show::Normal;
            visibility = QWindow::Windowed;
        }
    } else if (visibility != QWindow::Minimized && !in.popupOpen && !in.windowActive) {
        out.show = Show::Minimized;
        visibility = QWindow::Minimized;
    }
    // The user brought back a window they had minimised with its own button.
    out.manuallyMinimized = in.manuallyMinimized && visibility != QWindow::Windowed;

    // With the application at (200, 100) the place is (250, 210). If the application has just
    // moved there from (180, 100), a window still at (230, 210) is moved along; had the
    // application stood still and the frame been dragged, the window would stay put.
    const QPoint place = in.applicationPosition + kOffset;
    out.dragged = in.dragged;
    if (in.windowPosition != place && in.frameWasDragged && in.applicationPosition == in.lastApplicationPosition)
        out.dragged = true;
    if (!out.dragged && in.windowPosition != place)
        out.moveTo = place;
    out.lastApplicationPosition = in.applicationPosition;
    return out;
}

} // namespace AppIntegrationsPlacement
