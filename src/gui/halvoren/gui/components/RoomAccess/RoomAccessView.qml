import QtQuick
import gui

// The room access screen: the room being asked for, and why it cannot be entered when it cannot.
RoomAccessViewController {
    id: controller
    objectName: "roomAccessView"
    anchors.fill: parent

    LeastScreen {
        name: "Room access"
        detail: controller.errorText.length > 0 ? controller.errorText : controller.roomReference
    }

    HVButtons.TextButton {
        objectName: "cancelButton"
        visible: controller.errorText.length > 0
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        anchors.horizontalCenter: parent.horizontalCenter
        buttonText: "BACK"
        verticalPadding: 5
        horizontalPadding: 10
        textColor: Colors.text_1
        background: Rectangle {
            color: Colors.background_light_10
            radius: 4
        }
        onClicked: controller.cancel()
    }
}
