import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The full start-recording form: the name, the four format boxes, the layout and a drawing of it.
// Every choice goes straight to the controller.
Item {
    id: content

    enum RecordingLayout {
        ActiveSpeaker = 0,
        Grid = 1,
        StreamOnly = 2
    }

    property StartRecordingModalController controller: null
    property var maxThumbnailCount: Math.round(sizeSlider.value) * Math.round(sizeSlider.value)

    implicitHeight: column.implicitHeight
    onMaxThumbnailCountChanged: if (controller) controller.maxThumbnailCount = maxThumbnailCount

    component TitleBox: ColumnLayout {
        id: titleBox
        property string title: ""
        property string counter: ""
        property Component content: null
        spacing: 4

        Text {
            text: titleBox.title
            textFormat: Text.PlainText
            font: Fonts.overline_medium
            color: Colors.text_6
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            Layout.maximumHeight: 32
            color: Colors.transparent
            border.width: 1
            border.color: Colors.background_light_10
            radius: 3

            Loader {
                id: boxContent
                anchors.fill: parent
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                asynchronous: false
                sourceComponent: titleBox.content
            }
            Text {
                objectName: "nameCounter"
                anchors.right: parent.right
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                text: titleBox.counter
                textFormat: Text.PlainText
                font: Fonts.text_regular_3
                color: Colors.background_light_20
            }
        }
    }

    component RecComboBox: HVComboBox {
        id: box
        property string member: ""
        textRole: "name"
        valueRole: "value"
        enabledRole: "isEnabled"
        font: Fonts.text_regular_2
        selectedBorderColor: Colors.background_light_10
        hideArrow: true
        indicator: null
        background: null
        textHorizontalMargin: 0
        currentIndex: {
            if (!content.controller || !model)
                return 0
            const value = content.controller[member]
            for (let i = 0; i < model.length; ++i)
                if (model[i].value === value)
                    return i
            return 0
        }
        contentItem: RowLayout {
            spacing: 0
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: box.displayText
                textFormat: Text.PlainText
                font: Fonts.text_regular_2
                color: Colors.text_1
                elide: Text.ElideRight
            }
            HVIcon {
                source: IconSources.filled.arrow_color
                colorize: true
                color: Colors.text_7
                size: 12
            }
        }
        onActivated: index => {
            if (content.controller && model[index] && model[index].isEnabled)
                content.controller[member] = model[index].value
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 9

        TitleBox {
            id: nameBox
            title: "RECORDING NAME"
            Layout.fillWidth: true
            content: Component {
                TextInput {
                    objectName: "recordingNameInput"
                    verticalAlignment: TextInput.AlignVCenter
                    font: Fonts.text_regular_2
                    color: Colors.text_1
                    clip: true
                    maximumLength: 60
                    text: content.controller ? content.controller.recordingName : ""
                    onTextChanged: {
                        if (content.controller)
                            content.controller.recordingName = text
                        nameBox.counter = text.length + "/60"
                    }
                    Component.onCompleted: nameBox.counter = text.length + "/60"
                }
            }
        }

        RowLayout {
            spacing: 9
            Layout.fillWidth: true
            TitleBox {
                title: "RESOLUTION"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                content: Component {
                    RecComboBox {
                        objectName: "resolutionBox"
                        member: "resolution"
                        model: content.controller ? content.controller.resolutionList : []
                    }
                }
            }
            TitleBox {
                title: "FRAME RATE"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                content: Component {
                    RecComboBox {
                        objectName: "frameRateBox"
                        member: "frameRate"
                        model: content.controller ? content.controller.frameRateList : []
                    }
                }
            }
        }

        RowLayout {
            spacing: 9
            Layout.fillWidth: true
            TitleBox {
                title: "COLOR FORMAT"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                content: Component {
                    RecComboBox {
                        objectName: "colorFormatBox"
                        member: "colorFormat"
                        model: content.controller ? content.controller.colorFormatList : []
                    }
                }
            }
            TitleBox {
                title: "AUDIO CHANNEL LAYOUT"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                content: Component {
                    RecComboBox {
                        objectName: "audioChannelLayoutBox"
                        member: "audioChannelLayout"
                        model: content.controller ? content.controller.audioChannelLayoutList : []
                    }
                }
            }
        }

        TitleBox {
            title: "LAYOUT"
            Layout.fillWidth: true
            content: Component {
                RecComboBox {
                    objectName: "recordingLayoutBox"
                    member: "recordingLayout"
                    model: content.controller ? content.controller.recordingLayoutList : []
                }
            }
        }

        // A drawing of the chosen layout.
        Rectangle {
            objectName: "layoutPreview"
            Layout.fillWidth: true
            Layout.preferredHeight: 171
            color: Colors.recording_layout_preview
            radius: 3
            readonly property int layout: content.controller ? content.controller.recordingLayout : 0

            ColumnLayout {
                objectName: "activeSpeakerDrawing"
                visible: parent.layout === StartRecordingModalContent.RecordingLayout.ActiveSpeaker
                anchors.fill: parent
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                spacing: 6
                Row {
                    spacing: 4
                    Layout.alignment: Qt.AlignHCenter
                    Repeater {
                        model: 5
                        Rectangle { width: 36; height: 24; radius: 3; color: Colors.background_light_10 }
                    }
                }
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 221
                    Layout.preferredHeight: 116
                    radius: 3
                    color: Colors.background_light_10
                }
            }

            GridLayout {
                objectName: "gridDrawing"
                visible: parent.layout === StartRecordingModalContent.RecordingLayout.Grid
                anchors.fill: parent
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                rowSpacing: 6
                columnSpacing: 6
                columns: Math.round(sizeSlider.value)
                rows: Math.round(sizeSlider.value)
                Repeater {
                    objectName: "gridTiles"
                    model: content.maxThumbnailCount
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: 3
                        color: Colors.background_light_10
                    }
                }
            }

            Rectangle {
                objectName: "streamOnlyDrawing"
                visible: parent.layout === StartRecordingModalContent.RecordingLayout.StreamOnly
                anchors.fill: parent
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                radius: 3
                color: Colors.background_light_10
            }
        }

        // The grid size: kept, not offered.
        RowLayout {
            visible: false
            Layout.fillWidth: true
            HVLabel {
                text: "SIZE"
                font: Fonts.overline_medium
                color: Colors.text_6
            }
            Slider {
                id: sizeSlider
                objectName: "gridSizeSlider"
                Layout.fillWidth: true
                from: 2
                to: 5
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: content.controller ? Math.round(Math.sqrt(content.controller.maxThumbnailCount)) : 5
                background: Rectangle {
                    x: sizeSlider.leftPadding
                    y: sizeSlider.topPadding + sizeSlider.availableHeight / 2 - height / 2
                    width: sizeSlider.availableWidth
                    height: 1
                    color: Colors.text_6
                }
                handle: Rectangle {
                    x: sizeSlider.leftPadding + sizeSlider.visualPosition * (sizeSlider.availableWidth - width)
                    y: sizeSlider.topPadding + sizeSlider.availableHeight / 2 - height / 2
                    width: 8
                    height: 8
                    radius: 4
                    color: Colors.slider_handle
                }
            }
        }
    }
}
