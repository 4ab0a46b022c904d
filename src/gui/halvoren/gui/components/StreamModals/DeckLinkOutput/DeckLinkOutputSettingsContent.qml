import QtQuick
import QtQuick.Layouts
import gui

// The form of a stream's playout on a card. It only shows the controller's values and writes the
// picked ones back; every binding holds without a controller.
ColumnLayout {
    id: form
    objectName: "deckLinkOutputSettingsContent"

    property var deckLinkSettingsController
    readonly property bool hasDevice: !!deckLinkSettingsController && deckLinkSettingsController.deviceIDSelected !== -1

    spacing: 10

    component DeckLinkComboBox: HVStreamComboBox {
        textRole: "name"
        valueRole: "value"
        enabled: form.hasDevice
    }
    component SwitchRow: RowLayout {
        id: switchRow
        property string toggleName
        property bool checked: false
        property alias label: labelText.text
        signal toggled()
        Layout.fillWidth: true
        spacing: 10
        HVToggle {
            objectName: switchRow.toggleName
            checked: switchRow.checked
            onClicked: switchRow.toggled()
        }
        Text {
            id: labelText
            Layout.fillWidth: true
            font: Fonts.text_medium_2
            color: Colors.text_1
            wrapMode: Text.WordWrap
        }
    }

    DeckLinkComboBox {
        id: deviceComboBox
        objectName: "deviceComboBox"
        boxTitle: "Select device"
        // Without a card there is nothing to pick: the box says so (and opens no empty list).
        enabled: true
        displayText: count > 0 ? currentText : "No DeckLink card found"
        enabledRole: "isEnabled"
        selectedTextColor: form.hasDevice ? Colors.text_1 : Colors.background_light_20
        model: form.deckLinkSettingsController ? form.deckLinkSettingsController.deviceList : []
        currentIndex: form.deckLinkSettingsController ? indexOfValue(form.deckLinkSettingsController.deviceIDSelected) : -1
        onActivated: form.deckLinkSettingsController.deviceIDSelected = model[currentIndex].value
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        DeckLinkComboBox {
            id: connectionComboBox
            objectName: "connectionTypeComboBox"
            boxTitle: "Connection type"
            fillHalfWidth: true
            model: form.deckLinkSettingsController ? form.deckLinkSettingsController.connectionTypeList : []
            currentIndex: form.deckLinkSettingsController ? indexOfValue(form.deckLinkSettingsController.connectionTypeSelected) : -1
            onActivated: form.deckLinkSettingsController.connectionTypeSelected = model[currentIndex].value
        }
        DeckLinkComboBox {
            id: sdiComboBox
            objectName: "sdiLinkConfigComboBox"
            boxTitle: "SDI config"
            fillHalfWidth: true
            enabled: !!form.deckLinkSettingsController && form.deckLinkSettingsController.sdiLinkConfigSelectable
            model: form.deckLinkSettingsController ? form.deckLinkSettingsController.sdiLinkConfigList : []
            currentIndex: form.deckLinkSettingsController ? indexOfValue(form.deckLinkSettingsController.sdiLinkConfigSelected) : -1
            onActivated: form.deckLinkSettingsController.sdiLinkConfigSelected = model[currentIndex].value
        }
    }
    DeckLinkComboBox {
        id: displayModeComboBox
        objectName: "displayModeComboBox"
        boxTitle: "Resolution and frame rate"
        model: form.deckLinkSettingsController ? form.deckLinkSettingsController.displayModeList : []
        currentIndex: form.deckLinkSettingsController ? indexOfValue(form.deckLinkSettingsController.displayModeSelected) : -1
        onActivated: form.deckLinkSettingsController.displayModeSelected = model[currentIndex].value
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        // Follows the stream's pictures and is never picked: drawn as its neighbours, without arrow or list.
        DeckLinkComboBox {
            objectName: "pixelFormatBox"
            boxTitle: "Pixel format"
            Layout.preferredWidth: 1
            enabled: false
            sameColorDisabled: form.hasDevice
            hideArrow: true
            textHorizontalMargin: 18
            model: []
            displayText: form.deckLinkSettingsController ? form.deckLinkSettingsController.videoFrameBufferTypeName : ""
        }
        DeckLinkComboBox {
            id: videoRangeComboBox
            objectName: "videoRangeComboBox"
            boxTitle: "Source video range"
            Layout.preferredWidth: 1
            model: form.deckLinkSettingsController ? form.deckLinkSettingsController.videoRangeList : []
            currentIndex: form.deckLinkSettingsController ? indexOfValue(form.deckLinkSettingsController.videoRangeSelected) : -1
            onActivated: form.deckLinkSettingsController.videoRangeSelected = model[currentIndex].value
        }
    }
    DeckLinkComboBox {
        id: presetComboBox
        objectName: "predefinedColorCodePointsComboBox"
        boxTitle: "Source color"
        model: form.deckLinkSettingsController ? form.deckLinkSettingsController.predefinedColorCodePointsList : []
        currentIndex: form.deckLinkSettingsController ? indexOfValue(form.deckLinkSettingsController.predefinedColorCodePointsSelected) : -1
        onActivated: form.deckLinkSettingsController.predefinedColorCodePointsSelected = model[currentIndex].value
        onCurrentIndexChanged: colorCodePointsSettings.visible = form.isCustomPreset()
    }
    RowLayout {
        id: colorCodePointsSettings
        objectName: "colorCodePointsSettings"
        Layout.fillWidth: true
        spacing: 10
        visible: form.isCustomPreset()
        DeckLinkComboBox {
            objectName: "primariesComboBox"
            boxTitle: "Primaries"
            Layout.preferredWidth: 1
            model: form.deckLinkSettingsController ? form.deckLinkSettingsController.colorSpacePrimariesList : []
            currentIndex: form.deckLinkSettingsController ? indexOfValue(form.deckLinkSettingsController.colorSpacePrimariesSelected) : -1
            onActivated: form.deckLinkSettingsController.colorSpacePrimariesSelected = model[currentIndex].value
        }
        DeckLinkComboBox {
            objectName: "transferComboBox"
            boxTitle: "Transfer characteristic"
            Layout.preferredWidth: 1
            model: form.deckLinkSettingsController ? form.deckLinkSettingsController.transferCharacteristicsList : []
            currentIndex: form.deckLinkSettingsController ? indexOfValue(form.deckLinkSettingsController.transferCharacteristicSelected) : -1
            onActivated: form.deckLinkSettingsController.transferCharacteristicSelected = model[currentIndex].value
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        SwitchRow {
            objectName: "approximateGammaRow"
            Layout.preferredWidth: 1
            toggleName: "approximateGammaToggle"
            checked: !!form.deckLinkSettingsController && form.deckLinkSettingsController.allowApproximateGamma
            onToggled: form.deckLinkSettingsController.allowApproximateGamma = !form.deckLinkSettingsController.allowApproximateGamma
            label: "Allow approximate gamma"
        }
        SwitchRow {
            objectName: "tessalineRow"
            Layout.preferredWidth: 1
            toggleName: "tessalineToggle"
            checked: !!form.deckLinkSettingsController && form.deckLinkSettingsController.enableTessalineScaling
            onToggled: form.deckLinkSettingsController.enableTessalineScaling = !form.deckLinkSettingsController.enableTessalineScaling
            label: "Enable Tessaline GPU acceleration"
        }
    }
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
    }

    function isCustomPreset() {
        const list = presetComboBox.model
        const index = presetComboBox.currentIndex
        return !!list && index >= 0 && index < list.length && list[index].name === "Custom"
    }
}
