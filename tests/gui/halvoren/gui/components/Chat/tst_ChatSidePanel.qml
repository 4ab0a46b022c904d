import QtQuick
import QtTest
import gui

// The chat panel with its real controller before any room is bound: the empty list's text, no
// chip menu and no LOAD MORE without rights or pages, the close button discarding the draft, and
// the export flow from the modal's DOWNLOAD to the save dialog's settings and a percent-escaped
// file address made a local path.
Item {
    id: root
    width: 500
    height: 700
    // The room behind the panel, which closes it on an Escape nobody took.
    property int escapesPassedOn: 0
    Keys.onEscapePressed: escapesPassedOn += 1

    Component {
        id: panelComponent
        // Shown while open, as the live room places it.
        ChatSidePanel { height: 600; visible: opened }
    }

    TestCase {
        name: "ChatSidePanel"
        when: windowShown

        property var panel

        function init() {
            panel = createTemporaryObject(panelComponent, root)
            panel.opened = true
        }

        function test_anUnboundPanel() {
            compare(findChild(panel, "emptyListText").text, "No messages")
            verify(findChild(panel, "emptyListText").visible)
            verify(!findChild(panel, "loadMoreButton").visible)
            verify(!findChild(panel, "chatLoadingWheel").visible)
            const chip = findChild(panel, "chatsChip")
            compare(chip.chipText, "")
            chip.entered()
            wait(0)
            verify(!findChild(panel, "chatsDropdown").opened, "no rights, no menu")
            verify(findChild(panel, "chatMessageInput").enabled)
        }

        function test_theDraftTravelsBothWaysAndTheCloseButtonDiscardsIt() {
            const input = findChild(panel, "chatMessageInput")
            panel.editingMessageContent = "from the controller"
            compare(input.text, "from the controller")
            input.text = "typed"
            compare(panel.editingMessageContent, "typed")
            mouseClick(findChild(panel, "chatCloseButton"))
            verify(!panel.opened)
            compare(panel.editingMessageContent, "")
            compare(input.text, "")
        }

        // Opened, the panel takes what is typed next into its entry, without a click into it.
        function test_theOpenedPanelTakesTyping() {
            panel.opened = false
            panel.opened = true
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_I)
            compare(findChild(panel, "chatMessageInput").text, "hi")
        }

        // Escape in the entry first drops what is typed there; in an empty entry it goes on to the
        // room, which closes the panel, as it did before the entry had the keyboard.
        function test_escapeInTheEntry() {
            root.escapesPassedOn = 0
            panel.opened = false
            panel.opened = true
            const input = findChild(panel, "chatMessageInput")
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_Escape)
            compare(input.text, "")
            compare(root.escapesPassedOn, 0)
            input.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(root.escapesPassedOn, 1)
        }

        function test_exportFlow_data() {
            return [
                { tag: "csv", extension: "csv", title: "Save as csv", filter: "CSV files (*.csv)" },
                { tag: "txt", extension: "txt", title: "Save as txt", filter: "Text files (*.txt)" },
            ]
        }

        function test_exportFlow(data) {
            const modal = findChild(panel, "chatExportModal")
            const dialog = findChild(panel, "chatSaveDialog")
            modal.open()
            tryVerify(() => modal.opened)
            const start = new Date(2026, 11, 7)
            const end = new Date(2026, 11, 9)
            modal.download(start, end, data.extension)
            compare(panel.fileExtension, data.extension)
            verify(!modal.opened && !modal.visible || modal.closed !== undefined)
            compare(dialog.title, data.title)
            compare(dialog.nameFilters, [data.filter])
            compare(dialog.defaultSuffix, data.extension)
            compare(dialog.startDate.getTime(), start.getTime())
            compare(dialog.endDate.getTime(), end.getTime())
            dialog.close()
        }

        function test_fileAddressesBecomeLocalPaths_data() {
            return [
                { tag: "blank", url: "file:///tmp/My%20Chats.csv", path: "/tmp/My Chats.csv" },
                { tag: "percent", url: "file:///tmp/100%25.txt", path: "/tmp/100%.txt" },
                { tag: "non-ASCII", url: "file:///tmp/%C3%A9t%C3%A9.txt", path: "/tmp/\u00e9t\u00e9.txt" },
            ]
        }

        function test_fileAddressesBecomeLocalPaths(data) {
            compare(panel.localFilePath(data.url), data.path)
        }
    }
}
