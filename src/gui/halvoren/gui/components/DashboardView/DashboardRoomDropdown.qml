import QtQuick
import QtQuick.Controls
import gui

// A tile's options menu: its rows follow the rights on the room whose menu was opened last.
HVDropdownPopup {
    id: roomOptionsDropdown
    persistPopup: true
    closeOnPressOutside: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutside

    property string roomHash: ""
    property string roomId: ""
    property string roomName: ""
    property bool isPublic: false
    property bool canInvite: false
    property bool canUpdate: false
    property bool canDelete: false
    property bool canAttachDevice: false
    readonly property alias removeRoomModal: removeRoomModal

    signal deleteRoomPopup(string roomName, string roomId)

    function show(roomInfo) {
        if (!roomInfo) {
            console.error("No room info")
            return
        }
        roomHash = roomInfo.hash || ""
        roomId = roomInfo.id || ""
        roomName = roomInfo.displayName || ""
        isPublic = !!roomInfo.isPublic
        canInvite = !!roomInfo.canInvite
        canUpdate = !!roomInfo.canUpdate
        canDelete = !!roomInfo.canDelete
        canAttachDevice = !!roomInfo.canAttachDevice
        open()
    }

    function controller() { return dashboardRoomsController }

    popupContent: Rectangle {
        radius: 6
        border.width: 1
        border.color: Colors.dropdown_stroke
        color: Colors.background_theme_light
        implicitWidth: rows.width + 2
        implicitHeight: rows.height + 12
        Column {
            id: rows
            x: 1
            y: 6
            width: 220
            Repeater {
                model: [
                    { text: "Copy room link", shown: true, act: function(c) { c.copyRoomLink(roomOptionsDropdown.roomHash) } },
                    { text: "Room access", shown: roomOptionsDropdown.canInvite, act: function(c) { c.showRoomAccessPopup(roomOptionsDropdown.roomHash, roomOptionsDropdown.roomId, roomOptionsDropdown.isPublic) } },
                    { text: "Room settings", shown: roomOptionsDropdown.canUpdate, act: function(c) { c.showRoomSettingsPopup(roomOptionsDropdown.roomId, roomOptionsDropdown.roomName, roomOptionsDropdown.isPublic) } },
                    { text: "Recordings", shown: true, act: function(c) { Qt.openUrlExternally(c.getRecordingsURL(roomOptionsDropdown.roomId)) } },
                    { text: "Remove room from dashboard", shown: !roomOptionsDropdown.canDelete, always: true, act: function(c) { removeRoomModal.show(roomOptionsDropdown.roomName, roomOptionsDropdown.roomId) } },
                    { text: "Apple TV sign-in", shown: roomOptionsDropdown.canAttachDevice, act: function(c) { c.showAppleTVPopup(roomOptionsDropdown.roomId) } },
                    { text: "Stream only", shown: true, act: function(c) { c.streamOnlyRoom(roomOptionsDropdown.roomHash) } },
                    { text: "Delete room", shown: roomOptionsDropdown.canDelete, always: true, act: function(c) { roomOptionsDropdown.deleteRoomPopup(roomOptionsDropdown.roomName, roomOptionsDropdown.roomId) } }
                ]
                HVDropdownItem {
                    objectName: "roomMenuRow:" + modelData.text
                    width: rows.width
                    type: HVDropdownItem.Type.MenuItem
                    style: HVDropdownItem.Style.None
                    buttonColor: Colors.text_1
                    buttonText: modelData.text
                    visible: modelData.shown
                    onClicked: {
                        const c = roomOptionsDropdown.controller()
                        // The confirmations open without a controller; the room actions need one.
                        if (c || modelData.always)
                            modelData.act(c)
                        roomOptionsDropdown.close()
                    }
                }
            }
        }
    }

    RemoveRoomFromDashboard {
        id: removeRoomModal
        objectName: "removeRoomModal"
        parent: dashboardScreen
        controller: dashboardRoomsController
    }
}
