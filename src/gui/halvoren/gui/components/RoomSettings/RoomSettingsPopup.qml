import QtQuick
import QtQuick.Layouts
import gui

// The room settings popup: create a room (organisation, name, access) or edit one (name, access).
HVBackdrop {
    id: roomSettingsPopup
    objectName: "roomSettingsPopup"
    anchors.fill: parent
    enabled: !roomSettingsController.settingsState.isLoading
    onClose: roomSettingsController.RoomSettingsPopupDeleted()

    Rectangle {
        id: panel
        color: Colors.background_theme_dark
        radius: 6
        width: roomSettingsController.width
        height: roomSettingsController.height
        Component.onCompleted: {
            x = (roomSettingsPopup.width - width) / 2
            y = (roomSettingsPopup.height - height) / 2
        }

        HVDragHandler {}

        RoomSettingsController {
            id: roomSettingsController
            objectName: "roomSettingsController"
            width: childrenRect.width
            height: childrenRect.height

            function confirm() {
                if (accessBox.currentIndex < 0)
                    return
                const value = accessBox.currentValue === 1
                if (isNewRoom)
                    createRoom(roomNameInput.text, value)
                else
                    editRoom(roomNameInput.text, value)
            }

            ColumnLayout {
                spacing: 15

                RowLayout {
                    Layout.topMargin: 5
                    Layout.preferredHeight: 36
                    Layout.fillWidth: true
                    Text {
                        objectName: "roomSettingsTitle"
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        text: roomSettingsController.isNewRoom ? "Create room" : "Room setup"
                        font: Fonts.text_medium_1
                        color: Colors.text_1
                    }
                    Item { Layout.fillWidth: true }
                    HVButtons.IconButton {
                        Layout.rightMargin: 10
                        iconSource: IconSources.filled.close_window
                        iconWidth: 16
                        iconHeight: 16
                        onClicked: roomSettingsController.RoomSettingsPopupDeleted()
                    }
                }

                ColumnLayout {
                    Layout.topMargin: 5
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    spacing: 15

                    HVComboBox {
                        id: organizationBox
                        objectName: "organizationBox"
                        boxTitle: "Organization"
                        smallLayout: true
                        Layout.preferredWidth: 300
                        visible: roomSettingsController.isNewRoom
                        model: roomSettingsController.organizationList
                        textRole: "name"
                        valueRole: "stringValue"
                        currentIndex: indexOfValue(roomSettingsController.credit)
                        font: Fonts.heading_regular_7
                        showIcon: false
                        popoutRadius: 0
                        popoutBorderColor: Colors.transparent
                        entryBackgroundHighlightColor: Colors.comboBox_hover
                        entryVerticalPadding: 4
                        onActivated: function(index) { roomSettingsController.credit = model[index].stringValue }
                    }

                    Rectangle {
                        Layout.preferredWidth: accessBox.width
                        Layout.preferredHeight: 52
                        border.width: 1
                        border.color: Colors.background_light_20
                        radius: 3
                        color: Colors.transparent
                        Text {
                            x: 18
                            y: 6
                            text: "Room name"
                            font: Fonts.heading_regular_7
                            color: Colors.text_6
                        }
                        Item {
                            x: 18
                            y: 24
                            width: accessBox.width - 70
                            height: Fonts.heading_regular_7.pixelSize + 10
                            clip: true
                            TextInput {
                                id: roomNameInput
                                objectName: "roomNameInput"
                                anchors.fill: parent
                                font: Fonts.heading_regular_7
                                color: Colors.text_1
                                maximumLength: 80
                                autoScroll: true
                                text: roomSettingsController.roomName
                                onTextChanged: roomSettingsController.roomName = text
                            }
                        }
                        Text {
                            objectName: "roomNameCounter"
                            anchors.right: parent.right
                            anchors.rightMargin: 5
                            anchors.verticalCenter: parent.verticalCenter
                            text: roomNameInput.text.length + "/80"
                            font: Fonts.heading_regular_7
                            color: Colors.text_6
                        }
                    }

                    HVComboBox {
                        id: accessBox
                        objectName: "accessBox"
                        boxTitle: "Room access"
                        smallLayout: true
                        Layout.preferredWidth: 300
                        model: roomSettingsController.privacyList
                        textRole: "name"
                        valueRole: "value"
                        currentIndex: roomSettingsController.privacyList.length === 0 ? -1
                                      : indexOfValue(roomSettingsController.isPublic ? 1 : 0)
                        font: Fonts.heading_regular_7
                        showIcon: false
                        popoutRadius: 0
                        popoutBorderColor: Colors.transparent
                        entryBackgroundHighlightColor: Colors.comboBox_hover
                        entryVerticalPadding: 4
                    }
                }

                RowLayout {
                    Layout.topMargin: 15
                    Layout.bottomMargin: 20
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    Layout.preferredHeight: 40
                    spacing: 17
                    Item { Layout.fillWidth: true }
                    HVBackgroundButton {
                        objectName: "roomSettingsCancel"
                        buttonText: "CANCEL"
                        size: HVBackgroundButton.Size.Medium
                        theme: HVBackgroundButton.Theme.Dark
                        onClicked: roomSettingsController.RoomSettingsPopupDeleted()
                    }
                    HVBackgroundButton {
                        objectName: "roomSettingsConfirm"
                        buttonText: roomSettingsController.isNewRoom ? "CREATE" : "SAVE"
                        size: HVBackgroundButton.Size.Medium
                        theme: HVBackgroundButton.Theme.Light
                        enabled: !roomSettingsController.settingsState.isLoading
                        onClicked: roomSettingsController.confirm()
                    }
                }
            }
        }
    }
}
