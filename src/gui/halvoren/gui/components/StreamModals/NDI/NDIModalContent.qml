import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The form of the network-source modal beside its preview: source, reception, format, audio layout,
// bit rate and the settings' export and import.
Item {
    id: ndiContent

    property var controller
    readonly property bool hasSource: !!controller && controller.sourceSelected !== ""

    component NDIComboBox: HVStreamComboBox {
        textRole: "name"
        valueRole: "value"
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
            elide: Text.ElideRight
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 16

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            contentWidth: width
            contentHeight: column.implicitHeight
            ScrollBar.vertical: HVScrollBar {
                id: scrollBar
                frame: flick
                isScrollBarNeeded: flick.height < column.implicitHeight
            }
            WheelHandler { onWheel: (wheel) => scrollBar.scrollElements(wheel) }

            ColumnLayout {
                id: column
                width: flick.width - 12
                spacing: 10

                Text {
                    objectName: "ndiRuntimeMissing"
                    visible: !!ndiContent.controller && !ndiContent.controller.runtimeAvailable
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font: Fonts.text_medium_2
                    color: Colors.system_error_5
                    text: "No NDI source can be found: the NDI runtime is not installed on this computer. Install it and open this window again."
                }
                NDIComboBox {
                    objectName: "sourceComboBox"
                    boxTitle: "Select source"
                    model: ndiContent.controller ? ndiContent.controller.sourcesAvailable : []
                    displayText: ndiContent.controller ? ndiContent.controller.sourceSelected : ""
                    onActivated: ndiContent.controller.sourceSelected = model[currentIndex].name
                }
                NDIComboBox {
                    objectName: "bandwidthComboBox"
                    boxTitle: "Source bandwidth"
                    model: ndiContent.controller ? ndiContent.controller.bandwidthList : []
                    currentIndex: ndiContent.controller ? indexOfValue(ndiContent.controller.bandwidthSelected) : -1
                    onActivated: ndiContent.controller.bandwidthSelected = model[currentIndex].value
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    NDIComboBox {
                        objectName: "resolutionComboBox"
                        boxTitle: "Resolution"
                        fillHalfWidth: true
                        model: ndiContent.controller ? ndiContent.controller.resolutionList : []
                        currentIndex: ndiContent.controller ? indexOfValue(ndiContent.controller.resolutionSelected) : -1
                        onActivated: ndiContent.controller.resolutionSelected = model[currentIndex].value
                    }
                    NDIComboBox {
                        objectName: "frameRateComboBox"
                        boxTitle: "Frame rate (fps)"
                        fillHalfWidth: true
                        displayText: ""
                        model: ndiContent.controller ? ndiContent.controller.frameRateList : []
                        onActivated: {
                            ndiContent.controller.frameRateSelected = model[currentIndex].value
                            ndiContent.controller.selectDefaultFrameRateOption(currentIndex === 0)
                        }
                        TextInput {
                            objectName: "frameRateTextInput"
                            anchors.left: parent.left
                            anchors.leftMargin: 18
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 8
                            width: parent.width - 60
                            font: Fonts.heading_regular_7
                            color: Colors.text_1
                            horizontalAlignment: Text.AlignLeft
                            // 0 is no rate: the source's is taken once it is known.
                            function shownRate() {
                                return ndiContent.controller && ndiContent.controller.frameRateSelected > 0
                                    ? ndiContent.controller.frameRateSelectedString : ""
                            }
                            text: shownRate()
                            onEditingFinished: {
                                const rate = parseFloat(text)
                                ndiContent.controller.frameRateSelected = isNaN(rate) ? 60 : rate
                                text = Qt.binding(() => shownRate())
                            }
                            Text {
                                objectName: "frameRateFollowsSource"
                                visible: parent.text === "" && !parent.activeFocus
                                font: parent.font
                                color: Colors.text_6
                                text: "Default for source"
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    NDIComboBox {
                        objectName: "pixelFormatComboBox"
                        boxTitle: "Pixel format"
                        fillHalfWidth: true
                        model: ndiContent.controller ? ndiContent.controller.pixelFormatList : []
                        currentIndex: ndiContent.controller ? indexOfValue(ndiContent.controller.pixelFormatSelected) : -1
                        onActivated: ndiContent.controller.pixelFormatSelected = model[currentIndex].value
                    }
                    NDIComboBox {
                        objectName: "videoRangeComboBox"
                        boxTitle: "Source video range"
                        fillHalfWidth: true
                        model: ndiContent.controller ? ndiContent.controller.videoRangeList : []
                        currentIndex: ndiContent.controller ? indexOfValue(ndiContent.controller.videoRangeSelected) : -1
                        onActivated: ndiContent.controller.videoRangeSelected = model[currentIndex].value
                    }
                }
                HVExternalURLText {
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    content: "Some formats are not supported on all platforms. "
                    link: "<a href=\"https://support.halvoren.studio/hc/articles/color-fidelity\" style=\"color:" + Colors.text_1
                          + ";\">More info</a>."
                }
                SwitchRow {
                    objectName: "tessalineRow"
                    toggleName: "tessalineToggle"
                    checked: !!ndiContent.controller && ndiContent.controller.enableTessalineScaling
                    onToggled: ndiContent.controller.enableTessalineScaling = !ndiContent.controller.enableTessalineScaling
                    label: "Enable Tessaline GPU acceleration"
                }
                NDIComboBox {
                    objectName: "audioChannelComboBox"
                    boxTitle: "Audio channel layout"
                    model: ndiContent.controller ? ndiContent.controller.audioChannelLayoutList : []
                    currentIndex: ndiContent.controller ? indexOfValue(ndiContent.controller.audioChannelLayout) : -1
                    onActivated: ndiContent.controller.audioChannelLayout = model[currentIndex].value
                }
                Text {
                    objectName: "smpteNotice"
                    visible: !!ndiContent.controller && ndiContent.controller.audioChannelLayout > 2
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    wrapMode: Text.Wrap
                    color: Colors.text_1
                    text: "Halvoren supports the SMPTE standard for audio channel layout.\nPlease ensure your channel ordering is correct before streaming."
                }
                HVBitrate {
                    objectName: "bitRate"
                    textDisplay: "Max. bit rate (kbps)"
                    sliderWidth: 210
                    textBoxWidth: 210
                    minBitRate: ndiContent.controller ? ndiContent.controller.minBitRate : 0
                    maxBitRate: ndiContent.controller ? ndiContent.controller.maxBitRate : 0
                    controller: ndiContent.controller
                }
                SwitchRow {
                    objectName: "enhanceQualityRow"
                    toggleName: "enhanceQualityToggle"
                    checked: !!ndiContent.controller && ndiContent.controller.enhanceQuality
                    onToggled: ndiContent.controller.enhanceQuality = !ndiContent.controller.enhanceQuality
                    label: "Enhance video quality (experimental)"
                }
                Text {
                    objectName: "settingsHeader"
                    visible: ndiContent.hasSource
                    text: "SETTINGS"
                    font: Fonts.text_semibold_2
                    color: Colors.text_6
                }
                HVLoadSettings {
                    objectName: "loadSettings"
                    visible: ndiContent.hasSource
                    onImportSettings: ndiContent.controller.importSettings()
                    onExportSettings: ndiContent.controller.exportSettings()
                }
                HVExternalURLText {
                    content: "NDI is a registered trademark of NewTek, Inc. More information at "
                    link: "<a href=\"https://ndi.video\" style=\"color:" + Colors.text_1 + ";\">ndi.video</a>."
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font: Fonts.text_medium_2
                    color: Colors.text_6
                    text: "Notice: NDI streams are visible to any device on your local network. Consult your IT/security team on managing sensitive content."
                }
            }
        }
        SourcePreview {
            objectName: "sourcePreview"
            isNDI: true
            Layout.preferredWidth: 280
            Layout.alignment: Qt.AlignTop
        }
    }
}
