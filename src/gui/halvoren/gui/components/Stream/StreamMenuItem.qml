import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// One row of the stream menu.
Control {
    id: root

    property string text
    property url iconSource
    property color hoverColor: Qt.rgba(1, 1, 1, 0.12)
    property color textColor: Colors.text_1
    property bool disabled: false
    property bool checkable: true
    property bool checked: false
    property bool pressed: false

    signal clicked(bool checked)

    Layout.fillWidth: true
    implicitWidth: 180
    implicitHeight: 28
    hoverEnabled: true

    background: Rectangle {
        radius: 4
        color: root.hovered ? root.hoverColor : "transparent"
    }

    contentItem: Text {
        leftPadding: 8
        verticalAlignment: Text.AlignVCenter
        text: root.text
        color: root.textColor
        font.pixelSize: 13
    }

    MouseArea {
        anchors.fill: parent
        enabled: !root.disabled
        onPressed: root.pressed = true
        onReleased: root.pressed = false
        onClicked: {
            if (root.checkable)
                root.checked = !root.checked
            root.clicked(root.checked)
        }
    }
}
