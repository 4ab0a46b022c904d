import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The chat's message entry: grows with its text from 42 to 267, sends on Enter, breaks the line on
// Shift+Enter, and edits an existing message while `isEditing` (discard and confirm in place of send).
// It keeps only the draft; what a send or a discard means is the panel's.
Item {
    id: root

    property var placehoder: "Type a message..."
    property var text: ""
    property var textInputObjectName: "chatMessage"
    property bool isEditing: false
    readonly property bool mouseOverChatInput: hoverArea.containsMouse || sendButton.hovered
                                               || discardButton.hovered || confirmButton.hovered
    readonly property alias textArea: textArea

    signal accepted()
    signal cancelled()

    height: 42
    Behavior on height {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    // Focus given to the entry (a message chosen to be modified) is the text's, with the cursor after
    // it, so that what is typed next edits the message.
    onActiveFocusChanged: {
        if (activeFocus) {
            textArea.forceActiveFocus()
            textArea.cursorPosition = textArea.length
        }
    }

    function cancel() {
        cancelled()
        textArea.focus = false
        isEditing = false
    }

    // One line keeps the least height; more grow with the text up to the most, then the text scrolls.
    function heightFor(contentHeight) {
        const lineHeight = textArea.font.pixelSize
        const lines = Math.round(contentHeight / lineHeight)
        return lines <= 1 ? 42 : Math.min(contentHeight + 22, 267)
    }

    Rectangle {
        id: outer
        anchors.fill: parent
        color: Colors.background_dark_100
        border.width: 1
        radius: 12

        Rectangle {
            id: inner
            objectName: "chatInputBox"
            anchors.fill: parent
            color: Colors.background_dark_60
            border.width: 1
            border.color: textArea.activeFocus || root.mouseOverChatInput || root.isEditing
                          ? Colors.background_light_40 : Colors.background_light_10
            radius: 12

            MouseArea {
                id: hoverArea
                anchors.fill: parent
                z: 9999
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
                cursorShape: enabled ? Qt.IBeamCursor : Qt.ArrowCursor
            }

            Item {
                id: region
                anchors.fill: parent
                anchors.topMargin: 6
                anchors.leftMargin: 15
                anchors.rightMargin: 9
                anchors.bottomMargin: 9

                Text {
                    objectName: "chatInputPlaceholder"
                    anchors.fill: parent
                    anchors.topMargin: 6
                    width: region.width
                    text: root.placehoder
                    font: Fonts.text_regular_2
                    color: Colors.text_6
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    visible: textArea.text === ""
                }

                Flickable {
                    id: scrollView
                    anchors.fill: parent
                    anchors.topMargin: 6
                    contentHeight: textArea.contentHeight
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    TextArea.flickable: null

                    TextArea {
                        id: textArea
                        objectName: root.textInputObjectName
                        width: scrollView.width - editButtons.width
                        height: Math.max(scrollView.height, contentHeight)
                        text: root.text
                        font: Fonts.text_regular_2
                        color: Colors.text_10
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        background: null
                        padding: 0
                        leftPadding: 0
                        rightPadding: 0
                        topPadding: 0
                        bottomPadding: 0
                        enabled: root.enabled

                        onTextChanged: {
                            if (root.text !== text)
                                root.text = text
                        }
                        onContentHeightChanged: {
                            const next = root.heightFor(contentHeight)
                            if (root.height !== next)
                                root.height = next
                        }
                        onCursorRectangleChanged: {
                            scrollView.contentY = Math.max(0, cursorRectangle.y + cursorRectangle.height - scrollView.height)
                        }

                        Keys.onPressed: function(event) {
                            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                if (event.modifiers & Qt.ShiftModifier) {
                                    textArea.insert(textArea.cursorPosition, "\n")
                                } else {
                                    root.accepted()
                                    root.isEditing = false
                                }
                                event.accepted = true
                            } else if (event.key === Qt.Key_Escape) {
                                // Nothing typed and nothing edited: the key is the room's (it closes
                                // the panel).
                                event.accepted = root.isEditing || textArea.length > 0
                                if (event.accepted)
                                    root.cancel()
                            }
                        }

                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: function(eventPoint) {
                                contextMenu.x = eventPoint.position.x
                                contextMenu.y = eventPoint.position.y
                                contextMenu.open()
                            }
                        }
                    }

                    WheelHandler {
                        onWheel: function(event) { inputScrollBar.scrollElements(event) }
                    }

                    ScrollBar.vertical: HVScrollBar {
                        id: inputScrollBar
                        frame: scrollView
                        isScrollBarNeeded: root.height < textArea.contentHeight
                        anchors.rightMargin: 10
                    }
                }

                HVDropdownPopup {
                    id: contextMenu
                    objectName: "chatInputContextMenu"
                    popupContent: HVDropdownBase {
                        size: HVDropdownBase.Size.Small
                        theme: HVDropdownBase.Theme.Dark
                        dropdownItem: ColumnLayout {
                            spacing: 0
                            HVDropdownItem {
                                objectName: "pasteRow"
                                Layout.fillWidth: true
                                type: HVDropdownItem.Type.MenuItem
                                size: HVDropdownItem.Size.Small
                                buttonText: "Paste"
                                onClicked: {
                                    textArea.paste()
                                    contextMenu.close()
                                }
                            }
                        }
                    }
                }
            }
        }

        HVButtons.IconButton {
            id: sendButton
            objectName: "sendButton"
            z: 9999
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 6
            anchors.bottomMargin: 7
            iconSource: IconSources.filled.send
            iconSize: 16
            noPadding: true
            visible: !root.isEditing
            colorNormal: textArea.text !== "" ? Colors.text_1 : Colors.text_6
            onClicked: root.accepted()
        }

        Row {
            id: editButtons
            objectName: "editButtons"
            z: 9999
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 9
            anchors.bottomMargin: 11
            spacing: 6
            visible: root.isEditing

            HVButtons.IconButton {
                id: discardButton
                objectName: "discardButton"
                width: 20
                height: 20
                iconSize: 20
                iconSource: IconSources.filled.cross_in_a_circle
                colorNormal: Colors.system_warning_4
                noPadding: true
                onClicked: root.cancel()
            }
            HVButtons.IconButton {
                id: confirmButton
                objectName: "confirmButton"
                iconSize: 20
                iconSource: IconSources.filled.check_in_a_circle
                colorNormal: Colors.text_1
                noPadding: true
                onClicked: {
                    root.accepted()
                    root.isEditing = false
                }
            }
        }
    }
}
