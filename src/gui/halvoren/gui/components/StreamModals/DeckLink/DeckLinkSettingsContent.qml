import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The form of a card input's settings. It only shows the controller's values and writes the picked
// ones back; every binding holds without a controller.
ColumnLayout {
    id: content
    objectName: "deckLinkSettingsContent"

    property var deckLinkSettingsController
    property bool hideImportExport: false
    readonly property bool hasDevice: !!deckLinkSettingsController && deckLinkSettingsController.deviceIDSelected !== -1

    spacing: 10

    // Each box's index also reads its count: a form made after its lists came (the integration
    // window's, made when it is shown) finds its entries only once the box holds them.
    component DeckLinkComboBox: HVStreamComboBox {
        textRole: "name"
        valueRole: "value"
        enabled: content.hasDevice
    }
    // A switch and its one-line label, the switch standing on the label's line. A label cut by a
    // narrow form shows itself whole while hovered.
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
            Layout.alignment: Qt.AlignVCenter
            // The track at the row's edge: the row's spacing already stands before the label.
            leftPadding: 0
            rightPadding: 0
            checked: switchRow.checked
            onClicked: switchRow.toggled()
        }
        Text {
            id: labelText
            objectName: "switchLabel"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter
            font: Fonts.text_medium_2
            color: Colors.text_1
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            HoverHandler { id: labelHover }
            ToolTip.visible: labelHover.hovered && labelText.truncated
            ToolTip.delay: 500
            ToolTip.text: labelText.text
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        DeckLinkComboBox {
            id: deviceComboBox
            objectName: "deviceComboBox"
            boxTitle: "Input device"
            fillHalfWidth: true
            // Without a card its notice needs more than half the row: the row grows each box in
            // proportion to its preferred width, so three fifths here and two for the type box.
            Layout.preferredWidth: content.hasDevice ? 0 : 3
            // Without a card there is nothing to pick: the box says so (and opens no empty list).
            enabled: true
            displayText: count > 0 ? currentText : "No DeckLink card found"
            enabledRole: "isEnabled"
            selectedTextColor: content.hasDevice ? Colors.text_1 : Colors.background_light_20
            model: content.deckLinkSettingsController ? content.deckLinkSettingsController.deviceList : []
            currentIndex: content.deckLinkSettingsController && count > 0 ? indexOfValue(content.deckLinkSettingsController.deviceIDSelected) : -1
            onActivated: content.deckLinkSettingsController.deviceIDSelected = model[currentIndex].value
        }
        DeckLinkComboBox {
            id: typeComboBox
            objectName: "typeComboBox"
            boxTitle: "Type"
            fillHalfWidth: true
            Layout.preferredWidth: content.hasDevice ? 0 : 2
            model: content.deckLinkSettingsController ? content.deckLinkSettingsController.connectionTypeList : []
            currentIndex: content.deckLinkSettingsController && count > 0 ? indexOfValue(content.deckLinkSettingsController.connectionTypeSelected) : 0
            onActivated: content.deckLinkSettingsController.connectionTypeSelected = model[currentIndex].value
        }
    }
    DeckLinkComboBox {
        id: displayModeComboBox
        objectName: "displayModeComboBox"
        boxTitle: "Resolution and frame rate"
        model: content.deckLinkSettingsController ? content.deckLinkSettingsController.displayModeList : []
        currentIndex: content.deckLinkSettingsController && count > 0 ? indexOfValue(content.deckLinkSettingsController.displayModeSelected) : 0
        onActivated: content.deckLinkSettingsController.displayModeSelected = model[currentIndex].value
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        DeckLinkComboBox {
            id: pixelFormatComboBox
            objectName: "pixelFormatComboBox"
            boxTitle: "Pixel format"
            fillHalfWidth: true
            model: content.deckLinkSettingsController ? content.deckLinkSettingsController.pixelFormatList : []
            currentIndex: content.deckLinkSettingsController && count > 0 ? indexOfValue(content.deckLinkSettingsController.pixelFormatSelected) : 0
            onActivated: content.deckLinkSettingsController.pixelFormatSelected = model[currentIndex].value
        }
        DeckLinkComboBox {
            id: videoLevelsComboBox
            objectName: "videoLevelsComboBox"
            boxTitle: "Source video range"
            fillHalfWidth: true
            font: Fonts.heading_regular_7
            model: content.deckLinkSettingsController ? content.deckLinkSettingsController.videoRangeList : []
            currentIndex: content.deckLinkSettingsController && count > 0 ? indexOfValue(content.deckLinkSettingsController.videoRangeSelected) : 0
            onActivated: content.deckLinkSettingsController.videoRangeSelected = model[currentIndex].value
        }
    }
    HVExternalURLText {
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        content: "Some formats are not supported on all platforms. "
        link: "<a href=\"https://support.halvoren.studio/hc/articles/color-fidelity\" style=\"color:" + Colors.text_1
              + ";\">More info</a>."
    }
    DeckLinkComboBox {
        id: predefinedColorCodePointsComboBox
        objectName: "predefinedColorCodePointsComboBox"
        boxTitle: "Source color"
        model: content.deckLinkSettingsController ? content.deckLinkSettingsController.predefinedColorCodePointsList : []
        currentIndex: count > 0 ? indexOfValue(content.deckLinkSettingsController ? content.deckLinkSettingsController.predefinedColorCodePointsSelected : 0) : -1
        onActivated: content.deckLinkSettingsController.predefinedColorCodePointsSelected = model[currentIndex].value
        onCurrentIndexChanged: colorCodePointsSettings.visible = content.isCustomPreset()
    }
    RowLayout {
        id: colorCodePointsSettings
        objectName: "colorCodePointsSettings"
        Layout.fillWidth: true
        spacing: 10
        visible: content.isCustomPreset()
        DeckLinkComboBox {
            id: primariesComboBox
            objectName: "primariesComboBox"
            boxTitle: "Primaries"
            fillHalfWidth: true
            model: content.deckLinkSettingsController ? content.deckLinkSettingsController.colorSpacePrimariesList : []
            currentIndex: content.deckLinkSettingsController && count > 0 ? indexOfValue(content.deckLinkSettingsController.colorSpacePrimariesSelected) : 0
            onActivated: content.deckLinkSettingsController.colorSpacePrimariesSelected = model[currentIndex].value
        }
        DeckLinkComboBox {
            id: transferComboBox
            objectName: "transferComboBox"
            boxTitle: "Transfer characteristic"
            fillHalfWidth: true
            model: content.deckLinkSettingsController ? content.deckLinkSettingsController.transferCharacteristicsList : []
            currentIndex: content.deckLinkSettingsController && count > 0 ? indexOfValue(content.deckLinkSettingsController.transferCharacteristicSelected) : 0
            onActivated: content.deckLinkSettingsController.transferCharacteristicSelected = model[currentIndex].value
        }
    }
    // The two switches side by side; where the form is too narrow for both labels whole, the second
    // goes below the first, its switch under the first's.
    Flow {
        objectName: "colorSwitches"
        Layout.fillWidth: true
        spacing: 10
        SwitchRow {
            objectName: "approximateGammaRow"
            // A little more room before the next switch than between a switch and its label.
            width: Math.min(implicitWidth + 6, parent.width)
            toggleName: "approximateGammaToggle"
            checked: !!content.deckLinkSettingsController && content.deckLinkSettingsController.allowApproximateGamma
            onToggled: content.deckLinkSettingsController.allowApproximateGamma = !content.deckLinkSettingsController.allowApproximateGamma
            label: "Allow approximate gamma"
        }
        SwitchRow {
            objectName: "tessalineRow"
            width: Math.min(implicitWidth, parent.width)
            toggleName: "tessalineToggle"
            checked: !!content.deckLinkSettingsController && content.deckLinkSettingsController.enableTessalineScaling
            onToggled: content.deckLinkSettingsController.enableTessalineScaling = !content.deckLinkSettingsController.enableTessalineScaling
            label: "Enable Tessaline GPU acceleration"
        }
    }
    DeckLinkComboBox {
        id: audioChannelComboBox
        objectName: "audioChannelComboBox"
        boxTitle: "Audio channel layout"
        model: content.deckLinkSettingsController ? content.deckLinkSettingsController.audioChannelLayoutList : []
        currentIndex: content.deckLinkSettingsController && count > 0 ? indexOfValue(content.deckLinkSettingsController.audioChannelLayoutSelected) : 0
        onActivated: content.deckLinkSettingsController.audioChannelLayoutSelected = model[currentIndex].value
    }
    Text {
        objectName: "smpteNotice"
        visible: !!content.deckLinkSettingsController && content.deckLinkSettingsController.audioChannelLayoutSelected > 2
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        wrapMode: Text.Wrap
        color: Colors.text_1
        text: "Halvoren supports the SMPTE standard for channel order.\nPlease ensure your channel ordering is correct before streaming."
    }
    HVBitrate {
        objectName: "bitRate"
        textDisplay: "Max. bit rate (kbps)"
        sliderWidth: 210
        textBoxWidth: 210
        minBitRate: content.deckLinkSettingsController ? content.deckLinkSettingsController.minBitRate : 0
        maxBitRate: content.deckLinkSettingsController ? content.deckLinkSettingsController.maxBitRate : 0
        controller: content.deckLinkSettingsController
    }
    SwitchRow {
        objectName: "enhanceQualityRow"
        toggleName: "enhanceQualityToggle"
        checked: !!content.deckLinkSettingsController && content.deckLinkSettingsController.enhanceQuality
        onToggled: content.deckLinkSettingsController.enhanceQuality = !content.deckLinkSettingsController.enhanceQuality
        label: "Enhance video quality (experimental)"
    }
    Text {
        objectName: "settingsHeader"
        visible: !content.hideImportExport && content.hasDevice
        text: "SETTINGS"
        font: Fonts.text_semibold_2
        color: Colors.text_6
    }
    HVLoadSettings {
        objectName: "loadSettings"
        visible: !content.hideImportExport && content.hasDevice
        onImportSettings: content.deckLinkSettingsController.importSettings()
        onExportSettings: content.deckLinkSettingsController.exportSettings()
    }
    HVExternalURLText {
        content: "More information and drivers at "
        link: "<a href=\"https://www.blackmagicdesign.com/support\" style=\"color:" + Colors.text_1
              + ";\">Blackmagic Design</a>."
    }

    function isCustomPreset() {
        const list = predefinedColorCodePointsComboBox.model
        const index = predefinedColorCodePointsComboBox.currentIndex
        return !!list && index >= 0 && index < list.length && list[index].name === "Custom"
    }
}
