import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The dashboard body: greeting, room link, credits and room creation, the grid of room tiles, the
// room menu and the delete confirmation.
Rectangle {
    id: dashboardScreen
    color: "black"

    property var dashboardState
    property DashboardRoomsController dashboardRoomsController
    property Item activeOptionsItem: null
    readonly property alias roomOptionsDropdown: roomOptionsDropdown
    readonly property alias deleteRoomPopup: deleteRoomPopup
    readonly property alias grid: dashboardRooms
    readonly property alias flickable: flickableContainer

    function setName() {
        return "Welcome back, " + dashboardState?.userDisplayName
    }

    function getGridColumns(windowWidth) {
        if (windowWidth >= 1920)
            return 4
        if (windowWidth >= 1080)
            return 3
        if (windowWidth >= 480)
            return 2
        return 1
    }

    // The menu's corner at the button's centre, moved left or up just enough to stay 16 pixels inside
    // the visible part of the scrolled grid.
    function positionRoomOptionsDropdown(optionsItem) {
        if (!optionsItem)
            return
        const content = flickableContainer.contentItem
        const p = optionsItem.mapToItem(content, optionsItem.width / 2, optionsItem.height / 2)
        const xOffset = Math.max(0, p.x + roomOptionsDropdown.width - flickableContainer.width + 16)
        roomOptionsDropdown.x = p.x - xOffset
        const yOffset = Math.max(0, p.y + roomOptionsDropdown.height - flickableContainer.contentY - flickableContainer.height + 16)
        roomOptionsDropdown.y = p.y - yOffset
    }

    Flickable {
        id: flickableContainer
        objectName: "dashboardFlickable"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: dashboardBody.height + 30
        interactive: false

        ScrollBar.vertical: HVScrollBar {
            id: scrollBar
            frame: flickableContainer
            isScrollBarNeeded: dashboardScreen.height < dashboardBody.height
            stepSize: 0.045
        }

        // The wheel closes the room menu and scrolls one step.
        WheelHandler {
            onWheel: function(wheel) {
                roomOptionsDropdown.close()
                scrollBar.scrollElements(wheel)
            }
        }

        Column {
            id: dashboardBody
            objectName: "dashboardBody"
            x: 49
            width: flickableContainer.width - 98
            spacing: 24

            RowLayout {
                width: parent.width
                Column {
                    Layout.fillWidth: true
                    Text {
                        text: "Dashboard"
                        font: Fonts.heading_medium_6
                        color: Colors.dashboard_secondary_text
                    }
                    Text {
                        objectName: "greeting"
                        textFormat: Text.PlainText
                        text: dashboardScreen.setName()
                        font: Fonts.heading_medium_5
                        color: Colors.text_1
                    }
                }
                HVLinkInput {
                    Layout.alignment: Qt.AlignVCenter
                    onOpenLink: function(link) { dashboardViewController.joinRoomWithLink(link) }
                }
                Text {
                    objectName: "roomCredits"
                    Layout.alignment: Qt.AlignVCenter
                    visible: !!dashboardScreen.dashboardState && !dashboardScreen.dashboardState.isUserGuest
                             && dashboardScreen.dashboardState.unusedCreditsCount > 0
                    text: "Room credits: " + (dashboardScreen.dashboardState ? dashboardScreen.dashboardState.unusedCreditsCount : 0)
                    color: Colors.text_1
                    font.family: Fonts.small_medium.family
                    font.pointSize: 10
                }
                Rectangle {
                    objectName: "createRoomButton"
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignVCenter
                    color: Colors.dashboard_create_room
                    visible: !!dashboardScreen.dashboardState && !dashboardScreen.dashboardState.isUserGuest
                             && dashboardScreen.dashboardState.unusedCreditsCount > 0
                    Rectangle { anchors.centerIn: parent; width: 15; height: 2; color: "white" }
                    Rectangle { anchors.centerIn: parent; width: 2; height: 15; color: "white" }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: if (dashboardScreen.dashboardRoomsController) dashboardScreen.dashboardRoomsController.showCreateRoomPopup()
                    }
                }
            }

            Grid {
                id: dashboardRooms
                objectName: "dashboardRoomGrid"
                columns: dashboardScreen.getGridColumns(dashboardViewController.width)
                rowSpacing: 32
                columnSpacing: 32
                Repeater {
                    id: roomRepeater
                    // Each refetch brings a new list: the model keeps the tiles of the rooms found again.
                    model: DashboardRoomsModel {
                        objectName: "dashboardRoomsModel"
                        rooms: dashboardScreen.dashboardState?.dashboardRooms ?? []
                    }
                    DashboardRoom {
                        cardMask: sharedCardMask
                        roomInfo: model.roomInfo
                        implicitWidth: (dashboardViewController.width - 98 - (dashboardRooms.columns - 1) * 32) / dashboardRooms.columns
                        implicitHeight: implicitWidth / 1.777
                        onOptionsClicked: function(roomInfo, optionsItem) {
                            dashboardScreen.activeOptionsItem = optionsItem
                            roomOptionsDropdown.show(roomInfo)
                            dashboardScreen.positionRoomOptionsDropdown(optionsItem)
                        }
                    }
                }
            }
        }

        DashboardRoomDropdown {
            id: roomOptionsDropdown
            objectName: "roomOptionsDropdown"
            parent: flickableContainer.contentItem
            // Placed again when its rows change its size (set from its content, not by the placement).
            onImplicitWidthChanged: dashboardScreen.positionRoomOptionsDropdown(dashboardScreen.activeOptionsItem)
            onImplicitHeightChanged: dashboardScreen.positionRoomOptionsDropdown(dashboardScreen.activeOptionsItem)
            onOpened: dashboardScreen.positionRoomOptionsDropdown(dashboardScreen.activeOptionsItem)
            onClosed: dashboardScreen.activeOptionsItem = null
            onDeleteRoomPopup: function(roomName, roomId) { deleteRoomPopup.show(roomName, roomId) }
        }
    }


    // The rounded mask of every tile's card (the tile less its 2-pixel border), drawn once for the grid
    // rather than once a tile: under the body's black, where nothing of it shows, it only gives the
    // tiles' masks their texture.
    ShaderEffectSource {
        id: sharedCardMask
        z: -1
        width: (dashboardViewController.width - 98 - (dashboardRooms.columns - 1) * 32) / dashboardRooms.columns - 4
        height: (width + 4) / 1.777 - 4
        sourceItem: Rectangle {
            width: sharedCardMask.width
            height: sharedCardMask.height
            radius: 10
        }
    }

    HVModal {
        id: deleteRoomPopup
        objectName: "deleteRoomPopup"
        modalContainer: dashboardScreen
        persistPopup: true
        modalSize: HVModal.ModalSize.Small
        title: "Delete room"
        confirmButtonText: "DELETE"
        showCancelButton: true
        property string roomId: ""
        function show(roomName, id) {
            roomId = id
            description = "This room will be permantenly deleted: " + roomName
            open()
        }
        onConfirm: {
            if (dashboardScreen.dashboardRoomsController)
                dashboardScreen.dashboardRoomsController.deleteRoom(roomId)
            close()
        }
        onCancel: close()
    }
}
