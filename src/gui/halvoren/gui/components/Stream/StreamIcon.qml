import QtQuick
import gui

// A round badge with an icon, optionally clickable.
Item {
    id: root

    property int size: 20
    property color backgroundColor: Colors.transparent
    property url iconSource: ""
    property int padding: 4
    property bool isButtonAreaEnabled: false
    property bool hovered: hoverHandler.hovered

    readonly property bool lightDisc: backgroundColor.a > 0.5 && backgroundColor.hslLightness > 0.75

    signal clicked()

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: root.size / 2
        color: root.backgroundColor
    }

    // The icon set's glyphs are dark: drawn as they are, they vanish on a dark disc. The glyph takes
    // the colour that stands out from its disc, light on a dark or coloured one, dark on a light one.
    HVIcon {
        objectName: "streamIconGlyph"
        anchors.centerIn: parent
        size: root.size - 2 * root.padding
        source: root.iconSource
        colorize: true
        color: root.lightDisc ? Colors.text_2 : Colors.text_1
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.isButtonAreaEnabled
        acceptedButtons: Qt.LeftButton
        onClicked: root.clicked()
    }

    HoverHandler {
        id: hoverHandler
    }
}
