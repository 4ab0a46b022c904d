import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// One line cut at `maxNameLength` (by a layout) that shows its whole text in a tooltip while hovered.
// Shows the text as it is: names of other people are never read as markup.
Text {
    id: root

    property color backgroundColor: Colors.background_theme_light
    property int maxNameLength: 150
    property int tooltipWidth: 0
    property bool tooltipEnabled: true
    // Null until the text is first hovered.
    readonly property alias tooltip: tooltipLoader.item
    // Whether the pointer is over the text. An owner whose own area lies over the text (and so takes
    // the hover events) binds this to that area.
    property bool pointerOver: area.containsMouse
    onPointerOverChanged: if (pointerOver) tooltipLoader.active = true

    text: "Undefined"
    textFormat: Text.PlainText
    font: Fonts.text_regular_1
    color: Colors.text_1
    elide: Text.ElideRight
    Layout.maximumWidth: maxNameLength

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
    }

    // Made on the first hover: a grid of names would otherwise build a popup for every one of them.
    Loader {
        id: tooltipLoader
        active: false
        sourceComponent: ToolTip {
            id: elideTooltip
            parent: root
            delay: 300
            // The layout has clamped the text exactly when its width is the maximum.
            visible: root.pointerOver && root.width === root.maxNameLength && root.tooltipEnabled
            implicitWidth: root.tooltipWidth > 0 ? root.tooltipWidth : contentItem.implicitWidth + 20
            contentItem: Text {
                text: root.text
                textFormat: Text.PlainText
                font: root.font
                color: Colors.text_1
                wrapMode: Text.WrapAnywhere
            }
            background: Rectangle {
                color: root.backgroundColor
                radius: 3
            }
        }
    }
}
