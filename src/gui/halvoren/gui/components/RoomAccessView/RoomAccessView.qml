import QtQuick
import gui

// The room access screen: the loading view while the room is asked for, and above it the container
// of the screen a refusal calls for.
RoomAccessViewController {
    id: controller
    objectName: "roomAccessView"
    anchors.fill: parent

    enum ViewState {
        Initial,
        Error,
        MFAInput,
        MFASetup,
        GuestLogin,
        Login,
        Access
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.background_theme_dark
    }

    HVLoadingView {
        objectName: "accessLoadingView"
        visible: controller.accessState.isLoading
    }

    Item {
        id: containerItem
        objectName: "containerItem"
        anchors.fill: parent
    }
}
