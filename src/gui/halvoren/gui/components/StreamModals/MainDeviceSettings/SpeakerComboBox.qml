import QtQuick
import QtQuick.Layouts
import gui

// The speaker picker: the output, its switch from the icon, and below the list the test sound (and,
// on macOS only, the downmix of multichannel sound).
DeviceSettingsComboBox {
    id: picker
    objectName: "speakerComboBox"

    readonly property bool isMac: Qt.platform.os === "osx"

    model: settingsView.handler ? settingsView.handler.speakers : []
    currentIndex: settingsView.handler ? indexOfValue(settingsView.handler.selectedSpeakerId) : 1
    iconSource: settingsView.handler && settingsView.handler.isSpeakerEnabled ? settingsView.iconNamespace.speaker_03 : settingsView.iconNamespace.speaker_04
    isEnabled: settingsView.handler !== null && settingsView.handler.selectedSpeakerId !== settingsView.noneIndex
    Component.onCompleted: if (settingsView.handler) settingsView.handler.emitSelectedSpeakerId()
    onActivated: index => settingsView.handler.selectedSpeakerId = valueAt(index)
    onIconClicked: if (settingsView.handler) settingsView.handler.isSpeakerEnabled = !settingsView.handler.isSpeakerEnabled

    extraSelectedItemContent: DeviceSettingsPill { small: settingsView.isSmallLayout;
        visible: picker.isMac
        clickable: false
        title: "DOWNMIX MULTICHANNEL"
        mainColor: picker.enabled && settingsView.handler && settingsView.handler.downmixMultichannelEnabled ? Colors.text_1 : Colors.text_disabled
    }
    extraPopupContent: ColumnLayout {
        spacing: 7
        implicitHeight: 85
        RowLayout {
            OptionHeading { small: settingsView.isSmallLayout;
                visible: picker.isMac
                text: "DOWNMIX MULTICHANNEL"
            }
            Item {
                visible: picker.isMac
                Layout.leftMargin: settingsView.isSmallLayout ? 20 : 50
            }
            OptionHeading { small: settingsView.isSmallLayout; text: "SPEAKER TEST" }
        }
        RowLayout {
            spacing: settingsView.isSmallLayout ? 15 : 20
            DeviceSettingsPill { small: settingsView.isSmallLayout;
                visible: picker.isMac
                title: "ON"
                selected: settingsView.handler !== null && settingsView.handler.downmixMultichannelEnabled
                onClicked: {
                    if (settingsView.handler)
                        settingsView.handler.downmixMultichannelEnabled = true
                    picker.popup.close()
                }
            }
            DeviceSettingsPill { small: settingsView.isSmallLayout;
                visible: picker.isMac
                title: "OFF"
                selected: settingsView.handler !== null && !settingsView.handler.downmixMultichannelEnabled
                onClicked: {
                    if (settingsView.handler)
                        settingsView.handler.downmixMultichannelEnabled = false
                    picker.popup.close()
                }
            }
            Item {
                visible: picker.isMac
                Layout.leftMargin: settingsView.isSmallLayout ? 55 : 69
            }
            DeviceSettingsPill { small: settingsView.isSmallLayout;
                id: playSound
                objectName: "playSoundPill"
                title: "PLAY SOUND"
                clickable: !testTimer.running
                selected: settingsView.isSmallLayout && !clickable
                onClicked: {
                    if (!settingsView.handler || testTimer.running)
                        return
                    testTimer.interval = Math.max(5000, settingsView.handler.playAudioTest())
                    testTimer.start()
                }
                Timer {
                    id: testTimer
                    objectName: "speakerTestTimer"
                }
            }
        }
    }
}
