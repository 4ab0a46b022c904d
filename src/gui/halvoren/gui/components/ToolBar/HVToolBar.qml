import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The live room's tool bar along the bottom of the screen. This form carries the drawing tool: its
// button opens and closes the draw panel while the room allows drawing; while the room's admin has
// switched drawing off, hovering it says so. The room reaches the bar through its own controller,
// which the live room screen binds by the name "toolBarController".
Control {
    id: toolBar

    // The bar's own controller; tests put one of their own in its place.
    property var controller: toolBarController
    readonly property var roomAccess: controller ? controller.roomAccess : null
    readonly property bool isViewOnlyMode: !!controller && controller.roomMode === Types.RoomMode.ViewOnly
    readonly property bool isRoomDrawingsEnabled: !!roomAccess && roomAccess.isRoomDrawingsEnabled === true

    signal openDrawSidePanel(bool open)

    // Releases the draw button; the host calls it when the draw panel has closed.
    function untoggleDrawToolButton() {
        drawButton.buttonDown = false
    }

    function closeTooltips() {
        drawDisabledTooltip.close()
    }

    function closePopups() {
        closeTooltips()
    }

    width: parent ? parent.width : 0
    height: 100
    background: Item {}

    ToolBarController {
        id: toolBarController
        objectName: "toolBarController"

        // Called by name when something else takes the drawing tool away: the button goes up and the
        // draw panel closes.
        function untoggleDrawToolButton() {
            toolBar.untoggleDrawToolButton()
            toolBar.openDrawSidePanel(false)
        }
    }

    contentItem: RowLayout {
        spacing: 30

        Item { Layout.fillWidth: true }

        HVToolBarButton {
            id: drawButton
            objectName: "drawButton"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 10
            topPadding: 0
            bottomPadding: 0
            iconSource: IconSources.outline.brush
            buttonText: "Draw"
            disabled: toolBar.isViewOnlyMode || !toolBar.isRoomDrawingsEnabled
            onClicked: {
                if (!disabled)
                    toolBar.openDrawSidePanel(buttonDown)
            }

            HoverHandler {
                id: drawHover
                onHoveredChanged: {
                    if (!toolBar.isRoomDrawingsEnabled) {
                        toolBar.closePopups()
                        drawDisabledTooltip.open()
                    }
                }
            }

            HVTooltip {
                id: drawDisabledTooltip
                objectName: "drawDisabledTooltip"
                text: "Your room admin has disabled drawings"
                parentHovered: drawHover.hovered
                y: -implicitHeight - 7
            }
        }

        Item { Layout.fillWidth: true }
    }
}
