import QtQuick
import QtQuick.Layouts
import gui

// The floating bar: drag handle, what is going on, "Stop sharing" and "Hide".
ScreenshareControlsViewController {
    id: window
    property bool wasDragged: false
    visible: false
    flags: Qt.Dialog | Qt.FramelessWindowHint
    width: root.width
    height: root.height

    Rectangle {
        id: root
        objectName: "root"
        width: 564
        height: 54
        color: Colors.screenshare_frame

        RowLayout {
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: 3
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8

            ThumbnailsWindowViewButton {
                objectName: "dragArea"
                iconSource: "qrc:/icons/fix/drag_indicator_white_54opacity_24dp.png"
                iconSourceSelected: "qrc:/icons/fix/drag_indicator_white_54opacity_24dp.png"
                toolTip: "Drag area"
                onPressed: {
                    window.startSystemMove()
                    window.wasDragged = true
                }
            }
            Image {
                Layout.leftMargin: 12
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                fillMode: Image.PreserveAspectFit
                source: "qrc:/icons/fix/info_white_54opacity_24dp.png"
            }
            HVLabel {
                Layout.fillWidth: true
                elide: Text.ElideRight
                color: "white"
                text: "Halvoren is sharing your screen."
                font.pixelSize: 16
            }
            ScreenshareControlsButton {
                objectName: "stopSharingButton"
                Layout.minimumWidth: implicitWidth
                backgroundColor: "white"
                textColor: "black"
                text: "Stop sharing"
                onClicked: window.stopSharing()
            }
            ScreenshareControlsButton {
                objectName: "hideButton"
                Layout.minimumWidth: implicitWidth
                borderColor: "white"
                textColor: "white"
                text: "Hide"
                onClicked: window.visibility = Window.Minimized
            }
        }
    }
}
