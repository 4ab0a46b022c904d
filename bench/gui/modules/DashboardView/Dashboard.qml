import QtQuick
import gui

// The dashboard's room grid as the dashboard view holds it, without the top bar; the root stands in
// for the view controller that the grid reaches by its id.
Item {
    id: dashboardViewController
    property var dashboardState: null
    function joinRoomWithHash(hash) {}
    function joinRoomWithLink(link) {}

    DashboardRooms {
        objectName: "dashboardRooms"
        anchors.fill: parent
        dashboardState: dashboardViewController.dashboardState
    }
}
