import QtQuick
import gui

// The anchor: the same grid of the same card images, as plain rectangles in a plain repeater.
Rectangle {
    id: root
    color: "black"
    property var rooms: []
    readonly property var images: [IconSources.images.dashboardRoomGold, IconSources.images.dashboardRoomGreen,
                                   IconSources.images.dashboardRoomPurple]

    Flickable {
        anchors.fill: parent
        clip: true
        contentHeight: grid.height + 30
        Grid {
            id: grid
            objectName: "plainGrid"
            x: 49
            columns: 4
            rowSpacing: 32
            columnSpacing: 32
            Repeater {
                model: root.rooms
                Rectangle {
                    width: (root.width - 98 - 3 * 32) / 4
                    height: width / 1.777
                    radius: 10
                    color: Colors.transparent
                    border.width: 1
                    border.color: Colors.background_light_20
                    Image {
                        anchors.fill: parent
                        anchors.margins: 2
                        source: root.images[index % 3]
                        fillMode: Image.PreserveAspectCrop
                    }
                }
            }
        }
    }
}
