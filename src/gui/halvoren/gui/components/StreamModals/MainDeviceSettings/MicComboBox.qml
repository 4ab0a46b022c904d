import QtQuick
import QtQuick.Layouts
import gui

// The microphone picker: the device, its switch from the icon, the noise suppression at the right of
// the field, and below the list the push-to-talk key (lobby) and the noise suppression levels.
DeviceSettingsComboBox {
    id: picker
    objectName: "micComboBoxInput"

    property var micOptionsRef: null
    readonly property var levelNames: ["LOW", "MEDIUM", "HIGH", "MAXIMUM"]
    readonly property bool armed: micOptionsRef !== null && micOptionsRef.armed

    visible: settingsView.isSmallLayout || !settingsView.isViewOnlyMode
    enabled: settingsView.isSmallLayout ? settingsView.isConferenceMode : !settingsView.isStreamOnlyMode
    model: settingsView.handler ? settingsView.handler.mics : []
    currentIndex: settingsView.handler ? indexOfValue(settingsView.handler.selectedMicId) : 1
    iconSource: settingsView.micOn ? settingsView.iconNamespace.microphone : settingsView.iconNamespace.microphone_crossed
    isEnabled: settingsView.handler !== null && settingsView.handler.selectedMicId !== settingsView.noneIndex
    Component.onCompleted: if (settingsView.handler) settingsView.handler.emitSelectedMicId()
    onActivated: index => settingsView.handler.selectedMicId = valueAt(index)
    onIconClicked: {
        if (settingsView.previewMicButton)
            settingsView.previewMicButton.buttonDown = !settingsView.previewMicButton.buttonDown
        if (settingsView.handler)
            settingsView.handler.isMicEnabled = !settingsView.handler.isMicEnabled
    }
    // The key just taken as the push-to-talk key, until it is released: the box acts on Space on its
    // release, so the release is taken too.
    property int takenKey: 0

    // Armed, the next key is the push-to-talk key, before the box acts on it; Escape too closes nothing.
    Keys.onShortcutOverride: event => { event.accepted = armed }
    Keys.onPressed: event => {
        if (!armed || !settingsView.handler)
            return
        settingsView.handler.pushToTalkKey = String(event.key)
        micOptionsRef.armed = false
        micOptionsRef.keyText = settingsView.handler.getKeyName(event.key).toUpperCase()
        takenKey = event.key
        event.accepted = true
    }
    Keys.onReleased: event => {
        if (takenKey === 0 || event.key !== takenKey)
            return
        if (!event.isAutoRepeat)
            takenKey = 0
        event.accepted = true
    }

    extraSelectedItemContent: DeviceSettingsPill { small: settingsView.isSmallLayout;
        objectName: "noiseSuppressionLabel"
        clickable: false
        visible: settingsView.handler !== null && settingsView.handler.noiseSuppression >= 0
        mainColor: picker.enabled ? Colors.text_1 : Colors.text_disabled
        title: settingsView.handler && settingsView.handler.noiseSuppression >= 0 && settingsView.handler.noiseSuppression < 4
               ? picker.levelNames[settingsView.handler.noiseSuppression] : ""
    }
    extraPopupContent: ColumnLayout {
        id: options
        objectName: "micOptions"

        property bool armed: false
        property string keyText: settingsView.handler ? settingsView.handler.getKeyName(Number(settingsView.handler.pushToTalkKey)).toUpperCase() : ""

        spacing: 7
        Component.onCompleted: picker.micOptionsRef = options

        RowLayout {
            visible: !settingsView.isSmallLayout
            Layout.fillWidth: true
            Layout.topMargin: 15
            implicitHeight: picker.comboBoxHeight
            spacing: 0
            HVLabel {
                text: "Push-to-talk"
                color: picker.popoutTextColor
                font: picker.font
                Layout.alignment: Qt.AlignVCenter
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "pushToTalkKeyDisplay"
                implicitWidth: keyLabel.implicitWidth + 20
                implicitHeight: 24
                radius: 3
                color: Colors.background_light_100
                HVLabel {
                    id: keyLabel
                    objectName: "pushToTalkKeyText"
                    anchors.centerIn: parent
                    text: options.armed ? "HOLD DOWN ANY KEY" : options.keyText
                    font: Fonts.small_medium
                    color: Colors.text_2
                }
            }
            Item { Layout.fillWidth: true }
            DeviceSettingsPill { small: settingsView.isSmallLayout;
                objectName: "pushToTalkResetPill"
                Layout.rightMargin: 50
                title: "RESET"
                selected: options.armed
                onClicked: {
                    if (!options.armed) {
                        options.armed = true
                        return
                    }
                    options.armed = false
                    if (settingsView.handler)
                        settingsView.handler.pushToTalkKey = ""
                    options.keyText = "PUSH-TO-TALK DISABLED"
                    clearedTimer.restart()
                }
                Timer {
                    id: clearedTimer
                    interval: 3000
                    onTriggered: options.keyText = settingsView.handler ? settingsView.handler.getKeyName(Number(settingsView.handler.pushToTalkKey)).toUpperCase() : ""
                }
            }
        }
        ColumnLayout {
            spacing: 7
            implicitHeight: 85
            OptionHeading { small: settingsView.isSmallLayout; text: "NOISE SUPPRESSION" }
            RowLayout {
                spacing: settingsView.isSmallLayout ? 15 : 20
                Repeater {
                    model: picker.levelNames
                    DeviceSettingsPill { small: settingsView.isSmallLayout;
                        required property int index
                        required property string modelData
                        objectName: "noiseSuppression" + index
                        title: modelData
                        selected: settingsView.handler !== null && settingsView.handler.noiseSuppression === index
                        onClicked: if (settingsView.handler) settingsView.handler.noiseSuppression = index
                    }
                }
            }
        }
    }
}
