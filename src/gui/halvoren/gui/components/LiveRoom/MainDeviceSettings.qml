import QtQuick
import QtQuick.Layouts
import gui

// The camera and microphone to enter the room with, each with its on/off switch, beside the camera's
// preview. The choices are the handler's lists; a choice or a switch is written straight to the handler,
// which keeps it until the user enters the room. Shown in the lobby (with its controller) it also offers
// the Stream Only Mode switch and the room's link; a viewer sees only the link.
RowLayout {
    id: root

    property MainDeviceSettingsController handler
    property var controller: null
    readonly property int roomMode: controller ? controller.roomMode : Types.RoomMode.Conference
    readonly property bool viewOnly: roomMode === Types.RoomMode.ViewOnly

    spacing: 40

    VideoFrame {
        objectName: "capturerController"
        Layout.preferredWidth: 500
        Layout.preferredHeight: 280
        visible: root.roomMode !== Types.RoomMode.StreamOnly && !root.viewOnly

        Rectangle {
            anchors.fill: parent
            color: Colors.background_theme_light
            radius: 8
            visible: !parent.frameAvailable
            HVLabel {
                anchors.centerIn: parent
                text: root.handler && root.handler.isCameraEnabled ? "" : "Camera off"
                color: Colors.text_6
                font: Fonts.small_medium
            }
        }
        VideoFrameRenderer {
            visible: parent.frameAvailable
            borderRadius: 8
        }
    }

    // The list position of the entry with the given ID; -1 when the list has none.
    function indexOfId(list, id) {
        if (!list)
            return -1
        for (let i = 0; i < list.length; ++i) {
            if (list[i].id === id)
                return i
        }
        return -1
    }

    component DeviceChoice: ColumnLayout {
        id: choice

        property alias title: box.title
        property var devices: []
        property int selectedId: -1
        property bool switchedOn: false
        property string switchText: ""

        signal chosen(int id)
        signal switched(bool on)

        spacing: 12
        Layout.preferredWidth: 300

        HVStreamComboBox {
            id: box
            objectName: "deviceBox"
            Layout.fillWidth: true
            model: choice.devices
            textRole: "name"
            valueRole: "id"
            currentIndex: root.indexOfId(choice.devices, choice.selectedId)
            onActivated: index => choice.chosen(choice.devices[index].id)
        }

        RowLayout {
            spacing: 8
            HVToggle {
                objectName: "deviceSwitch"
                checked: choice.switchedOn
                onClicked: choice.switched(checked)
            }
            HVLabel {
                text: choice.switchText
                color: Colors.text_6
                font: Fonts.small_medium
            }
        }
    }

    ColumnLayout {
        spacing: 16
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 300
        Layout.maximumWidth: 300

        DeviceChoice {
            objectName: "cameraChoice"
            visible: !root.viewOnly
            title: "Camera"
            devices: root.handler ? root.handler.cameras : []
            selectedId: root.handler ? root.handler.selectedCameraId : -1
            switchedOn: root.handler ? root.handler.isCameraEnabled : false
            switchText: switchedOn ? "Camera on" : "Camera off"
            onChosen: id => root.handler.selectedCameraId = id
            onSwitched: on => root.handler.isCameraEnabled = on
        }

        DeviceChoice {
            objectName: "micChoice"
            visible: !root.viewOnly
            title: "Microphone"
            devices: root.handler ? root.handler.mics : []
            selectedId: root.handler ? root.handler.selectedMicId : -1
            switchedOn: root.handler ? root.handler.isMicEnabled : false
            switchText: switchedOn ? "Microphone on" : "Microphone off"
            onChosen: id => root.handler.selectedMicId = id
            onSwitched: on => root.handler.isMicEnabled = on
        }

        RowLayout {
            objectName: "streamOnlySwitchRow"
            visible: root.controller !== null && !root.viewOnly
            spacing: 8
            HVToggle {
                objectName: "streamOnlySwitch"
                checked: root.roomMode === Types.RoomMode.StreamOnly
                onClicked: root.controller.roomMode = checked ? Types.RoomMode.StreamOnly : Types.RoomMode.Conference
            }
            HVLabel {
                text: "Stream Only Mode"
                color: Colors.text_6
                font: Fonts.small_medium
            }
        }

        RowLayout {
            objectName: "roomLinkRow"
            visible: root.controller !== null
            spacing: 8
            HVLabel {
                objectName: "roomLink"
                Layout.maximumWidth: 260
                text: root.controller ? root.controller.roomLink : ""
                color: Colors.text_6
                font: Fonts.small_medium
                elide: Text.ElideRight
            }
            HVButtons.TextButton {
                objectName: "copyRoomLink"
                buttonText: "COPY LINK"
                textColor: Colors.text_1
                onClicked: {
                    linkCopy.text = root.controller.roomLink
                    linkCopy.selectAll()
                    linkCopy.copy()
                }
            }
            // The clipboard is reached through a text edit's copy.
            TextEdit {
                id: linkCopy
                visible: false
            }
        }
    }
}
