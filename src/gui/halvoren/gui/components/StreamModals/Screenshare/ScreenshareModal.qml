import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The screen-share modal: the tiles of the screens and windows above the stream's options.
ScreenshareModalController {
    id: screenshareModalController
    objectName: "screenshareModalController"

    component ModalComboBox: HVStreamComboBox {
        textRole: "name"
        valueRole: "value"
    }

    function open() {
        baseStreamModal.open()
    }

    Component.onDestruction: baseStreamModal.close()

    StreamModal {
        id: baseStreamModal
        objectName: "screenshareStreamModal"
        title: "Screenshare"
        modalContainer: screenshareModalController.parent
        controller: screenshareModalController
        modalBody: ColumnLayout {
            spacing: 12
            implicitWidth: 890
            implicitHeight: 600

            Text {
                text: "Select a screen or window to share"
                font: Fonts.heading_regular_7
                color: Colors.text_1
            }

            Flickable {
                id: area
                objectName: "tileArea"
                property var previews: screenshareModalController.previews
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 300
                Layout.rightMargin: 10
                clip: true
                contentWidth: width
                contentHeight: grid.contentHeight + 8
                interactive: false
                ScrollBar.vertical: HVScrollBar {
                    id: scrollBar
                    objectName: "tileScrollBar"
                    frame: area
                    policy: ScrollBar.AlwaysOn
                    stepSize: 0.025
                    isScrollBarNeeded: area.height < grid.contentHeight
                    onPositionChanged: {
                        scrollView.verticalOffset = area.contentY
                        grid.updateItemsVisibility()
                    }
                }
                WheelHandler { onWheel: (wheel) => scrollBar.scrollElements(wheel) }

                onPreviewsChanged: {
                    grid.updateLayout()
                    grid.updateItemsVisibility()
                }
                onHeightChanged: grid.updateItemsVisibility()
                onContentYChanged: grid.updateItemsVisibility()

                ScrollViewController {
                    id: scrollView
                }

                Item {
                    id: grid
                    objectName: "gridLayout"
                    readonly property int columns: 4
                    readonly property int tileWidth: 200
                    readonly property int tileHeight: 160
                    readonly property int spacing: 8
                    readonly property int count: area.previews ? area.previews.length : 0
                    readonly property real contentHeight: Math.ceil(count / columns) * (tileHeight + spacing)
                    x: 4
                    y: 4
                    width: columns * (tileWidth + spacing)
                    height: contentHeight
                    onContentHeightChanged: {
                        updateLayout()
                        updateItemsVisibility()
                    }

                    function updateLayout() {
                        const tiles = area.previews
                        if (!tiles || tiles.length === 0)
                            return
                        for (let i = 0; i < tiles.length; ++i) {
                            const column = i % columns
                            const row = Math.floor(i / columns)
                            tiles[i].x = column * (tileWidth + spacing)
                            tiles[i].y = row * (tileHeight + spacing)
                            tiles[i].width = tileWidth
                            tiles[i].height = tileHeight
                        }
                    }

                    // A tile captures while the upper half of it is in view.
                    function updateItemsVisibility() {
                        const tiles = area.previews
                        const top = area.contentY
                        const width = area.width
                        const height = area.height
                        if (!tiles || width <= 0 || height <= 0)
                            return
                        for (let i = 0; i < tiles.length; ++i) {
                            const t = tiles[i]
                            const overlapX = Math.min(t.x + t.width, width) - Math.max(t.x, 0)
                            const overlapY = Math.min(t.y + t.height / 2, top + height) - Math.max(t.y, top)
                            t.isCaptureEnabled = overlapX > 0 && overlapY > 0
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ModalComboBox {
                    objectName: "resolutionBox"
                    boxTitle: "Resolution"
                    fillHalfWidth: true
                    model: screenshareModalController.resolutionsList
                    currentIndex: indexOfValue(screenshareModalController.resolution)
                    onActivated: screenshareModalController.resolution = model[currentIndex].value
                }
                ModalComboBox {
                    objectName: "frameRateBox"
                    boxTitle: "Frame rate (fps)"
                    fillHalfWidth: true
                    displayText: ""
                    model: screenshareModalController.frameRatesList
                    onActivated: screenshareModalController.frameRate = model[currentIndex].value
                    TextInput {
                        objectName: "frameRateTextInput"
                        anchors.left: parent.left
                        anchors.leftMargin: 18
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 8
                        width: parent.width - 60
                        font: Fonts.heading_regular_7
                        color: Colors.text_1
                        text: screenshareModalController.frameRate
                        onEditingFinished: {
                            const rate = parseFloat(text)
                            screenshareModalController.frameRate = isNaN(rate) ? 60 : rate
                            text = Qt.binding(() => screenshareModalController.frameRate)
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                HVToggle {
                    objectName: "tessalineToggle"
                    checked: screenshareModalController.enableTessaline
                    onClicked: screenshareModalController.enableTessaline = !screenshareModalController.enableTessaline
                }
                Text {
                    text: "Enable Tessaline GPU acceleration"
                    font: Fonts.text_medium_2
                    color: Colors.text_1
                }
                HVToggle {
                    objectName: "wideColorToggle"
                    visible: screenshareModalController.wideColorAvailable
                    checked: screenshareModalController.enableWideColor || screenshareModalController.enableHDR
                    enabled: !screenshareModalController.enableHDR
                    onClicked: screenshareModalController.enableWideColor = !screenshareModalController.enableWideColor
                }
                Text {
                    visible: screenshareModalController.wideColorAvailable
                    text: "Enable wide-gamut color"
                    font: Fonts.text_medium_2
                    color: Colors.text_1
                }
                HVToggle {
                    objectName: "hdrToggle"
                    visible: screenshareModalController.hdrAvailable
                    checked: screenshareModalController.enableHDR
                    onClicked: screenshareModalController.enableHDR = !screenshareModalController.enableHDR
                }
                Text {
                    visible: screenshareModalController.hdrAvailable
                    text: "Enable HDR"
                    font: Fonts.text_medium_2
                    color: Colors.text_1
                }
                Item { Layout.fillWidth: true }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ModalComboBox {
                    objectName: "audioSourceBox"
                    boxTitle: "Audio source"
                    fillHalfWidth: true
                    model: screenshareModalController.audioSources
                    currentIndex: indexOfValue(screenshareModalController.selectedAudioSourceIndex)
                    onActivated: screenshareModalController.selectedAudioSourceIndex = model[currentIndex].value
                }
                ModalComboBox {
                    objectName: "channelLayoutBox"
                    boxTitle: "Audio channel layout"
                    fillHalfWidth: true
                    model: screenshareModalController.audioChannelLayoutList
                    currentIndex: indexOfValue(screenshareModalController.audioChannelLayoutSelected)
                    onActivated: screenshareModalController.audioChannelLayoutSelected = model[currentIndex].value
                }
            }

            Text {
                objectName: "smpteNotice"
                visible: screenshareModalController.audioChannelLayoutSelected > 2
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font: Fonts.text_regular_2
                color: Colors.text_1
                text: "Halvoren supports the SMPTE standard for channel order. Please ensure your channel ordering is correct before streaming."
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                HVBitrate {
                    objectName: "bitRate"
                    sliderWidth: 200
                    textBoxWidth: 200
                    minBitRate: screenshareModalController.minBitRate
                    maxBitRate: screenshareModalController.maxBitRate
                    controller: screenshareModalController
                }
                HVToggle {
                    objectName: "enhanceQualityToggle"
                    checked: screenshareModalController.enhanceQuality
                    onClicked: screenshareModalController.enhanceQuality = !screenshareModalController.enhanceQuality
                }
                Text {
                    text: "Enhance video quality"
                    font: Fonts.text_medium_2
                    color: Colors.text_1
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
