import QtQuick
import gui

// The room access screen.
RoomAccessViewController {
    id: controller
    objectName: "roomAccessView"
    anchors.fill: parent

    LeastScreen {
        name: "Room access"
        detail: controller.roomReference
    }
}
