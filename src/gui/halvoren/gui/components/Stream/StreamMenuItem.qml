import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// One row of the stream menu: the icon of what it does, then its label. The icon follows the row's
// state: the checked icon while checked, the disabled one while disabled.
Control {
    id: root

    property string text
    property url iconSource
    property url iconSourceChecked: iconSource
    property url iconSourceDisabled: iconSource
    property int iconWidth: 16
    property int iconHeight: 16
    property color hoverColor: Colors.menu_item_hovered
    property color textColor: Colors.text_1
    property color iconColor: Colors.text_1
    property bool disabled: false
    property bool checkable: true
    property bool checked: false
    property bool pressed: false

    signal clicked(bool checked)

    Layout.fillWidth: true
    implicitWidth: Math.max(180, leftPadding + content.implicitWidth + rightPadding)
    implicitHeight: 28
    leftPadding: 8
    rightPadding: 8
    hoverEnabled: true
    opacity: disabled ? 0.6 : 1

    background: Rectangle {
        radius: 3
        color: root.hovered ? root.hoverColor : "transparent"
        Behavior on color {
            ColorAnimation { duration: 150 }
        }
    }

    contentItem: Row {
        id: content
        spacing: 9

        HVIcon {
            objectName: "rowIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: root.iconWidth
            height: root.iconHeight
            size: root.iconWidth
            source: root.disabled ? root.iconSourceDisabled : root.checked ? root.iconSourceChecked : root.iconSource
            colorize: true
            color: root.iconColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: root.textColor
            font: Fonts.text_medium_2
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: root.pressed = true
        onReleased: root.pressed = false
        onClicked: {
            if (!root.disabled && root.checkable)
                root.checked = !root.checked
            root.clicked(root.checked)
        }
    }
}
