import QtQuick
import QtQuick.Layouts
import gui

// The camera picker: the device, its switch from the icon, the quality at the right of the field, and
// quality and background blur below the list.
DeviceSettingsComboBox {
    id: picker
    objectName: "cameraComboBox"

    readonly property int qualityLowValue: 480
    readonly property int qualityMediumValue: 720
    readonly property int qualityHighValue: 1080
    readonly property int blurOffValue: 0
    readonly property int blurLowValue: 20
    readonly property int blurHighValue: 40
    readonly property int quality: settingsView.handler ? settingsView.handler.cameraQuality : qualityMediumValue

    function qualityLabel(value) {
        return value === qualityLowValue ? "LOW 480p" : value === qualityHighValue ? "HIGH 1080p" : "MEDIUM 720p"
    }

    visible: settingsView.isSmallLayout || !settingsView.isViewOnlyMode
    enabled: settingsView.isSmallLayout ? settingsView.isConferenceMode : !settingsView.isStreamOnlyMode
    model: settingsView.handler ? settingsView.handler.cameras : []
    currentIndex: settingsView.handler ? indexOfValue(settingsView.handler.selectedCameraId) : 1
    iconSource: settingsView.handler && settingsView.handler.isCameraEnabled ? settingsView.iconNamespace.camera : settingsView.iconNamespace.camera_crossed
    isEnabled: settingsView.handler !== null && settingsView.handler.selectedCameraId !== settingsView.noneIndex
    Component.onCompleted: if (settingsView.handler) settingsView.handler.emitSelectedCameraId()
    onActivated: index => settingsView.handler.selectedCameraId = valueAt(index)
    onIconClicked: {
        if (settingsView.previewCamButton)
            settingsView.previewCamButton.buttonDown = !settingsView.previewCamButton.buttonDown
        if (settingsView.handler)
            settingsView.handler.isCameraEnabled = !settingsView.handler.isCameraEnabled
    }

    extraSelectedItemContent: DeviceSettingsPill { small: settingsView.isSmallLayout;
        objectName: "cameraQualityLabel"
        clickable: false
        mainColor: picker.enabled ? Colors.text_1 : Colors.text_disabled
        title: picker.qualityLabel(picker.quality)
    }
    extraPopupContent: ColumnLayout {
        spacing: 7
        OptionHeading { small: settingsView.isSmallLayout; text: "CAMERA QUALITY" }
        RowLayout {
            spacing: settingsView.isSmallLayout ? 10 : 15
            Repeater {
                model: [picker.qualityLowValue, picker.qualityMediumValue, picker.qualityHighValue]
                DeviceSettingsPill { small: settingsView.isSmallLayout;
                    required property int modelData
                    objectName: "quality" + modelData
                    title: picker.qualityLabel(modelData)
                    selected: picker.quality === modelData
                    onClicked: if (settingsView.handler) settingsView.handler.cameraQuality = modelData
                }
            }
        }
        OptionHeading { small: settingsView.isSmallLayout;
            Layout.topMargin: 12
            text: "BACKGROUND BLUR"
        }
        RowLayout {
            spacing: settingsView.isSmallLayout ? 10 : 15
            Repeater {
                model: [{ "title": "LOW", "value": picker.blurLowValue }, { "title": "HIGH", "value": picker.blurHighValue },
                        { "title": "OFF", "value": picker.blurOffValue }]
                DeviceSettingsPill { small: settingsView.isSmallLayout;
                    required property var modelData
                    objectName: "blur" + modelData.value
                    title: modelData.title
                    selected: settingsView.handler !== null && settingsView.handler.backgroundBlur === modelData.value
                    onClicked: if (settingsView.handler) settingsView.handler.backgroundBlur = modelData.value
                }
            }
        }
    }
}
