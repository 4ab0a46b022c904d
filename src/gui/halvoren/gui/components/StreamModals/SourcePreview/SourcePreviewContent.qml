import QtQuick
import QtQuick.Layouts
import gui

// What the previewed source delivers: its picture and audio level (for live sources) and the facts
// of its format.
ColumnLayout {
    id: content

    property var controller: undefined
    readonly property bool anyKind: !!controller && (controller.isDeckLink || controller.isDevice || controller.isOVL
                                                     || controller.isFile || controller.isNDI)
    readonly property bool liveKind: !!controller && (controller.isDeckLink || controller.isDevice || controller.isOVL
                                                      || controller.isNDI)

    spacing: 5

    component SourcePreviewComboBox: HVStreamComboBox {
        property string shownText: ""
        property real gridCellWidth: 0
        model: [shownText]
        currentIndex: 0
        enabled: false
        isEnabled: false
        hideArrow: true
        arrowSize: 0
        sameColorDisabled: true
        selectedBorderColor: "transparent"
        fillHalfWidth: false
        // Each cell exactly half the box, whatever its value: left to the grid, a lone last cell with a
        // short value ("–") shrank until its title elided.
        Layout.fillWidth: gridCellWidth <= 0
        Layout.minimumWidth: gridCellWidth > 0 ? gridCellWidth : 0
        Layout.preferredWidth: gridCellWidth > 0 ? gridCellWidth : -1
        Layout.maximumWidth: gridCellWidth > 0 ? gridCellWidth : Infinity
    }

    Text {
        text: "DETECTED SOURCE"
        font: Fonts.text_semibold_2
        color: Colors.text_6
    }
    Item { implicitHeight: 4 }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: box.implicitHeight + 24
        color: "transparent"
        border.width: 1
        border.color: Colors.background_light_20

        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10

            ColumnLayout {
                objectName: "videoSection"
                visible: content.liveKind
                Layout.fillWidth: true
                spacing: 10
                Text {
                    text: "VIDEO PREVIEW"
                    font: Fonts.text_semibold_2
                    color: Colors.text_6
                }
                Rectangle {
                    id: videoArea
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.floor(width / (capturer.aspectRatio > 0 ? capturer.aspectRatio : 16 / 9))
                    color: content.controller && content.controller.isVideoEnabled ? "black" : Colors.background_light_20
                    Text {
                        anchors.centerIn: parent
                        visible: !(content.controller && content.controller.isVideoEnabled)
                        text: "Select source for preview"
                        font: Fonts.heading_regular_7
                        color: Colors.text_6
                    }
                    VideoFrame {
                        id: capturer
                        objectName: "capturerController"
                        anchors.fill: parent
                        // Over the room's video beneath the modal (stage 0, tiles 1).
                        sourceZOrder: 2
                        visible: !!content.controller && content.controller.isVideoEnabled && content.controller.hasVideo
                        VideoFrameRenderer {
                            anchors.fill: parent
                            visible: capturer.frameAvailable && !!content.controller && content.controller.isVideoEnabled
                        }
                    }
                }
                Text {
                    text: "AUDIO LEVEL"
                    font: Fonts.text_semibold_2
                    color: Colors.text_6
                }
                Rectangle {
                    objectName: "audioLevelBar"
                    Layout.fillWidth: true
                    implicitHeight: 10
                    radius: 5
                    color: Colors.background_light_10
                    Rectangle {
                        objectName: "audioLevelFill"
                        height: parent.height
                        radius: 5
                        color: "green"
                        width: parent.width * (content.controller ? content.controller.audioLevel : 0)
                    }
                }
            }

            GridLayout {
                id: grid
                objectName: "metadataGrid"
                columns: 2
                columnSpacing: 8
                rowSpacing: 8
                Layout.fillWidth: true
                visible: !content.controller ? false
                         : content.controller.isFile ? true
                         : content.controller.isVideoEnabled && content.controller.hasVideo
                // From the box, whose width is fixed: the grid's own follows its cells while it is hidden.
                readonly property real cellWidth: box.width > 8 ? (box.width - 8) / 2 : 0
                readonly property var c: content.controller

                SourcePreviewComboBox {
                    objectName: "resolutionBox"
                    boxTitle: "Resolution"
                    shownText: grid.c ? grid.c.resolutionName : ""
                    gridCellWidth: grid.cellWidth
                    visible: content.anyKind
                }
                SourcePreviewComboBox {
                    objectName: "frameRateBox"
                    boxTitle: "Frame rate"
                    shownText: grid.c ? grid.c.frameRateName : ""
                    gridCellWidth: grid.cellWidth
                    visible: content.anyKind
                }
                SourcePreviewComboBox {
                    objectName: "pixelFormatBox"
                    boxTitle: "Pixel format"
                    shownText: grid.c ? grid.c.pixelFormatName : ""
                    gridCellWidth: grid.cellWidth
                    visible: !!grid.c && (grid.c.isDeckLink || grid.c.isFile || (grid.c.isOVL && grid.c.pixelFormatName !== ""))
                }
                SourcePreviewComboBox {
                    objectName: "colorSpaceBox"
                    boxTitle: "Color space"
                    shownText: grid.c ? grid.c.detectedColorSpacePrimariesName : ""
                    gridCellWidth: grid.cellWidth
                    visible: content.anyKind
                }
                SourcePreviewComboBox {
                    objectName: "transferBox"
                    boxTitle: "Transfer char."
                    shownText: grid.c ? grid.c.detectedTransferCharacteristicName : ""
                    gridCellWidth: grid.cellWidth
                    visible: content.anyKind
                }
                // The read-only and the selectable box of one fact take the same cell: one is shown.
                SourcePreviewComboBox {
                    objectName: "matrixBox"
                    boxTitle: "YUV matrix"
                    shownText: grid.c ? grid.c.detectedLumaChromaMatrixName : ""
                    gridCellWidth: grid.cellWidth
                    visible: !!grid.c && !grid.c.isDeckLink
                }
                HVStreamComboBox {
                    objectName: "matrixChoice"
                    boxTitle: "YUV matrix"
                    // A row of its own: title and arrow do not fit half the box.
                    Layout.columnSpan: 2
                    Layout.preferredWidth: 2 * grid.cellWidth + grid.columnSpacing
                    Layout.maximumWidth: 2 * grid.cellWidth + grid.columnSpacing
                    visible: !!grid.c && grid.c.isDeckLink
                    model: grid.c ? grid.c.lumaChromaMatrixList : []
                    textRole: "name"
                    valueRole: "value"
                    detectedRole: "isDetected"
                    currentIndex: grid.c ? indexOfValue(grid.c.taggedLumaChromaMatrixValue) : -1
                    onActivated: grid.c.taggedLumaChromaMatrixValue = model[currentIndex].value
                }
                SourcePreviewComboBox {
                    objectName: "rangeBox"
                    boxTitle: "Video range"
                    shownText: grid.c ? grid.c.detectedVideoRangeName : ""
                    gridCellWidth: grid.cellWidth
                    visible: !!grid.c && !(grid.c.isDeckLink || grid.c.isNDI)
                }
                HVStreamComboBox {
                    objectName: "rangeChoice"
                    boxTitle: "Video range"
                    // A row of its own: title and arrow do not fit half the box.
                    Layout.columnSpan: 2
                    Layout.preferredWidth: 2 * grid.cellWidth + grid.columnSpacing
                    Layout.maximumWidth: 2 * grid.cellWidth + grid.columnSpacing
                    visible: !!grid.c && (grid.c.isDeckLink || grid.c.isNDI)
                    model: grid.c ? grid.c.videoRangeList : []
                    textRole: "name"
                    valueRole: "value"
                    detectedRole: "isDetected"
                    currentIndex: grid.c ? indexOfValue(grid.c.taggedVideoRangeValue) : -1
                    onActivated: grid.c.taggedVideoRangeValue = model[currentIndex].value
                }
                SourcePreviewComboBox {
                    objectName: "channelLayoutBox"
                    boxTitle: "Channel layout"
                    shownText: grid.c ? grid.c.audioChannelLayoutName : ""
                    gridCellWidth: grid.cellWidth
                    visible: !!grid.c && (grid.c.isDevice || grid.c.isOVL || grid.c.isFile)
                }
                SourcePreviewComboBox {
                    objectName: "sampleRateBox"
                    boxTitle: "Sample rate"
                    shownText: grid.c ? grid.c.audioSampleRateName : ""
                    gridCellWidth: grid.cellWidth
                    visible: !!grid.c && (grid.c.isDevice || grid.c.isOVL || grid.c.isFile)
                }
            }
        }
    }
}
