import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import gui

// The text tool's options: font family and size popups to the right of the panel, bold and italic.
ColumnLayout {
    id: textOptions

    spacing: 0
    visible: false
    Layout.leftMargin: 10

    HVDropdownItem {
        id: familyRow
        objectName: "fontFamilyRow"
        Layout.fillWidth: true
        style: HVDropdownItem.Style.Icon
        buttonIcon: IconSources.images.fontFamily
        buttonText: qsTr("Font family")
        onClicked: familyPopup.open()

        HVDropdownPopup {
            id: familyPopup
            objectName: "fontFamilyPopup"
            // Open while the pointer rests on its row, as on the list itself.
            owner: familyRow
            readonly property real roomBelow: drawSidePanel.height - textOptions.y
            readonly property bool limitedByPanel: roomBelow < 4 * textOptions.childrenRect.height
            x: drawSidePanel.x + textOptions.width
            y: -textOptions.y
            width: textOptions.childrenRect.width
            height: Math.min(roomBelow, 4 * textOptions.childrenRect.height)

            popupContent: HVDropdownBase {
                size: HVDropdownBase.Size.Medium
                theme: HVDropdownBase.Theme.Light
                clip: true
                dropdownItem: ListView {
                    id: familyList
                    objectName: "fontFamilyList"
                    boundsBehavior: Flickable.StopAtBounds
                    implicitHeight: familyPopup.height
                    implicitWidth: familyPopup.width
                    model: controller.fonts

                    ScrollBar.vertical: HVScrollBar {
                        id: familyScrollBar
                        frame: familyList
                        isScrollBarNeeded: familyPopup.limitedByPanel
                        visible: isScrollBarNeeded
                    }

                    WheelHandler {
                        onWheel: (wheel) => familyScrollBar.scrollElements(wheel)
                    }

                    delegate: HVDropdownItem {
                        required property string modelData
                        objectName: "fontRow_" + modelData
                        width: familyList.width
                        style: HVDropdownItem.Style.None
                        buttonText: modelData
                        familyFont: Qt.font({ family: modelData, pixelSize: 14 })
                        checked: controller.fontName === modelData
                        onClicked: {
                            controller.setFontFamily(modelData)
                            controller.clickShape(ShapesDropdown.DrawingsShapeType.Text)
                        }
                    }
                }
            }
        }
    }

    HVDropdownItem {
        id: sizeRow
        objectName: "fontSizeRow"
        Layout.fillWidth: true
        style: HVDropdownItem.Style.Icon
        buttonIcon: IconSources.images.fontSize
        buttonText: qsTr("Font size")
        onClicked: sizePopup.open()

        HVDropdownPopup {
            id: sizePopup
            objectName: "fontSizePopup"
            owner: sizeRow
            x: drawSidePanel.x + textOptions.width
            y: -width / 2

            popupContent: HVDropdownBase {
                size: HVDropdownBase.Size.Medium
                theme: HVDropdownBase.Theme.Light
                clip: true
                dropdownItem: Column {
                    Repeater {
                        model: [10, 12, 14, 18, 24, 32, 48, 60, 80, 120]

                        HVDropdownItem {
                            required property int modelData
                            objectName: "fontSize_" + modelData
                            width: 80
                            style: HVDropdownItem.Style.None
                            buttonText: modelData + "px"
                            checked: controller.fontSizeSelected === modelData
                            onClicked: controller.setFontSize(modelData)
                        }
                    }
                }
            }
        }
    }

    HVDropdownItem {
        id: boldRow
        objectName: "boldRow"
        Layout.fillWidth: true
        style: HVDropdownItem.Style.Icon
        buttonIcon: IconSources.images.bold
        buttonText: qsTr("Bold")
        checked: controller.isFontBold
        onClicked: controller.useBoldFont(!checked)
    }

    HVDropdownItem {
        id: italicRow
        objectName: "italicRow"
        Layout.fillWidth: true
        style: HVDropdownItem.Style.Icon
        buttonIcon: IconSources.images.italicized
        buttonText: qsTr("Italicized")
        checked: controller.isFontItalicized
        onClicked: controller.useItalicizedFont(!checked)
    }
}
