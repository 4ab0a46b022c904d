import QtQuick
import gui

// The pointer over a remote application's displayed frame, for the application while the user holds
// control; otherwise presses and wheel turns fall through to the tile and moves go to the owner.
RemoteAppInputController {
    id: controller
    objectName: "remoteAppInputController"

    property var mousePositionChangePassthrough

    MouseArea {
        id: area
        objectName: "remoteAppInputArea"
        anchors.centerIn: parent
        width: controller.frameSize.width
        height: controller.frameSize.height
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        propagateComposedEvents: true

        onPositionChanged: mouse => {
            if (!controller.hasControl && typeof controller.mousePositionChangePassthrough === "function") {
                controller.mousePositionChangePassthrough(mouse)
                return
            }
            controller.mouseMoved(mouse.x / width, mouse.y / height, mouse.flags, mouse.buttons, mouse.modifiers)
        }
        onPressed: mouse => {
            if (!controller.hasControl) {
                mouse.accepted = false
                return
            }
            controller.mousePressed(mouse.button, mouse.x / width, mouse.y / height, mouse.flags, mouse.buttons,
                                    mouse.modifiers)
        }
        onReleased: mouse => controller.mouseReleased(mouse.button, mouse.x / width, mouse.y / height, mouse.flags,
                                                      mouse.buttons, mouse.modifiers, mouse.wasHeld)
        onWheel: wheel => {
            if (!controller.hasControl) {
                wheel.accepted = false
                return
            }
            controller.scroll(wheel.angleDelta, wheel.pixelDelta, wheel.inverted, wheel.x / width, wheel.y / height,
                              wheel.buttons, wheel.modifiers)
        }
    }
}
