import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The sign-in screens' action button: an icon and a text, or the loading wheel alone. Its hover state
// is set by its own area's enter and leave.
Button {
    id: control

    property string iconSource: ""
    property bool isLoading: false
    property bool isHovered: false

    hoverEnabled: false

    background: Rectangle {
        radius: 2
        border.width: 1
        color: control.isHovered ? Colors.background_light_10 : "black"
        border.color: control.isHovered ? Colors.background_light_20 : Colors.background_light_10
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: Math.max(row.implicitHeight, 20)
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 16
            Item { Layout.fillWidth: true }
            HVIcon {
                objectName: "actionIcon"
                size: 20
                source: control.iconSource
                colorize: true
                color: control.palette.buttonText
                visible: control.iconSource !== "" && !control.isLoading
            }
            Text {
                objectName: "actionText"
                text: control.text
                textFormat: Text.PlainText
                color: control.palette.buttonText
                font.pixelSize: 16
                visible: control.text !== "" && !control.isLoading
            }
            Item { Layout.fillWidth: true }
        }
        // Made only while loading: its animation runs as long as it exists.
        Loader {
            anchors.centerIn: parent
            active: control.isLoading
            sourceComponent: HVLoadingWheel {
                objectName: "actionLoading"
                width: 20
                height: 20
            }
        }
    }

    MouseArea {
        id: hoverHandler
        objectName: "actionMouseArea"
        anchors.fill: parent
        enabled: control.enabled
        hoverEnabled: control.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: control.clicked()
        onEntered: control.isHovered = true
        onExited: control.isHovered = false
    }
}
