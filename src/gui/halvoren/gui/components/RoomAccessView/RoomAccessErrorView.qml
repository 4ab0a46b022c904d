import QtQuick
import QtQuick.Layouts
import gui
import "../LandingView"

// Why the room cannot be entered, and "OK" to give up.
RoomAccessErrorViewController {
    id: controller
    objectName: "roomAccessErrorView"
    anchors.fill: parent

    // Escape gives up, as "OK" does.
    function closeByEscape() { controller.cancel() }
    Component.onCompleted: EscapeKey.opened(controller, controller)
    Component.onDestruction: EscapeKey.closed(controller)

    LandingView {
        headerContent: HVLabel {
            objectName: "errorTitle"
            text: controller.title
            color: Colors.text_1
            font: Fonts.display_regular_3
            horizontalAlignment: Text.AlignLeft
        }
        bodyContent: ColumnLayout {
            spacing: 32

            HVLabel {
                objectName: "errorMessage"
                Layout.fillWidth: true
                // A long message wraps at the column's least width rather than widening the column
                // over the image panel.
                Layout.preferredWidth: 600
                wrapMode: Text.Wrap
                text: controller.message
                font: Fonts.heading_regular_6
                color: Colors.text_6
                horizontalAlignment: Text.AlignLeft
            }
            RowLayout {
                spacing: 32
                HVActionButton {
                    objectName: "okButton"
                    actionText: "OK"
                    font: Fonts.small_medium
                    onClicked: controller.cancel()
                }
            }
        }
    }
}
