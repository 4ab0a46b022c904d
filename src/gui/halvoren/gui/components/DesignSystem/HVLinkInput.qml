import QtQuick
import QtQuick.Layouts
import gui

// "Join with room link": a button that turns into a link field with clear and go buttons. Judging the
// link is the owner's business (`onOpenLink`).
RowLayout {
    id: root

    property var buttonText: "Join with room link"
    property var placeholderText: "Paste link here"
    property var onOpenLink: undefined

    spacing: 0

    function openLink() {
        if (typeof root.onOpenLink === "function")
            root.onOpenLink(linkField.text)
    }

    HVActionButton {
        id: joinButton
        objectName: "joinButton"
        visible: !linkField.visible
        Layout.preferredWidth: 140
        Layout.preferredHeight: linkField.implicitHeight
        Layout.alignment: Qt.AlignHCenter
        actionText: root.buttonText
        actionTextClicked: root.buttonText
        font: Fonts.small_medium
        textColor: hovered ? Colors.text_2 : Colors.text_1
        buttonBackground: Rectangle {
            radius: 0
            border.width: 2
            border.color: Colors.text_1
            color: joinButton.hovered ? Colors.text_1 : Colors.transparent
        }
        // Opened, the field takes what is pasted or typed next.
        onClicked: {
            linkField.visible = true
            linkField.forceActiveFocus()
        }
    }

    HVFloatingLabel {
        id: linkField
        objectName: "linkField"
        visible: false
        Layout.fillWidth: true
        // The field has no width of its own: beside a filling neighbour (the dashboard's greeting)
        // it would shrink under its own buttons.
        Layout.minimumWidth: 260
        Layout.preferredWidth: 380
        placehoder: root.placeholderText
        textInputObjectName: "joinRoomLinkInput"
        maximumLength: 200
        onAccepted: root.openLink()

        accessoryView: Row {
            spacing: 10

            HVButtons.IconButton {
                objectName: "clearButton"
                anchors.verticalCenter: parent.verticalCenter
                iconSource: IconSources.filled.close_window
                iconWidth: 24
                iconHeight: 24
                noPadding: true
                onClicked: {
                    linkField.text = ""
                    linkField.visible = false
                }
            }

            HVButton {
                id: goButton
                objectName: "goButton"
                width: 40
                height: 40
                iconSource: IconSources.images.arrow
                iconColor: Colors.text_2
                colorNormal: Colors.text_2
                colorHovered: Colors.text_2
                buttonBackground: Rectangle {
                    color: goButton.hovered ? Colors.background_light_80 : Colors.text_1
                    border.width: 1
                    border.color: goButton.hovered ? Colors.background_light_80 : Colors.text_1
                }
                onClicked: root.openLink()
            }
        }
    }
}
