import QtQuick
import QtQuick.Controls.Basic
import gui

// An icon button of the play bars, with an optional caption and a tooltip. A disabled one still
// emits clicked: it only looks and points differently and does not toggle, so its user checks.
Control {
    id: control

    property int iconPadding: 2
    property string text: ""
    property string toolTip: ""
    property string toolTipChecked: toolTip
    property string toolTipDisabled: toolTip
    property url iconSource: ""
    property url iconSourceChecked: iconSource
    property url iconSourceDisabled: iconSource
    property bool disabled: false
    property bool checkable: false
    property bool checked: false
    property bool pressed: false
    readonly property string shownToolTip: disabled ? toolTipDisabled : (checked ? toolTipChecked : toolTip)

    signal clicked(bool checked)

    implicitWidth: 55
    implicitHeight: 50
    hoverEnabled: true
    opacity: disabled ? 0.6 : 1
    background: Item {}

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 2
            Image {
                objectName: "playBarButtonIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                width: control.width - 2 * control.iconPadding
                height: control.height - 2 * control.iconPadding - (caption.visible ? caption.height + 2 : 0)
                source: control.disabled ? control.iconSourceDisabled
                    : (control.checked ? control.iconSourceChecked : control.iconSource)
                fillMode: Image.PreserveAspectFit
                smooth: true
                sourceSize: Qt.size(width, height)
            }
            Text {
                id: caption
                anchors.horizontalCenter: parent.horizontalCenter
                visible: control.text !== ""
                text: control.text
                color: "white"
                font.pixelSize: 12
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: control.disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
        onPressed: control.pressed = true
        onReleased: control.pressed = false
        onCanceled: control.pressed = false
        onClicked: {
            if (control.checkable && !control.disabled)
                control.checked = !control.checked
            control.clicked(control.checked)
        }
    }

    ToolTip {
        visible: control.hovered && control.shownToolTip !== ""
        text: control.shownToolTip
        topPadding: 2
        bottomPadding: 5
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
        contentItem: Text { text: control.shownToolTip; color: "white"; font.pixelSize: 12 }
        background: Rectangle { radius: 3; color: Colors.tooltip_background; border.width: 0 }
    }
}
