import QtQuick
import gui

// A label in a rounded outline, optionally clickable and selectable; its user toggles `selected`.
Rectangle {
    id: root

    property string title: "text"
    property color mainColor: Colors.text_1
    property color secondaryColor: Colors.text_6
    property bool borderEnabled: true
    property font textFont: Fonts.small_medium
    property bool clickable: true
    property bool selected: false
    property int textPadding: 10
    readonly property color currentColor: !clickable || selected ? mainColor
        : pillMouseArea.containsMouse ? mainColor : secondaryColor

    signal clicked()

    height: 24
    radius: 20
    color: "transparent"
    border.width: 1
    border.color: borderEnabled ? currentColor : Colors.transparent
    width: label.width
    implicitWidth: label.width
    implicitHeight: height

    HVLabel {
        id: label
        anchors.centerIn: parent
        text: root.title
        font: root.textFont
        currentFont: root.textFont
        customRenderType: Text.NativeRendering
        padding: root.textPadding
        color: root.currentColor
    }

    MouseArea {
        id: pillMouseArea
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.clickable
        onClicked: root.clicked()

        HVHoverHandler {
            cursorShape: root.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
}
