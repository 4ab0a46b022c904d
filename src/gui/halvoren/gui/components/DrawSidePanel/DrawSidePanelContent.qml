import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import gui

// Header, the tool rows with their sub-panels, the two colour rows and clear all. At most one of the
// Draw, Shapes, Text and Eraser rows is open at a time.
HVSidePanel {
    id: drawSidePanel
    way: HVSidePanel.Way.FromRight
    width: parent.width
    clip: true

    function closeElements() {
        drawRow.checked = false
        shapesRow.checked = false
        textRow.checked = false
        eraserRow.checked = false
        pencilSlider.visible = false
        shapesDropdown.visible = false
        textDropdown.visible = false
        eraserSlider.visible = false
    }

    Text {
        id: title
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: 10
        anchors.leftMargin: 10
        text: qsTr("Draw tool")
        font: Fonts.text_medium_1
        color: Colors.text_1
    }

    HVButtons.IconButton {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 5
        anchors.rightMargin: 10
        iconSource: IconSources.filled.close_window
        iconWidth: 16
        iconHeight: 16
        onClicked: controller.opened = false
    }

    HVDropdownItem {
        id: divider
        type: HVDropdownItem.Type.Divider
        anchors.top: title.bottom
        anchors.topMargin: 5
        width: parent.width
    }

    Flickable {
        id: flickable
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: parent.width
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        contentHeight: toolList.implicitHeight

        ScrollBar.vertical: HVScrollBar {
            id: scrollBar
            frame: flickable
            isScrollBarNeeded: flickable.height < toolList.implicitHeight
            visible: isScrollBarNeeded
        }

        WheelHandler {
            onWheel: (wheel) => scrollBar.scrollElements(wheel)
        }

        ColumnLayout {
            id: toolList
            width: drawSidePanel.width
            spacing: 0

            HVDropdownItem {
                id: drawRow
                objectName: "drawRow"
                Layout.fillWidth: true
                style: HVDropdownItem.Style.Icon
                buttonIcon: IconSources.outline.brush
                buttonText: qsTr("Draw")
                onClicked: {
                    if (!checked)
                        drawSidePanel.closeElements()
                    pencilSlider.visible = !pencilSlider.visible
                    checked = !checked
                    controller.clickShape(ShapesDropdown.DrawingsShapeType.DrawingsLinePath)
                }
            }

            SizeSlider {
                id: pencilSlider
                objectName: "pencilSlider"
                type: SizeSlider.Type.Stroke
                visible: false
            }

            HVDropdownItem {
                id: shapesRow
                objectName: "shapesRow"
                Layout.fillWidth: true
                style: HVDropdownItem.Style.Icon
                buttonIcon: IconSources.images.circle
                buttonText: qsTr("Shapes")
                onClicked: {
                    if (!checked) {
                        drawSidePanel.closeElements()
                        controller.clickShape(controller.complexShapeSelected)
                    }
                    shapesDropdown.visible = !shapesDropdown.visible
                    checked = !checked
                }
            }

            ShapesDropdown {
                id: shapesDropdown
                objectName: "shapesDropdown"
                visible: false
            }

            HVDropdownItem {
                id: textRow
                objectName: "textRow"
                Layout.fillWidth: true
                style: HVDropdownItem.Style.Icon
                buttonIcon: IconSources.images.text
                buttonText: qsTr("Text")
                onClicked: {
                    if (!checked)
                        drawSidePanel.closeElements()
                    textDropdown.visible = !textDropdown.visible
                    checked = !checked
                    controller.clickShape(ShapesDropdown.DrawingsShapeType.Text)
                }
            }

            TextDropdown {
                id: textDropdown
                objectName: "textDropdown"
                visible: false
            }

            HVDropdownItem {
                id: strokeRow
                objectName: "strokeColorRow"
                Layout.fillWidth: true
                style: HVDropdownItem.Style.Icon
                buttonIcon: IconSources.filled.circle
                buttonColor: controller.primaryColor
                textColor: Colors.text_1
                buttonText: qsTr("Stroke color")
                onClicked: strokePicker.open()

                ColorPicker {
                    id: strokePicker
                    objectName: "strokePicker"
                    x: strokeRow.width
                    // Open while the pointer rests on its row, as on the picker itself.
                    owner: strokeRow
                }
            }

            HVDropdownItem {
                id: fillRow
                objectName: "fillColorRow"
                Layout.fillWidth: true
                style: HVDropdownItem.Style.Icon
                buttonIcon: IconSources.filled.circle
                buttonColor: controller.secondaryColor
                textColor: Colors.text_1
                buttonText: qsTr("Fill color")
                onClicked: fillPicker.open()

                ColorPicker {
                    id: fillPicker
                    objectName: "fillPicker"
                    x: fillRow.width
                    owner: fillRow
                    isPrimaryColor: false
                    controllerColor: controller.secondaryColor
                }
            }

            HVDropdownItem {
                id: eraserRow
                objectName: "eraserRow"
                Layout.fillWidth: true
                style: HVDropdownItem.Style.Icon
                buttonIcon: IconSources.images.eraser
                buttonText: qsTr("Eraser")
                onClicked: {
                    if (!checked)
                        drawSidePanel.closeElements()
                    eraserSlider.visible = !eraserSlider.visible
                    checked = !checked
                    controller.clickShape(ShapesDropdown.DrawingsShapeType.DrawingsErasedLinePath)
                }
            }

            SizeSlider {
                id: eraserSlider
                objectName: "eraserSlider"
                type: SizeSlider.Type.Erase
                visible: false
            }

            HVDropdownItem {
                id: clearAllRow
                objectName: "clearAllRow"
                Layout.fillWidth: true
                style: HVDropdownItem.Style.Icon
                buttonIcon: IconSources.filled.trash
                buttonText: qsTr("Clear all")
                onClicked: clearAllModal.open()
            }
        }
    }

    HVModal {
        id: clearAllModal
        objectName: "clearAllModal"
        modalContainer: typeof liveRoom !== "undefined" ? liveRoom : null
        modalSize: HVModal.ModalSize.Narrow
        showCancelButton: true
        confirmButtonText: qsTr("DELETE")
        readonly property bool mayDeleteAll: !!controller.roomAccess && controller.roomAccess.userCanDeleteAllDrawings
        // What comes back: a clear of one's own drawings is in one's undo history; a clear of everyone's
        // empties it, while each of the others can still bring their own back with their undo.
        description: qsTr("Delete") + (mayDeleteAll ? " all " : " your ") + qsTr("drawings in this room?") + "\n"
                     + (mayDeleteAll ? qsTr("You can't undo this action; the others can bring back their own drawings with Undo.")
                                     : qsTr("You can bring them back with Undo."))
        onConfirm: {
            controller.clearAll()
            close()
        }
        onCancel: close()
    }
}
