import QtQuick
import QtQuick.Layouts
import gui

// The settings window's content: the codecs used for publishing and two switches.
SettingsViewController {
    id: controller
    objectName: "settingsController"
    // The window is 300 x 350 with its frame.
    width: 282
    height: 296

    component SettingsComboBox: HVStreamComboBox {
        id: combo
        property var values: []
        property int value: 0
        signal chosen(int value)
        Layout.fillWidth: true
        textRole: "name"
        valueRole: "value"
        isEnabled: true
        model: values
        currentIndex: {
            for (let i = 0; i < values.length; ++i) {
                if (values[i].value === value)
                    return i
            }
            return -1
        }
        onActivated: index => chosen(values[index].value)
    }

    component SettingsSwitch: RowLayout {
        property alias text: label.text
        property bool checked: false
        signal toggled()
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignLeft
        HVToggle {
            checked: parent.checked
            onClicked: parent.toggled()
        }
        HVLabel {
            id: label
            Layout.fillWidth: true
            font: Fonts.text_medium_2
            color: Colors.text_1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        SettingsComboBox {
            objectName: "userCameraVideoCodecBox"
            boxTitle: "User camera video codec"
            values: controller.userCameraVideoCodecs
            value: controller.userCameraVideoCodec
            onChosen: v => controller.userCameraVideoCodec = v
        }
        SettingsComboBox {
            objectName: "contentStreamVideoCodecBox"
            boxTitle: "Content stream video codec"
            values: controller.contentStreamVideoCodecs
            value: controller.contentStreamVideoCodec
            onChosen: v => controller.contentStreamVideoCodec = v
        }
        SettingsComboBox {
            objectName: "contentStreamAudioCodecBox"
            boxTitle: "Content stream audio codec"
            values: controller.contentStreamAudioCodecs
            value: controller.contentStreamAudioCodec
            onChosen: v => controller.contentStreamAudioCodec = v
        }
        SettingsSwitch {
            objectName: "debugInfoSwitch"
            text: "Enable debug info"
            checked: controller.enableDebugInfo
            onToggled: controller.enableDebugInfo = !controller.enableDebugInfo
        }
        SettingsSwitch {
            objectName: "recordingAgentTestingSwitch"
            text: "Enable recording agent testing"
            checked: controller.enableRecordingAgentTesting
            onToggled: controller.enableRecordingAgentTesting = !controller.enableRecordingAgentTesting
        }
        Item { Layout.fillHeight: true }
    }
}
