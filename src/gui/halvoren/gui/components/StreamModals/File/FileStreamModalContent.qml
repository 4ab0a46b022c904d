import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import gui

// The form of the media-file and URL modal: the location, the stream's options, the bit rate, who
// may steer playback, and the settings' export and import.
Item {
    id: content

    property var controller
    readonly property bool isURLStream: !!controller && controller.isURL

    component FileComboBox: HVStreamComboBox {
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

            Rectangle {
                objectName: "urlBox"
                visible: content.isURLStream
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                radius: 3
                color: Colors.background_theme_dark
                border.width: 1
                border.color: Colors.background_light_20
                TextInput {
                    id: urlFileInput
                    objectName: "urlFileInput"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    enabled: !!content.controller && !content.controller.displayFileName
                    font: Fonts.heading_regular_7
                    color: Colors.text_1
                    maximumLength: 400
                    clip: true
                    onTextChanged: {
                        if (!content.controller || content.controller.displayFileName)
                            return
                        if (text !== content.controller.fileLocation) {
                            content.controller.fileLocation = text
                            checkFileTimer.start()
                        }
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: urlFileInput.text === ""
                        text: "Paste public URL to stream video"
                        color: Colors.background_light_40
                        font: Fonts.heading_regular_7
                    }
                }
                Timer {
                    id: checkFileTimer
                    objectName: "checkFileTimer"
                    interval: 1000
                    repeat: false
                    onTriggered: content.controller.readVideoFileMetadata()
                }
            }
            Text {
                objectName: "urlProblem"
                visible: text !== ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font: Fonts.text_medium_2
                color: Colors.system_error_5
                text: content.controller ? content.controller.locationProblem : ""
            }
            HVExternalURLText {
                visible: content.isURLStream
                content: "Not all URLs and formats supported "
                link: "<a href=\"" + (content.controller ? content.controller.helpLink : "") + "\" style=\"color:" + Colors.text_1
                      + ";\">More info</a>."
            }

            Rectangle {
                objectName: "fileBox"
                visible: !content.isURLStream
                Layout.fillWidth: true
                Layout.preferredHeight: 150
                color: Colors.background_light_10
                border.width: 1
                border.color: Colors.background_light_20
                Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.InOutQuad } }

                HVBackgroundButton {
                    objectName: "browseFilesButton"
                    anchors.centerIn: parent
                    visible: !!content.controller && content.controller.fileLocation === ""
                    buttonText: "Browse files"
                    size: HVBackgroundButton.Size.Large
                    onClicked: fileDialog.open()
                }
                Column {
                    id: selected
                    visible: !!content.controller && content.controller.fileLocation !== ""
                    anchors.top: parent.top
                    anchors.topMargin: 30
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 50
                    anchors.rightMargin: 50
                    Text {
                        text: "File selected"
                        color: Colors.text_8
                        font: Fonts.heading_regular_7
                    }
                    Text {
                        objectName: "selectedFilePath"
                        width: Math.min(parent.width, parent.parent.width - 100)
                        text: content.controller ? content.controller.fileLocation : ""
                        color: Colors.text_1
                        font: Fonts.heading_regular_7
                        elide: Text.ElideLeft
                    }
                }
                HVBackgroundButton {
                    objectName: "clearFileButton"
                    visible: selected.visible
                    anchors.top: selected.bottom
                    anchors.topMargin: 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    buttonText: "Clear"
                    size: HVBackgroundButton.Size.Large
                    theme: HVBackgroundButton.Theme.Dark
                    onClicked: {
                        content.controller.fileLocation = ""
                        content.controller.readVideoFileMetadata()
                    }
                }
                FileDialog {
                    id: fileDialog
                    title: "Select video file"
                    modality: Qt.platform.os === "osx" ? Qt.NonModal : Qt.WindowModal
                    nameFilters: ["Video Files (*.3g2 *.3gp *.3gp2 *.3gpp *.amv *.asf *.avi *.bik *.bin *.crf *.dav *.divx *.drc *.dv *.dvr *.ms *.evo *.f4v *.flv *.gvi *.gxf *.iso *.m1v *.m2v *.m2t *.m2ts *.m4v *.mkv *.mov *.mp2 *.mp2v *.mp4 *.mp4v *.mpe *.mpeg *.mpeg1 *.mpeg2 *.mpeg4 *.mpg *.mpv2 *.mts *.mtv *.mxf *.mxg *.nsv *.nuv *.ogg *.ogm *.ogv *.ogx *.ps *.rec *.rm *.rmvb *.rpl *.thp *.tod *.tp *.ts *.tts *.txd *.vob *.vro *.webm *.wm *.wmv *.wtv *.xesc)", "All Files (*)"]
                    onAccepted: content.chooseFile(selectedFile.toString())
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                FileComboBox {
                    objectName: "resolutionBox"
                    boxTitle: "Resolution"
                    fillHalfWidth: true
                    model: content.controller ? content.controller.resolutionList : []
                    currentIndex: content.controller ? indexOfValue(content.controller.resolutionSelected) : 1
                    onActivated: content.controller.resolutionSelected = model[currentIndex].value
                }
                FileComboBox {
                    id: frameRateBox
                    objectName: "frameRateBox"
                    boxTitle: "Frame rate (fps)"
                    fillHalfWidth: true
                    displayText: ""
                    model: content.controller ? content.controller.frameRateList : []
                    onActivated: {
                        content.controller.frameRateSelected = model[currentIndex].value
                        content.controller.selectDefaultFrameRateOption(currentIndex === 0)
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
                Layout.fillWidth: true
                spacing: 10
                FileComboBox {
                    objectName: "pixelFormatBox"
                    boxTitle: "Pixel format"
                    fillHalfWidth: true
                    model: content.controller ? content.controller.pixelFormatList : []
                    currentIndex: content.controller ? indexOfValue(content.controller.pixelFormatSelected) : 0
                    onActivated: content.controller.pixelFormatSelected = model[currentIndex].value
                }
                HVToggle {
                    objectName: "hardwareAccelerationToggle"
                    checked: !!content.controller && content.controller.enableTessalineScaling
                    onClicked: content.controller.enableTessalineScaling = !content.controller.enableTessalineScaling
                }
                Text {
                    Layout.fillWidth: true
                    // Asks no more than the half-width picker beside it: they share what is left.
                    Layout.preferredWidth: 0
                    text: "Use hardware acceleration"
                    font: Fonts.text_medium_2
                    color: Colors.text_1
                    elide: Text.ElideRight
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                FileComboBox {
                    objectName: "sampleRateBox"
                    boxTitle: "Audio sample rate"
                    fillHalfWidth: true
                    model: content.controller ? content.controller.audioSampleRateList : []
                    currentIndex: content.controller ? indexOfValue(content.controller.audioSampleRateSelected) : 0
                    onActivated: content.controller.audioSampleRateSelected = model[currentIndex].value
                }
                FileComboBox {
                    objectName: "channelLayoutBox"
                    boxTitle: "Audio channel layout"
                    fillHalfWidth: true
                    model: content.controller ? content.controller.audioChannelLayoutList : []
                    currentIndex: content.controller ? indexOfValue(content.controller.audioChannelLayoutSelected) : 0
                    onActivated: content.controller.audioChannelLayoutSelected = model[currentIndex].value
                }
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
                sliderWidth: 250
                textBoxWidth: 250
                minBitRate: content.controller ? content.controller.minBitRate : 0
                maxBitRate: content.controller ? content.controller.maxBitRate : 0
                controller: content.controller
            }

            FileComboBox {
                objectName: "playbackPrivilegesBox"
                boxTitle: "Playback control privileges"
                visible: !(content.controller && content.controller.isStreamOnlyMode)
                model: content.controller ? content.controller.playbackPrivilegesList : []
                currentIndex: content.controller ? indexOfValue(content.controller.playbackPrivilegesSelected) : 0
                onActivated: content.controller.playbackPrivilegesSelected = model[currentIndex].value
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

    // A file dialog's answer, a file URL, as the path it names.
    function chooseFile(url) {
        let path = url
        if (path.startsWith("file://")) {
            path = path.substring(7)
            if (Qt.platform.os === "windows" && path.startsWith("/"))
                path = path.substring(1)
        }
        controller.fileLocation = decodeURIComponent(path)
        controller.readVideoFileMetadata()
    }
}
