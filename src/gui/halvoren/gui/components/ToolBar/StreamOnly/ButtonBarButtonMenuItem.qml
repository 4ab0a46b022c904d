import QtQuick
import QtQuick.Controls
import gui

// One row of a ButtonBarButtonMenu: an icon and a label, with the button's click rule.
Control {
    id: item

    property string text: ""
    property url iconSource: ""
    property url iconSourceChecked: iconSource
    property url iconSourceDisabled: iconSource
    property int iconWidth: 22
    property int iconHeight: 18
    property color checkedColor: Colors.action_stop
    property color hoverColor: Colors.menu_item_hovered
    property color textColor: "white"
    property bool disabled: false
    property bool checkable: false
    property bool checked: false
    property bool pressed: false

    signal clicked(bool checked)

    hoverEnabled: true
    height: 40
    width: parent ? parent.width : implicitWidth
    implicitWidth: row.implicitWidth
    opacity: disabled ? 0.6 : 1.0

    background: Rectangle {
        radius: 4
        color: item.hovered ? item.hoverColor : "transparent"
        Behavior on color {
            ColorAnimation { duration: 150 }
        }
    }

    contentItem: Row {
        id: row
        spacing: 16
        leftPadding: 16
        rightPadding: 16
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: item.iconWidth
            height: item.iconHeight
            fillMode: Image.PreserveAspectFit
            source: item.disabled ? item.iconSourceDisabled : item.checked ? item.iconSourceChecked : item.iconSource
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font.pixelSize: 12
            color: item.textColor
            horizontalAlignment: Text.AlignLeft
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: item.pressed = true
        onReleased: item.pressed = false
        onClicked: {
            if (item.disabled)
                return
            if (item.checkable)
                item.checked = !item.checked
            item.clicked(item.checked)
        }
    }
}
