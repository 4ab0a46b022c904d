import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The room invites popup's body: links, invited people and the invite field.
RoomAccessSettingsController {
    id: controller
    objectName: "roomAccessController"
    width: 438
    height: body.height

    property var pendingInvites: []
    property bool showError: false
    readonly property alias invitesInput: invitesInput
    readonly property bool contributorsSelected: contributorsButton.checked || !controller.roomIsViewOnly

    readonly property var emailPattern: /^[a-zA-Z0-9.!#$%&'*+\/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)+$/

    // Valid addresses become chips; invalid ones stay in the field, with the error shown.
    function addInvites(text) {
        const pieces = text.split(/[,\s]/).filter(function(piece) { return piece.length > 0 })
        const valid = pieces.filter(function(piece) { return emailPattern.test(piece) })
        const invalid = pieces.filter(function(piece) { return !emailPattern.test(piece) })
        pendingInvites = pendingInvites.concat(valid)
        if (invalid.length > 0) {
            invitesInput.text = invalid.join(", ")
            showError = true
        } else {
            invitesInput.text = ""
            showError = false
        }
    }

    function save() {
        if (invitesInput.text.length > 0) {
            addInvites(invitesInput.text)
            invitesInput.text = ""
            showError = false
        }
        // The chips stay until the service took them (RoomInvitesAdded).
        if (pendingInvites.length > 0)
            controller.addRoomInvites(pendingInvites, contributorsSelected ? 0 : 1)
    }

    Component.onCompleted: controller.RoomInvitesAdded.connect(function() { controller.pendingInvites = [] })

    TextEdit {
        id: clipboardHelper
        visible: false
    }
    function copyToClipboard(text) {
        clipboardHelper.text = text
        clipboardHelper.selectAll()
        clipboardHelper.copy()
    }

    Column {
        id: body
        width: parent.width
        spacing: 12

        Row {
            spacing: 9
            Column {
                width: 213
                spacing: 4
                Text { text: "Room link"; font: Fonts.text_regular_2; color: Colors.text_6 }
                Rectangle {
                    width: parent.width
                    height: 28
                    border.width: 1
                    border.color: Colors.background_light_20
                    radius: 3
                    color: Colors.transparent
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        HVTextElide {
                            objectName: "roomLinkText"
                            text: controller.roomLink
                            font: Fonts.text_regular_2
                            tooltipWidth: 200
                            maxNameLength: 170
                            Layout.fillWidth: true
                        }
                        HVButtons.IconButton {
                            objectName: "copyRoomLinkButton"
                            // Inside the 28-pixel box: the style's padding would make it taller and cut the icon.
                            padding: 6
                            verticalPadding: 6
                            iconSource: IconSources.outline.link
                            iconWidth: 16
                            iconHeight: 16
                            onClicked: {
                                controller.copyToClipboard(controller.roomLink)
                                controller.showCopyToast()
                            }
                        }
                    }
                }
            }
            Column {
                objectName: "singleUseColumn"
                width: 213
                spacing: 4
                visible: controller.roomSpecialInviteAvailable
                Text {
                    objectName: "singleUseLabel"
                    text: controller.roomSpecialInviteExpiration > 0
                          ? qsTr("Room link (single-use, expires in %1m)").arg(controller.roomSpecialInviteExpiration)
                          : qsTr("Room link (single-use)")
                    font: Fonts.text_regular_2
                    color: Colors.text_6
                }
                Rectangle {
                    width: parent.width
                    height: 28
                    border.width: 1
                    border.color: Colors.background_light_20
                    radius: 3
                    color: Colors.transparent
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        HVTextElide {
                            text: controller.roomSpecialInvite
                            font: Fonts.text_regular_2
                            tooltipEnabled: false
                            maxNameLength: 170
                            Layout.fillWidth: true
                        }
                        HVButtons.IconButton {
                            objectName: "copySingleUseLinkButton"
                            // Inside the 28-pixel box: the style's padding would make it taller and cut the icon.
                            padding: 6
                            verticalPadding: 6
                            visible: controller.roomSpecialInviteAvailable
                            iconSource: IconSources.outline.link
                            iconWidth: 16
                            iconHeight: 16
                            // Copied by the controller once the link's activation went through.
                            onClicked: controller.activateRoomInvite()
                        }
                    }
                }
            }
        }

        RowLayout {
            width: parent.width
            Text { text: "User"; font: Fonts.text_regular_2; color: Colors.text_6; Layout.fillWidth: true }
            Item {
                Layout.preferredWidth: 142
                height: 16
                Text { text: "Role"; font: Fonts.text_regular_2; color: Colors.text_6 }
            }
        }
        Rectangle {
            width: parent.width
            height: 184
            border.width: 1
            border.color: Colors.background_light_10
            radius: 3
            color: Colors.transparent
            ListView {
                id: inviteListView
                objectName: "inviteListView"
                anchors.fill: parent
                anchors.topMargin: 6
                anchors.bottomMargin: 10
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 10
                clip: true
                model: controller.inviteList
                ScrollBar.vertical: HVScrollBar { id: listScrollBar; frame: inviteListView }
                WheelHandler { onWheel: (wheel) => listScrollBar.scrollElements(wheel) }
                delegate: RowLayout {
                    width: 414
                    height: 22
                    Text {
                        Layout.preferredWidth: 281
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: modelData.email !== undefined ? modelData.email : modelData.name
                        font: Fonts.text_regular_2
                        color: Colors.text_1
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.role === 0 ? "Contributor" : modelData.role === 1 ? "Viewer" : "Unknown role"
                        font: Fonts.text_regular_2
                        color: Colors.text_8
                    }
                    HVButtons.IconButton {
                        visible: modelData.name === undefined
                        iconSource: IconSources.filled.close_window
                        iconWidth: 12
                        iconHeight: 12
                        onClicked: controller.removeRoomInvite(modelData.email, modelData.role)
                    }
                }
            }
        }

        Row {
            spacing: 12
            Text {
                text: "Invite"
                font: Fonts.text_regular_2
                color: controller.showError ? Colors.system_warning_1 : Colors.text_1
            }
            HVRadioButton {
                id: contributorsButton
                buttonText: "Contributors"
                checked: true
                visible: controller.roomIsViewOnly
                onClicked: { checked = true; viewersButton.checked = false }
            }
            HVRadioButton {
                id: viewersButton
                buttonText: "Viewers"
                visible: controller.roomIsViewOnly
                onClicked: { checked = true; contributorsButton.checked = false }
            }
        }

        Rectangle {
            width: parent.width
            height: 94
            border.width: controller.showError ? 2 : 1
            border.color: controller.showError ? Colors.system_warning_1 : Colors.background_light_10
            radius: 3
            color: Colors.transparent
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    invitesInput.forceActiveFocus()
                    chipFlick.contentY = Math.max(0, chipFlow.height - chipFlick.height)
                }
            }
            Flickable {
                id: chipFlick
                anchors.fill: parent
                anchors.margins: 6
                clip: true
                contentHeight: chipFlow.height
                ScrollBar.vertical: HVScrollBar { id: chipScrollBar; frame: chipFlick }
                WheelHandler { onWheel: (wheel) => chipScrollBar.scrollElements(wheel) }
                Flow {
                    id: chipFlow
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: controller.pendingInvites
                        Rectangle {
                            objectName: "inviteChip"
                            height: 22
                            radius: 20
                            color: Colors.background_light_10
                            width: chipRow.width + 16
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 4
                                Text {
                                    text: modelData
                                    width: Math.min(implicitWidth, 140)
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                    font: Fonts.text_regular_2
                                    color: Colors.text_1
                                }
                                HVButtons.IconButton {
                                    iconSource: IconSources.filled.close_window
                                    iconWidth: 10
                                    iconHeight: 10
                                    noPadding: true
                                    onClicked: {
                                        const list = controller.pendingInvites.slice()
                                        list.splice(list.indexOf(modelData), 1)
                                        controller.pendingInvites = list
                                    }
                                }
                            }
                        }
                    }
                    TextField {
                        id: invitesInput
                        objectName: "invitesInput"
                        width: 300
                        height: 20
                        padding: 0
                        maximumLength: 250
                        color: Colors.text_1
                        font: Fonts.text_regular_2
                        background: null
                        placeholderText: text.length === 0 && controller.pendingInvites.length === 0
                                         ? "Enter email addresses separated by commas." : ""
                        placeholderTextColor: Colors.text_6
                        onTextChanged: {
                            if (text.length > 0 && /[,\s]/.test(text))
                                controller.addInvites(text)
                            else if (text.length === 0)
                                controller.showError = false
                        }
                        onAccepted: if (text.length > 0) controller.addInvites(text)
                        Keys.onPressed: function(event) {
                            if (event.key === Qt.Key_Backspace && text.length === 0 && controller.pendingInvites.length > 0) {
                                const list = controller.pendingInvites.slice()
                                const last = list.pop()
                                controller.pendingInvites = list
                                text = last
                                event.accepted = true
                            }
                        }
                    }
                }
            }
        }

        Text {
            objectName: "inviteError"
            visible: controller.showError
            text: "Please enter a valid email address"
            font: Fonts.text_regular_2
            color: Colors.system_warning_1
        }

        Row {
            anchors.right: parent.right
            topPadding: controller.showError ? -6 : 15
            bottomPadding: 15
            spacing: 17
            HVBackgroundButton {
                objectName: "inviteClearButton"
                buttonText: "CLEAR"
                size: HVBackgroundButton.Size.Medium
                theme: HVBackgroundButton.Theme.Dark
                onClicked: {
                    invitesInput.text = ""
                    controller.pendingInvites = []
                    controller.showError = false
                }
            }
            HVBackgroundButton {
                objectName: "inviteSaveButton"
                buttonText: "SAVE"
                size: HVBackgroundButton.Size.Medium
                theme: HVBackgroundButton.Theme.Light
                enabled: controller.pendingInvites.length > 0
                onClicked: controller.save()
            }
        }
    }
}
