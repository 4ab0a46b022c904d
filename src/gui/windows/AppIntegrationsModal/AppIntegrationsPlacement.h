#pragma once

#include <optional>

#include <QPoint>
#include <QWindow>

// One step of the integration window's following of the editing application, as a pure decision:
// shown while the application's window is in front and minimised otherwise, unless the user keeps it
// (its menu open, its focus, or its own minimise button); placed at (50, 110) from the application
// window's corner until the user drags it away while the application stands still.
namespace AppIntegrationsPlacement {

inline constexpr QPoint kOffset{50, 110};

struct Inputs {
    bool applicationInFront = false;
    bool popupOpen = false;
    bool windowActive = false;
    QWindow::Visibility visibility = QWindow::Hidden;
    bool manuallyMinimized = false;
    QPoint windowPosition;
    QPoint applicationPosition;
    QPoint lastApplicationPosition;
    bool dragged = false;
    // Asked of the frame only when the window is away from its place.
    bool frameWasDragged = false;
};

enum class Show { Keep, Normal, Minimized };

struct Decision {
    bool stayOnTop = false;
    Show show = Show::Keep;
    bool manuallyMinimized = false;
    bool dragged = false;
    std::optional<QPoint> moveTo;
    QPoint lastApplicationPosition;
    bool operator==(const Decision&) const = default;
};

Decision Decide(const Inputs& in);

} // namespace AppIntegrationsPlacement
