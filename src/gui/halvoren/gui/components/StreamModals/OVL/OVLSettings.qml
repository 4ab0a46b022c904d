import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The editor-input form: which source, its picture, colour, audio and bit rate. It owns the settings
// controller the modal finds by name; the form itself only marks the person's overrides, reads a typed
// frame rate and decides which colour and range controls show.
ColumnLayout {
    id: settingsView
    spacing: 10

    readonly property alias controller: ovlSettingsController
    readonly property bool sourceSelected: ovlSettingsController.sourceIdSelected !== ""
    readonly property bool isPremierePro: ovlSettingsController.specialization === 2

    // Inline: it cannot see this document's ids, so each use binds its enabled state.
    component OVLComboBox: HVStreamComboBox {
        // The controller's value; the box shows its entry. A box given a new list sets its own index
        // after the list's count has changed, over what a binding had just read, so the entry is looked
        // up again once the list is in.
        property var selectedValue: undefined
        function showSelected() {
            currentIndex = indexOfValue(selectedValue)
        }
        onSelectedValueChanged: showSelected()
        onModelChanged: Qt.callLater(showSelected)
        onCountChanged: Qt.callLater(showSelected)
        Component.onCompleted: showSelected()

        textRole: "name"
        valueRole: "value"
        // The form is narrower than the boxes' own sizes: they share the width they are given.
        Layout.minimumWidth: 0
    }

    OVLSettingsController {
        id: ovlSettingsController
        objectName: "ovlSettingsController"

        function userHasOverriddenSettings() {
            settingsOverriddenByUser = true
            showUpdateSettingsMessage = true
        }
    }

    OVLComboBox {
        enabled: settingsView.sourceSelected
        objectName: "inputSourceBox"
        boxTitle: "Input source"
        model: ovlSettingsController.sources
        selectedValue: ovlSettingsController.sourceIdSelected
        selectedTextColor: settingsView.sourceSelected ? Colors.text_1 : Colors.background_light_20
        onActivated: {
            ovlSettingsController.sourceIdSelected = model[currentIndex].value
            ovlSettingsController.userHasOverriddenSettings()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        OVLComboBox {
            enabled: settingsView.sourceSelected
            objectName: "resolutionBox"
            boxTitle: "Resolution"
            fillHalfWidth: true
            model: ovlSettingsController.resolutionList
            selectedValue: ovlSettingsController.resolutionSelected
            onActivated: {
                ovlSettingsController.resolutionSelected = model[currentIndex].value
                ovlSettingsController.userHasOverriddenSettings()
            }
        }
        OVLComboBox {
            enabled: settingsView.sourceSelected
            objectName: "frameRateBox"
            boxTitle: "Frame rate (fps)"
            fillHalfWidth: true
            displayText: ""
            model: ovlSettingsController.frameRateList
            onActivated: ovlSettingsController.frameRateSelected = model[currentIndex].value
            TextInput {
                objectName: "frameRateTextInput"
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                width: parent.width - 60
                horizontalAlignment: TextInput.AlignLeft
                font: Fonts.heading_regular_7
                color: Colors.text_1
                text: ovlSettingsController.frameRateSelectedString
                onEditingFinished: {
                    // The number at the start of the text; none means the highest rate.
                    const rate = parseFloat(text)
                    ovlSettingsController.frameRateSelected = isNaN(rate) ? 60 : rate
                    text = Qt.binding(() => ovlSettingsController.frameRateSelectedString)
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        OVLComboBox {
            enabled: settingsView.sourceSelected
            objectName: "pixelFormatBox"
            boxTitle: "Pixel format"
            fillHalfWidth: true
            model: ovlSettingsController.pixelFormatList
            selectedValue: ovlSettingsController.pixelFormatSelected
            onActivated: {
                ovlSettingsController.pixelFormatSelected = model[currentIndex].value
                ovlSettingsController.userHasOverriddenSettings()
            }
        }
        OVLComboBox {
            enabled: settingsView.sourceSelected
            objectName: "videoRangeBox"
            boxTitle: "Source video range"
            fillHalfWidth: true
            visible: ovlSettingsController.canSelectVideoRange
            model: ovlSettingsController.videoRangeList
            selectedValue: ovlSettingsController.videoRangeSelected
            onActivated: {
                ovlSettingsController.videoRangeSelected = model[currentIndex].value
                ovlSettingsController.userHasOverriddenSettings()
            }
        }
        HVStreamTextBox {
            objectName: "videoRangeText"
            visible: !ovlSettingsController.canSelectVideoRange
            implicitWidth: 220
            // The other half of the row, beside a half-width picker.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            titleText: "Source video range"
            valueText: {
                const list = ovlSettingsController.videoRangeList
                for (let i = 0; i < list.length; ++i) {
                    if (list[i].value === ovlSettingsController.videoRangeSelected)
                        return list[i].name
                }
                return ""
            }
        }
    }

    HVExternalURLText {
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        content: "Some formats are not supported on all platforms. "
        link: "<a href=\"" + ovlSettingsController.supportRoot
              + "/hc/en-us/articles/4416202157331-Color-fidelity-capabilities-matrix\" style=\"color:" + Colors.text_1
              + ";\">More info</a>."
    }

    OVLComboBox {
        enabled: settingsView.sourceSelected
        id: sourceColorBox
        objectName: "sourceColorBox"
        boxTitle: "Source color"
        model: ovlSettingsController.predefinedColorCodePointsList
        selectedValue: ovlSettingsController.predefinedColorCodePointsSelected
        onActivated: {
            ovlSettingsController.predefinedColorCodePointsSelected = model[currentIndex].value
            ovlSettingsController.userHasOverriddenSettings()
        }
    }

    RowLayout {
        objectName: "customColorRow"
        Layout.fillWidth: true
        spacing: 10
        visible: sourceColorBox.currentIndex >= 0 && sourceColorBox.model[sourceColorBox.currentIndex] !== undefined
                 && sourceColorBox.model[sourceColorBox.currentIndex].name === "Custom"
        OVLComboBox {
            enabled: settingsView.sourceSelected
            objectName: "primariesBox"
            boxTitle: "Primaries"
            fillHalfWidth: true
            model: ovlSettingsController.colorSpacePrimariesList
            selectedValue: ovlSettingsController.colorSpacePrimariesSelected
            onActivated: {
                ovlSettingsController.colorSpacePrimariesSelected = model[currentIndex].value
                ovlSettingsController.userHasOverriddenSettings()
            }
        }
        OVLComboBox {
            enabled: settingsView.sourceSelected
            objectName: "transferBox"
            boxTitle: "Transfer characteristic"
            fillHalfWidth: true
            model: ovlSettingsController.transferCharacteristicsList
            selectedValue: ovlSettingsController.transferCharacteristicSelected
            onActivated: {
                ovlSettingsController.transferCharacteristicSelected = model[currentIndex].value
                ovlSettingsController.userHasOverriddenSettings()
            }
        }
    }

    RowLayout {
        Layout.alignment: Qt.AlignLeft
        spacing: 10
        HVToggle {
            objectName: "approximateGammaToggle"
            checked: ovlSettingsController.allowApproximateGamma
            onClicked: ovlSettingsController.allowApproximateGamma = !ovlSettingsController.allowApproximateGamma
        }
        Text {
            text: "Allow approximate gamma"
            font: Fonts.text_medium_2
            color: Colors.text_1
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }
        HVToggle {
            objectName: "tessalineToggle"
            checked: ovlSettingsController.enableTessalineScaling
            onClicked: ovlSettingsController.enableTessalineScaling = !ovlSettingsController.enableTessalineScaling
        }
        Text {
            text: "Enable Tessaline GPU acceleration"
            font: Fonts.text_medium_2
            color: Colors.text_1
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }
    }

    OVLComboBox {
        enabled: settingsView.sourceSelected
        objectName: "audioLayoutBox"
        boxTitle: "Audio channel layout"
        model: ovlSettingsController.audioChannelLayoutList
        selectedValue: ovlSettingsController.audioChannelLayoutSelected
        onActivated: ovlSettingsController.audioChannelLayoutSelected = model[currentIndex].value
    }

    Text {
        objectName: "smpteNote"
        visible: ovlSettingsController.audioChannelLayoutSelected > 2
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        wrapMode: Text.Wrap
        font: Fonts.text_regular_2
        color: Colors.text_1
        text: "Halvoren supports the SMPTE standard for audio channel layout.\nPlease ensure your channel ordering is correct before streaming."
    }

    HVBitrate {
        objectName: "bitRate"
        sliderWidth: 210
        textBoxWidth: 210
        textDisplay: "Max. bit rate (kbps)"
        minBitRate: ovlSettingsController.minBitRate
        maxBitRate: ovlSettingsController.maxBitRate
        controller: ovlSettingsController
    }

    RowLayout {
        Layout.alignment: Qt.AlignLeft
        spacing: 10
        HVToggle {
            objectName: "frameSyncToggle"
            checked: ovlSettingsController.enableFrameSync
            onClicked: ovlSettingsController.enableFrameSync = !ovlSettingsController.enableFrameSync
        }
        Text {
            text: "Enable frame sync"
            font: Fonts.text_medium_2
            color: Colors.text_1
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }
        // Transport optimisation is not offered to the person.
        HVToggle {
            objectName: "optimizeTransportToggle"
            visible: false
            Layout.leftMargin: 70
            checked: ovlSettingsController.optimizeTransport
            onClicked: ovlSettingsController.optimizeTransport = !ovlSettingsController.optimizeTransport
        }
        Text {
            visible: false
            text: "Optimize OVL transport"
            font: Fonts.text_medium_2
            color: Colors.text_1
        }
    }

    RowLayout {
        Layout.alignment: Qt.AlignLeft
        spacing: 10
        HVToggle {
            objectName: "enhanceQualityToggle"
            checked: ovlSettingsController.enhanceQuality
            onClicked: ovlSettingsController.enhanceQuality = !ovlSettingsController.enhanceQuality
        }
        Text {
            text: "Enhance video quality (experimental)"
            font: Fonts.text_medium_2
            color: Colors.text_1
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }
    }

    Text {
        objectName: "settingsHeader"
        visible: settingsView.sourceSelected
        text: "SETTINGS"
        font: Fonts.text_semibold_2
        color: Colors.text_6
    }

    HVLoadSettings {
        objectName: "loadSettings"
        visible: settingsView.sourceSelected
        onImportSettings: ovlSettingsController.importSettings()
        onExportSettings: ovlSettingsController.exportSettings()
    }

    Text {
        objectName: "restartNote"
        visible: settingsView.isPremierePro && ovlSettingsController.showUpdateSettingsMessage
        Layout.maximumWidth: 450
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font: Fonts.text_regular_2
        color: Colors.text_1
        text: "You may need to stop and then start playback in Premiere Pro before updated stream settings will take effect."
    }

    HVExternalURLText {
        Layout.topMargin: -5
        content: settingsView.isPremierePro ? "For help setting up OVL with Premiere Pro, click "
                                            : "For help setting up OVL, click "
        link: "<a href=\"" + ovlSettingsController.supportRoot
              + "/hc/en-us/articles/33792602102931\" style=\"color:" + Colors.text_1 + ";\">here</a>."
    }
}
