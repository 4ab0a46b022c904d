import QtQuick
import QtQuick.Layouts
import gui

// The user's camera, microphone and speaker with the camera's preview and the microphone's level. In
// the lobby (with its controller) the preview sits left of the pickers and the room's link, and the
// Stream Only Mode switch is offered; in the room's modal (the handler's isModalLayout) everything is
// stacked in one column with the push-to-talk row. Every choice lives in the handler.
RowLayout {
    id: deviceSettings

    property var handler: null
    property var controller: null
    readonly property int noneIndex: -1
    property var roomMode: controller ? controller.roomMode : (handler ? handler.roomMode : Types.RoomMode.Conference)
    readonly property bool isConferenceMode: roomMode === Types.RoomMode.Conference
    readonly property bool isStreamOnlyMode: roomMode === Types.RoomMode.StreamOnly
    readonly property bool isViewOnlyMode: roomMode === Types.RoomMode.ViewOnly
    readonly property bool isSmallLayout: handler ? handler.isModalLayout : false
    readonly property var iconNamespace: isSmallLayout ? IconSources.filled : IconSources.outline
    // The preview's buttons, which the pickers' icons press too.
    readonly property var previewMicButton: micButton
    readonly property var previewCamButton: camButton
    // The microphone shows as on only while there is one to hear: the choice alone says nothing on a
    // computer without a microphone.
    readonly property bool micOn: handler !== null && handler.hasMic && handler.isMicEnabled

    spacing: 0

    component StreamOnlyToggle: RowLayout {
        visible: !deviceSettings.isSmallLayout && !deviceSettings.isViewOnlyMode
        spacing: 0
        HVLabel {
            Layout.rightMargin: 15
            text: "Stream Only Mode"
            font: Fonts.text_medium_1
            color: deviceSettings.isStreamOnlyMode ? Colors.text_1 : Colors.text_6
        }
        HVToggle {
            objectName: "streamOnlySwitch"
            checked: deviceSettings.isStreamOnlyMode
            onClicked: {
                if (!deviceSettings.controller)
                    return
                if (deviceSettings.isStreamOnlyMode)
                    deviceSettings.controller.roomMode = Types.RoomMode.Conference
                else if (deviceSettings.isConferenceMode)
                    deviceSettings.controller.roomMode = Types.RoomMode.StreamOnly
            }
        }
    }

    component BlackFade: Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: "black" }
        }
    }

    GridLayout {
        id: grid
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.maximumWidth: deviceSettings.isSmallLayout ? 314 : 1025
        columns: deviceSettings.isSmallLayout ? 1 : 2
        rowSpacing: deviceSettings.isSmallLayout ? 9 : 0
        columnSpacing: 0

        Item {
            id: previewCell
            objectName: "previewCell"
            visible: !deviceSettings.isViewOnlyMode
            Layout.column: 0
            Layout.row: 0
            Layout.rowSpan: deviceSettings.isSmallLayout ? 1 : 4
            Layout.preferredWidth: deviceSettings.isSmallLayout ? 282 : 500
            Layout.preferredHeight: deviceSettings.isSmallLayout ? 168 : 280
            Layout.rightMargin: deviceSettings.isSmallLayout ? 0 : 60
            Layout.alignment: deviceSettings.isSmallLayout ? Qt.AlignHCenter : Qt.AlignLeft

            Rectangle {
                anchors.fill: parent
                anchors.margins: -5
                color: Colors.background_theme_dark
                border.color: Colors.background_light_10
                border.width: 1
                radius: 6
            }

            Item {
                objectName: "streamOnlyCard"
                anchors.fill: parent
                visible: deviceSettings.isStreamOnlyMode && !deviceSettings.isSmallLayout
                BlackFade {}
                HVLabel {
                    anchors.centerIn: parent
                    horizontalAlignment: Text.AlignHCenter
                    text: "Your webcam will not display in the room\nwhile in Stream Only Mode"
                    font: Fonts.heading_regular_7
                    color: Colors.text_6
                }
                RowLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    Item { Layout.fillWidth: true }
                    StreamOnlyToggle {}
                }
            }

            VideoFrame {
                id: capturer
                objectName: "capturerController"
                anchors.fill: parent
                z: 2
                // Over the room's own video (stage 0, tiles 1): drawn beneath the modal's QML, it
                // would otherwise be covered by the pictures under the modal.
                sourceZOrder: 2
                visible: !deviceSettings.isStreamOnlyMode

                VideoFrameRenderer {
                    anchors.fill: parent
                    visible: deviceSettings.handler !== null
                             && deviceSettings.handler.selectedCameraId !== deviceSettings.noneIndex
                             && capturer.frameAvailable
                    borderRadius: 6
                }
                BlackFade {
                    visible: !deviceSettings.isSmallLayout
                }
                RowLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    spacing: 0

                    Item {
                        visible: deviceSettings.isSmallLayout
                        Layout.fillWidth: true
                    }
                    HVToolBarButton {
                        id: micButton
                        objectName: "previewMicButton"
                        Layout.leftMargin: deviceSettings.isSmallLayout ? 0 : 9
                        buttonSize: 42
                        iconSize: 20
                        disabled: !deviceSettings.handler || !deviceSettings.handler.hasMic
                        iconSource: deviceSettings.micOn ? IconSources.outline.microphone : IconSources.outline.microphone_crossed
                        buttonDown: deviceSettings.handler ? !deviceSettings.micOn : false
                        micLevel: deviceSettings.handler ? deviceSettings.handler.micVolume : 0
                        // The button flips its own pressed look on a click: it is put back to the handler's.
                        onIconSourceChanged: buttonDown = deviceSettings.handler ? !deviceSettings.micOn : false
                        onClicked: if (!disabled) deviceSettings.handler.isMicEnabled = !deviceSettings.handler.isMicEnabled
                    }
                    HVToolBarButton {
                        id: camButton
                        objectName: "previewCamButton"
                        Layout.leftMargin: 15
                        buttonSize: 42
                        iconSize: 20
                        disabled: !deviceSettings.handler || deviceSettings.handler.selectedCameraId === deviceSettings.noneIndex
                        iconSource: deviceSettings.handler && deviceSettings.handler.isCameraEnabled
                                    ? IconSources.outline.camera : IconSources.outline.camera_crossed
                        buttonDown: deviceSettings.handler ? !deviceSettings.handler.isCameraEnabled : false
                        onIconSourceChanged: buttonDown = deviceSettings.handler ? !deviceSettings.handler.isCameraEnabled : false
                        onClicked: if (!disabled) deviceSettings.handler.isCameraEnabled = !deviceSettings.handler.isCameraEnabled
                    }
                    Item { Layout.fillWidth: true }
                    StreamOnlyToggle {}
                }
            }
        }

        MicComboBox {
            panel: deviceSettings
            Layout.row: deviceSettings.isSmallLayout ? 1 : 0
            Layout.topMargin: deviceSettings.isSmallLayout ? 6 : 0
        }
        CameraComboBox {
            panel: deviceSettings
            Layout.row: deviceSettings.isSmallLayout ? 2 : 1
        }
        SpeakerComboBox {
            panel: deviceSettings
            Layout.row: deviceSettings.isSmallLayout ? 3 : 2
        }

        Rectangle {
            id: linkBox
            objectName: "roomLinkRow"
            visible: !deviceSettings.isSmallLayout && !deviceSettings.isViewOnlyMode
            Layout.column: 1
            Layout.row: 3
            Layout.fillWidth: true
            Layout.maximumWidth: 465
            Layout.alignment: Qt.AlignHCenter
            implicitHeight: 48
            color: "transparent"
            border.color: Colors.background_light_20
            border.width: 1
            radius: 3

            readonly property bool copied: copyTimer.running
            readonly property color stateColor: copied ? Colors.text_8 : (linkArea.containsMouse ? Colors.text_6 : Colors.text_1)
            readonly property string elidedLink: deviceSettings.controller ? deviceSettings.controller.roomLink : "Room URL"

            RowLayout {
                anchors.fill: parent
                spacing: 0
                HVButtons.IconButton {
                    Layout.leftMargin: 9
                    Layout.rightMargin: 8
                    iconSource: IconSources.outline.link
                    iconWidth: 21
                    iconHeight: 21
                    iconColor: linkBox.stateColor
                }
                Rectangle {
                    Layout.fillHeight: true
                    implicitWidth: 1
                    color: Colors.background_light_20
                }
                TextInput {
                    id: linkText
                    objectName: "roomLink"
                    Layout.leftMargin: 18
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: !linkBox.copied
                    font: Fonts.heading_regular_6
                    color: linkBox.stateColor
                    selectionColor: Colors.text_6
                    clip: true
                    text: linkBox.copied ? "Link copied to clipboard" : linkMetrics.elidedText
                    TextMetrics {
                        id: linkMetrics
                        font: linkText.font
                        elide: Text.ElideRight
                        elideWidth: Math.max(0, linkText.width - 10)
                        text: linkBox.elidedLink
                    }
                }
            }
            MouseArea {
                id: linkArea
                objectName: "copyRoomLink"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (!deviceSettings.controller)
                        return
                    linkText.text = deviceSettings.controller.roomLink
                    linkText.selectAll()
                    linkText.copy()
                    linkText.deselect()
                    linkText.text = Qt.binding(() => linkBox.copied ? "Link copied to clipboard" : linkMetrics.elidedText)
                    if (!copyTimer.running)
                        copyTimer.start()
                }
            }
            Timer {
                id: copyTimer
                objectName: "linkCopyTimer"
                interval: 5000
            }
        }

        Rectangle {
            id: pushToTalkRow
            objectName: "pushToTalkRow"
            visible: deviceSettings.isSmallLayout && deviceSettings.isConferenceMode
            Layout.row: 4
            Layout.fillWidth: true
            Layout.leftMargin: 3
            Layout.topMargin: 1
            Layout.rightMargin: 2
            implicitHeight: 28
            color: "transparent"
            border.color: Colors.background_light_20
            border.width: 1
            radius: 3

            property bool armed: false
            property string message: ""

            RowLayout {
                anchors.fill: parent
                spacing: 0
                HVButtons.IconButton {
                    Layout.leftMargin: 3
                    Layout.rightMargin: 3
                    // Its icon's size: a button's own ground is higher than the row.
                    implicitWidth: 12
                    implicitHeight: 12
                    noPadding: true
                    iconSource: IconSources.filled.device
                    iconWidth: 12
                    iconHeight: 12
                    enabled: false
                    colorDisabled: Colors.text_1
                }
                Rectangle {
                    Layout.fillHeight: true
                    implicitWidth: 1
                    color: Colors.background_light_20
                }
                TextInput {
                    id: pushToTalkLabel
                    objectName: "pushToTalkLabel"
                    Layout.leftMargin: 18
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: false
                    font: Fonts.text_regular_2
                    color: pushToTalkRow.armed ? Colors.text_6 : Colors.text_1
                    text: pushToTalkRow.armed ? "Hold down any key"
                                              : (pushToTalkRow.message.length > 0 ? pushToTalkRow.message : "Push-to-talk")
                    // Armed, Escape too is a key to take, not a way out of the settings.
                    Keys.onShortcutOverride: event => { event.accepted = pushToTalkRow.armed }
                    Keys.onPressed: event => {
                        if (!pushToTalkRow.armed || !deviceSettings.handler)
                            return
                        deviceSettings.handler.pushToTalkKey = String(event.key)
                        pushToTalkRow.armed = false
                        pushToTalkRow.message = "Key " + deviceSettings.handler.getKeyName(event.key) + " successfully set"
                        confirmationTimer.restart()
                    }
                }
                HVLabelPill {
                    objectName: "pushToTalkKeyPill"
                    Layout.rightMargin: 9
                    visible: !confirmationTimer.running
                    implicitHeight: 16
                    textFont: Fonts.overline_regular
                    borderEnabled: false
                    mainColor: Colors.text_1
                    clickable: false
                    title: deviceSettings.handler ? deviceSettings.handler.getKeyName(Number(deviceSettings.handler.pushToTalkKey)).toUpperCase() : ""
                    Rectangle {
                        anchors.fill: parent
                        z: -1
                        radius: height / 2
                        color: Colors.background_light_5
                    }
                }
                HVLabelPill {
                    objectName: "pushToTalkResetPill"
                    Layout.rightMargin: 9
                    implicitHeight: 16
                    textFont: Fonts.overline_regular
                    borderEnabled: false
                    title: "Reset"
                    selected: pushToTalkRow.armed
                    mainColor: selected ? Colors.text_2 : Colors.text_1
                    Rectangle {
                        anchors.fill: parent
                        z: -1
                        radius: height / 2
                        color: parent.selected ? Colors.background_light_80 : Colors.background_light_5
                    }
                    onClicked: {
                        if (!pushToTalkRow.armed) {
                            pushToTalkRow.armed = true
                            pushToTalkLabel.forceActiveFocus()
                        } else {
                            pushToTalkRow.armed = false
                            if (deviceSettings.handler)
                                deviceSettings.handler.pushToTalkKey = ""
                            pushToTalkRow.message = "Push-to-talk disabled"
                            confirmationTimer.restart()
                        }
                    }
                }
            }
            Timer {
                id: confirmationTimer
                interval: 3000
                onTriggered: pushToTalkRow.message = ""
            }
        }
    }
}
