import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// One message of the chat panel: a date divider where a new local day begins, the author, the time
// and, for a message written during a recording, its place in the recording; on the user's own
// messages an options control. The text is rich text built from the escaped message, so every
// character someone typed shows as typed; web links in it open in the browser.
Item {
    id: chatMessageContainer

    property var chatModelItem
    property var previousChatModelItem
    property var agentJoinTime: -1
    readonly property bool showDivider: !previousChatModelItem
                                        || dayOf(previousChatModelItem.date) !== dayOf(chatModelItem ? chatModelItem.date : "")
    readonly property alias contentText: contentText
    readonly property alias optionsArea: optionsArea

    signal optionsClicked(var chatModelItem, Item optionsItem)
    signal openRecording(var chatModelItem)

    implicitHeight: messageContainer.implicitHeight
    Layout.topMargin: 3

    function dayOf(date) {
        const text = date || ""
        const at = text.indexOf(" AT")
        return at < 0 ? text : text.substring(0, at)
    }

    function timeOf(date) {
        const text = date || ""
        const at = text.indexOf(" AT ")
        return at < 0 ? "" : text.substring(at + 4)
    }

    function recordingTime(sessionTime, joinTime) {
        const offset = joinTime > 0 ? joinTime : 0
        const seconds = Math.floor((Number(sessionTime) * 1000 - offset) / 1000)
        if (isNaN(seconds) || seconds < 0)
            return "00:00"
        const h = Math.floor(seconds / 3600)
        const m = Math.floor((seconds % 3600) / 60)
        const s = Math.floor(seconds % 60)
        const two = n => n < 10 ? "0" + n : "" + n
        return h > 0 ? two(h) + ":" + two(m) + ":" + two(s) : two(m) + ":" + two(s)
    }

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                   .replace(/"/g, "&quot;").replace(/'/g, "&#39;")
    }

    // The message as rich text: everything escaped, line breaks kept, links made anchors, and the
    // edited mark at the end.
    function messageHtml(content, edited) {
        const links = /(^|[^A-Za-z0-9_])(https?:\/\/[^\s<>"']+|www\.[A-Za-z0-9-]+\.[A-Za-z]{2,}(?:\/[^\s<>"']*)?)/gi
        const text = content || ""
        let html = ""
        let from = 0
        let match
        while ((match = links.exec(text)) !== null) {
            const start = match.index + match[1].length
            html += escaped(text.substring(from, start)).replace(/\n/g, "<br/>")
            const link = escaped(match[2])
            const address = /^http/i.test(match[2]) ? link : "https://" + link
            html += "<a href=\"" + address + "\">" + link + "</a>"
            from = start + match[2].length
            links.lastIndex = from
        }
        html += escaped(text.substring(from)).replace(/\n/g, "<br/>")
        if (edited)
            html += " <span style=\"font-size:9px; color:" + Colors.chat_edited_note + "\">(edited)</span>"
        return "<style>a { color: white; text-decoration: none; } a:hover { color: " + Colors.chat_link_hovered
               + "; text-decoration: underline; }</style>"
               + "<div>" + html + "</div>"
    }

    MouseArea {
        id: hoverArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    ColumnLayout {
        id: messageContainer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 0

        RowLayout {
            objectName: "dateDivider"
            visible: chatMessageContainer.showDivider
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 9
            Layout.leftMargin: 2
            Layout.rightMargin: 2

            Rectangle {
                Layout.fillWidth: true
                height: 1
                color: Colors.text_6
                opacity: 0.34
            }
            Text {
                objectName: "dividerText"
                text: chatMessageContainer.dayOf(chatModelItem ? chatModelItem.date : "")
                textFormat: Text.PlainText
                color: Colors.text_8
                font: Fonts.overline_medium
                clip: true
                horizontalAlignment: Text.AlignHCenter
                Layout.leftMargin: 9
                Layout.rightMargin: 9
            }
            Rectangle {
                Layout.fillWidth: true
                height: 1
                color: Colors.text_6
                opacity: 0.34
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 6
            Layout.bottomMargin: 5
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            spacing: 8

            Text {
                objectName: "authorText"
                text: chatModelItem ? chatModelItem.profileDisplayName : ""
                textFormat: Text.PlainText
                color: "white"
                font: Fonts.text_medium_2
                clip: true
                elide: Text.ElideRight
                Layout.maximumWidth: chatMessageContainer.width / 2
            }
            Text {
                objectName: "timeText"
                // A message the service did not answer for waits to be sent again.
                readonly property bool unsent: !!chatModelItem && !!chatModelItem.isUnsent
                text: unsent ? "NOT SENT YET: WAITING FOR THE CONNECTION"
                             : chatMessageContainer.timeOf(chatModelItem ? chatModelItem.date : "")
                textFormat: Text.PlainText
                color: unsent ? Colors.system_warning_4 : Colors.background_light_40
                font: Fonts.overline_medium
                clip: true
            }
            Rectangle {
                objectName: "recordingBadge"
                visible: !!chatModelItem && chatModelItem.isRecordingAvailable
                         && Number(chatModelItem.recordingSessionTime) > 0
                color: Colors.system_warning_4
                radius: 3
                implicitWidth: badgeText.paintedWidth + 2
                implicitHeight: badgeText.paintedHeight + 2

                Text {
                    id: badgeText
                    objectName: "recordingTimeText"
                    anchors.centerIn: parent
                    text: chatModelItem ? chatMessageContainer.recordingTime(chatModelItem.recordingSessionTime,
                                                                             chatMessageContainer.agentJoinTime) : ""
                    font: Fonts.overline_medium
                    color: Colors.text_1
                    clip: true
                }
                MouseArea {
                    objectName: "recordingBadgeArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: chatMessageContainer.openRecording(chatModelItem)
                }
            }
            Item { Layout.fillWidth: true }
            HVButtons.ArrowButton {
                id: optionsButton
                objectName: "optionsButton"
                iconSource: IconSources.filled.arrow
                iconSize: 10
                noPadding: true
                colorNormal: Colors.background_light_40
                colorHovered: Colors.background_light_60
                enabled: !!chatModelItem && chatModelItem.isEditAvailable
                opacity: (hoverArea.containsMouse || optionsArea.containsMouse) && enabled ? 1 : 0

                MouseArea {
                    id: optionsArea
                    objectName: "optionsArea"
                    anchors.fill: parent
                    enabled: optionsButton.enabled
                    hoverEnabled: true
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: chatMessageContainer.optionsClicked(chatModelItem, optionsArea)
                }
            }
        }

        TextEdit {
            id: contentText
            objectName: "contentText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Layout.bottomMargin: 5
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            readOnly: true
            textFormat: TextEdit.RichText
            selectByMouse: true
            selectByKeyboard: true
            persistentSelection: false
            selectionColor: Colors.background_light_20
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            color: Colors.text_9
            font: Fonts.text_regular_2
            text: chatModelItem ? chatMessageContainer.messageHtml(chatModelItem.messageContent, chatModelItem.isEdited) : ""
            onLinkActivated: function(link) { Qt.openUrlExternally(link) }

            HoverHandler {
                cursorShape: contentText.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: function(eventPoint) {
                    chatMessageContainer.openCopyMenu(contentText.mapToItem(chatMessageContainer, eventPoint.position))
                }
            }
            Shortcut {
                sequences: [StandardKey.Copy]
                enabled: contentText.activeFocus
                onActivated: contentText.copy()
            }
        }
    }

    // Leaves the message as it was made: no selection, no open menu (before it shows another entry).
    function release() {
        contentText.deselect()
        if (copyMenu)
            copyMenu.close()
    }

    // Made on the first right click: a chat holds many messages and few are copied from.
    property HVDropdownPopup copyMenu: null

    function openCopyMenu(point) {
        if (!copyMenu)
            copyMenu = copyMenuComponent.createObject(chatMessageContainer)
        copyMenu.openAt(point)
    }

    Component {
        id: copyMenuComponent

        HVDropdownPopup {
            id: menu
            objectName: "copyMenu"

            function openAt(point) {
                x = point.x
                y = point.y
                open()
            }

            function copyText() {
                if (contentText.selectedText !== "") {
                    contentText.copy()
                } else {
                    const cursor = contentText.cursorPosition
                    contentText.selectAll()
                    contentText.copy()
                    contentText.deselect()
                    contentText.cursorPosition = cursor
                }
                close()
            }

            popupContent: HVDropdownBase {
                size: HVDropdownBase.Size.Small
                theme: HVDropdownBase.Theme.Dark
                dropdownItem: ColumnLayout {
                    spacing: 0
                    HVDropdownItem {
                        objectName: "copyRow"
                        Layout.fillWidth: true
                        type: HVDropdownItem.Type.MenuItem
                        size: HVDropdownItem.Size.Small
                        buttonText: "Copy"
                        onClicked: menu.copyText()
                    }
                }
            }
        }
    }
}
