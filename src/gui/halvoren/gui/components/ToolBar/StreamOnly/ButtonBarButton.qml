import QtQuick
import QtQuick.Controls
import gui

// A labelled icon button of the stream-only bar: the checked colour while its source runs, a white
// outline while hovered, greyed when disabled.
Control {
    id: button

    property bool disabled: false
    property bool checkable: false
    property bool checked: false
    property bool pressed: false
    property int iconWidth: 22
    property int iconHeight: 18
    property int radius: 3
    property string text: ""
    property string toolTip: ""
    property string toolTipChecked: toolTip
    property string toolTipDisabled: toolTip
    property url iconSource: ""
    property url iconSourceChecked: iconSource
    property url iconSourceDisabled: iconSource
    property url chipSource: ""
    property real chipAspectRatio: 1.0
    property color checkedColor: Colors.action_stop
    property color hoverBorderColor: "white"
    property color textColor: "white"
    property bool longerTextWidth: false

    signal clicked(bool checked)
    signal pressedEvent()

    enabled: !disabled
    hoverEnabled: true
    opacity: disabled ? 0.6 : 1.0
    implicitWidth: longerTextWidth ? 62 : 55
    implicitHeight: 50

    background: Rectangle {
        objectName: "buttonBackground"
        radius: button.radius
        color: button.checked && !button.disabled ? button.checkedColor : "transparent"
        border.width: 1
        border.color: button.hovered && !button.checked && !button.disabled ? button.hoverBorderColor : "transparent"
        Behavior on color {
            ColorAnimation { duration: 150 }
        }
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 2

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: button.iconWidth
                height: button.iconHeight + 4
                Image {
                    y: 4
                    width: button.iconWidth
                    height: button.iconHeight
                    sourceSize.width: button.iconWidth
                    sourceSize.height: button.iconHeight
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    source: button.disabled ? button.iconSourceDisabled
                          : button.checked ? button.iconSourceChecked : button.iconSource
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 2
                // Keeps the label centred beside the chip.
                Item {
                    visible: button.chipSource != ""
                    width: 10 * button.chipAspectRatio
                    height: 1
                }
                Text {
                    objectName: "buttonLabel"
                    text: button.text
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: button.textColor
                }
                Image {
                    visible: button.chipSource != ""
                    anchors.verticalCenter: parent.verticalCenter
                    height: 10
                    width: 10 * button.chipAspectRatio
                    source: button.chipSource
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton
        onPressed: {
            button.pressed = true
            button.pressedEvent()
        }
        onReleased: button.pressed = false
        onCanceled: button.pressed = false
        onClicked: {
            if (button.disabled)
                return
            if (button.checkable)
                button.checked = !button.checked
            button.clicked(button.checked)
        }
    }

    ToolTip {
        id: toolTipPopup
        objectName: "buttonToolTip"
        visible: text !== "" && button.hovered && !button.disabled
        text: button.disabled ? button.toolTipDisabled : button.checked ? button.toolTipChecked : button.toolTip
        topPadding: 2
        bottomPadding: 5
        contentItem: Text {
            text: toolTipPopup.text
            color: "white"
            font.pixelSize: 12
        }
        background: Rectangle {
            radius: 3
            color: Colors.tooltip_background
        }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
        }
    }
}
