import QtQuick
import QtQuick.Layouts
import gui

// The dashboard screen: the loading view until the data is fetched, then the top bar and the room grid.
DashboardViewController {
    id: dashboardViewController
    objectName: "dashboardViewController"
    anchors.fill: parent

    enum ViewState { Loading, Dashboard }
    property string version: ""

    HVLoadingView {
        objectName: "dashboardLoadingView"
        visible: dashboardViewController.viewState === DashboardView.ViewState.Loading
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: dashboardViewController.viewState === DashboardView.ViewState.Dashboard

        DashboardTopBar {
            id: dashboardTopBar
            Layout.fillWidth: true
            dashboardViewController: dashboardViewController
            dashboardState: dashboardViewController.dashboardState
        }

        DashboardRooms {
            id: dashboardRooms
            objectName: "dashboardRooms"
            visible: dashboardViewController.viewState === DashboardView.ViewState.Dashboard
            Layout.topMargin: 20
            Layout.bottomMargin: 20
            Layout.alignment: Qt.AlignLeft
            Layout.fillWidth: true
            Layout.fillHeight: true
            dashboardState: dashboardViewController.dashboardState
            dashboardRoomsController: DashboardRoomsController {
                objectName: "dashboardRoomsController"
            }
        }
    }

    Text {
        objectName: "versionLabel"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: 20
        z: 999
        color: Colors.text_1
        font.family: "Helvetica"
        font.pointSize: 10
        text: "Version " + dashboardViewController.version
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: dashboardViewController.openAbout()
        }
    }
}
