import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The form of the device modal: sources, format, the capture device's colour, audio layout, bit rate
// and the settings' export and import.
Item {
    id: content

    property var controller
    readonly property bool isElgato: !!controller && controller.specialization === 1

    component DeviceComboBox: HVStreamComboBox {
        textRole: "name"
        valueRole: "value"
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height
        ScrollBar.vertical: HVScrollBar {
            id: scrollBar
            frame: flick
            isScrollBarNeeded: flick.height < column.height
        }
        WheelHandler { onWheel: (wheel) => scrollBar.scrollElements(wheel) }

        ColumnLayout {
            id: column
            width: flick.width - 12
            spacing: 10

            DeviceComboBox {
                objectName: "videoSourceBox"
                boxTitle: "Video source"
                Layout.fillWidth: true
                model: content.controller ? content.controller.videoSources : []
                currentIndex: content.controller ? indexOfValue(content.controller.videoSourceSelected) : -1
                onActivated: content.controller.videoSourceSelected = model[currentIndex].value
            }
            DeviceComboBox {
                objectName: "audioSourceBox"
                boxTitle: "Audio source"
                Layout.fillWidth: true
                model: content.controller ? content.controller.audioSources : []
                currentIndex: content.controller ? indexOfValue(content.controller.audioSourceSelected) : -1
                onActivated: content.controller.audioSourceSelected = model[currentIndex].value
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                DeviceComboBox {
                    objectName: "resolutionBox"
                    boxTitle: "Video resolution"
                    fillHalfWidth: true
                    model: content.controller ? content.controller.resolutionList : []
                    currentIndex: content.controller ? indexOfValue(content.controller.resolutionSelected) : -1
                    onActivated: content.controller.resolutionSelected = model[currentIndex].value
                }
                DeviceComboBox {
                    objectName: "frameRateBox"
                    boxTitle: "Frame rate (fps)"
                    fillHalfWidth: true
                    displayText: ""
                    model: content.controller ? content.controller.frameRateList : []
                    onActivated: content.controller.frameRateSelected = model[currentIndex].value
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
                        text: content.controller ? content.controller.frameRateSelectedString : ""
                        onEditingFinished: {
                            const rate = parseFloat(text)
                            content.controller.frameRateSelected = isNaN(rate) ? 60 : rate
                            text = Qt.binding(() => content.controller ? content.controller.frameRateSelectedString : "")
                        }
                    }
                }
            }

            RowLayout {
                visible: content.isElgato
                Layout.fillWidth: true
                spacing: 10
                DeviceComboBox {
                    objectName: "pixelFormatBox"
                    boxTitle: "Pixel format"
                    fillHalfWidth: true
                    model: content.controller ? content.controller.pixelFormatList : []
                    currentIndex: content.controller ? indexOfValue(content.controller.pixelFormatSelected) : -1
                    onActivated: content.controller.pixelFormatSelected = model[currentIndex].value
                }
                DeviceComboBox {
                    objectName: "videoRangeBox"
                    boxTitle: "Source video range"
                    fillHalfWidth: true
                    model: content.controller ? content.controller.videoRangeList : []
                    currentIndex: content.controller ? indexOfValue(content.controller.videoRangeSelected) : -1
                    onActivated: content.controller.videoRangeSelected = model[currentIndex].value
                }
            }
            HVExternalURLText {
                visible: content.isElgato
                content: "Some formats are not supported on all platforms. "
                link: "<a href=\"" + (content.controller ? content.controller.colorFormatsHelpLink : "") + "\" style=\"color:" + Colors.text_1
                      + ";\">More Info</a>."
            }
            DeviceComboBox {
                id: presetBox
                objectName: "sourceColorBox"
                visible: content.isElgato
                boxTitle: "Source color"
                Layout.fillWidth: true
                model: content.controller ? content.controller.predefinedColorCodePointsList : []
                currentIndex: content.controller ? indexOfValue(content.controller.predefinedColorCodePointsSelected) : -1
                onActivated: content.controller.predefinedColorCodePointsSelected = model[currentIndex].value
                onCurrentTextChanged: customRow.visible = currentText === "Custom"
            }
            RowLayout {
                id: customRow
                objectName: "customColorRow"
                visible: false
                Layout.fillWidth: true
                spacing: 10
                DeviceComboBox {
                    objectName: "primariesBox"
                    boxTitle: "Primaries"
                    fillHalfWidth: true
                    model: content.controller ? content.controller.colorSpacePrimariesList : []
                    currentIndex: content.controller ? indexOfValue(content.controller.colorSpacePrimariesSelected) : -1
                    onActivated: content.controller.colorSpacePrimariesSelected = model[currentIndex].value
                }
                DeviceComboBox {
                    objectName: "transferBox"
                    boxTitle: "Transfer characteristic"
                    fillHalfWidth: true
                    model: content.controller ? content.controller.transferCharacteristicsList : []
                    currentIndex: content.controller ? indexOfValue(content.controller.transferCharacteristicSelected) : -1
                    onActivated: content.controller.transferCharacteristicSelected = model[currentIndex].value
                }
            }

            DeviceComboBox {
                objectName: "channelLayoutBox"
                boxTitle: "Audio channel layout"
                Layout.fillWidth: true
                model: content.controller ? content.controller.audioChannelLayoutList : []
                currentIndex: content.controller ? indexOfValue(content.controller.audioChannelLayoutSelected) : -1
                onActivated: content.controller.audioChannelLayoutSelected = model[currentIndex].value
            }
            Text {
                objectName: "smpteNotice"
                visible: !!content.controller && content.controller.audioChannelLayoutSelected > 2
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                wrapMode: Text.Wrap
                color: Colors.text_1
                text: "Halvoren supports the SMPTE standard for audio channel layout.\nPlease ensure your channel ordering is correct before streaming."
            }

            HVBitrate {
                objectName: "bitRate"
                sliderWidth: 220
                textBoxWidth: 220
                minBitRate: content.controller ? content.controller.minBitRate : 0
                maxBitRate: content.controller ? content.controller.maxBitRate : 0
                controller: content.controller
            }

            Text {
                text: "SETTINGS"
                font: Fonts.text_semibold_2
                color: Colors.text_6
            }
            HVLoadSettings {
                onImportSettings: content.controller.importSettings()
                onExportSettings: content.controller.exportSettings()
            }
        }
    }
}
