import QtQuick
import QtQuick.Controls
import gui

// One screen or window to share: its name over a live thumbnail; a click chooses it.
ScreensharePreviewItemController {
    id: tile
    implicitWidth: 200
    implicitHeight: 160

    AbstractButton {
        id: button
        anchors.fill: parent
        hoverEnabled: true
        onClicked: tile.isSelected = true

        background: Rectangle {
            radius: 3
            border.width: 1
            color: button.hovered ? Colors.background_dark_20 : Colors.background_light_5
            border.color: tile.isSelected ? Colors.text_1
                                          : (button.hovered ? Colors.background_light_20 : Colors.background_light_10)
        }

        contentItem: Item {
            VideoFrame {
                objectName: "videoFrameController"
                implicitWidth: 192
                implicitHeight: 152
                width: implicitWidth
                height: implicitHeight
                anchors.centerIn: parent
                sourceZOrder: 2

                VideoFrameRenderer {
                    anchors.fill: parent
                }
            }
            Text {
                anchors.fill: parent
                anchors.margins: 8
                text: tile.name
                textFormat: Text.PlainText
                font: Fonts.text_regular_2
                color: Colors.text_1
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
