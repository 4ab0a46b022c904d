import QtQuick
import gui

// The dashboard screen.
DashboardViewController {
    id: controller
    objectName: "dashboardView"
    anchors.fill: parent

    LeastScreen {
        name: "Dashboard"
        detail: controller.displayName
    }
}
