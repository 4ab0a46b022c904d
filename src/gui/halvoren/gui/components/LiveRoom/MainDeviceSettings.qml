import QtQuick
import QtQuick.Layouts
import gui

// The camera and microphone to enter the room with, each with its on/off switch. The choices are the
// handler's lists; a choice or a switch is written straight to the handler, which keeps it until the
// user enters the room.
RowLayout {
    id: root

    property MainDeviceSettingsController handler

    spacing: 40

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

    DeviceChoice {
        objectName: "cameraChoice"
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
        title: "Microphone"
        devices: root.handler ? root.handler.mics : []
        selectedId: root.handler ? root.handler.selectedMicId : -1
        switchedOn: root.handler ? root.handler.isMicEnabled : false
        switchText: switchedOn ? "Microphone on" : "Microphone off"
        onChosen: id => root.handler.selectedMicId = id
        onSwitched: on => root.handler.isMicEnabled = on
    }
}
