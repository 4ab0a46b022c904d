import QtQuick
import QtTest
import gui

// The asset library's documents with a recording stand-in for the panel's controller: the paging,
// connect-row, breadcrumb, tile-status, date-line, formatBytes and formatDate tables, the tiles'
// actions and hover menu, the path's tool tip, and the search box's keystrokes.
Item {
    id: stage
    width: 640
    height: 360

    TestCase {
        id: testCase
        name: "AssetLibraryDocuments"
        when: windowShown

        QtObject {
            id: fakeController
            property string appName: "Box"
            property string appURL: "Box.com"
            property string logoPath: ""
            property string email: "noor@box"
            property var itemsListModel: QtObject {
                property var path: []
                property int sortOrder: 0
            }
            property var calls: []
            function record(text) { calls = calls.concat([text]) }
            function streamFile(id) { record("stream " + id) }
            function stopStreamFile(id) { record("stop " + id) }
            function openInApp(id) { record("open in " + id) }
            function openFolder(id, name) { record("folder " + id + " " + name) }
            function searchFiles(text) { record("search " + text) }
            function sortFiles(order, criterion) { record("sort " + order + " " + criterion) }
            function appLogin() { record("login") }
            function appLogout() { record("logout") }
        }

        Component {
            id: panelComponent
            DAMSidePanel {}
        }
        Component {
            id: loginComponent
            AppLoginItem { panelController: fakeController; width: 300 }
        }
        Component {
            id: pathComponent
            DAMPathBrowser { panelController: fakeController; width: 360 }
        }
        Component {
            id: itemComponent
            LibraryItem { panelController: fakeController }
        }
        Component {
            id: metadataComponent
            DAMStreamMetadataPanel {}
        }

        function init() {
            fakeController.calls = []
            fakeController.itemsListModel.path = []
            fakeController.itemsListModel.sortOrder = 0
        }

        function test_pagination_data() {
            return [
                { tag: "none", count: 0, text: "Files, Page" },
                { tag: "one", count: 1, text: "File, Page" },
                { tag: "two", count: 2, text: "Files, Page" },
            ]
        }
        function test_pagination(data) {
            const panel = createTemporaryObject(panelComponent, stage)
            compare(panel.filesText(data.count), data.text)
            compare(panel.model.currentPage, 1)
            verify(!panel.canGoBack(), "page 1")
            verify(!panel.canGoOn(), "no pages")
        }

        // Its own width and the flag full screen sets when it closes the panel, read by the room's stage.
        function test_panelFrame() {
            const panel = createTemporaryObject(panelComponent, stage)
            compare(panel.width, 375)
            verify(panel.hasOwnProperty("hidden"), "declared by the panel itself")
            compare(panel.hidden, false)
        }

        // Its content is made as it first opens (most rooms never open it) and kept when it closes.
        function test_contentMadeWhenFirstOpened() {
            const panel = createTemporaryObject(panelComponent, stage)
            compare(findChild(panel, "damSidePanelFrame"), null, "nothing made while closed")
            compare(panel.grid, null)
            panel.opened = true
            const frame = findChild(panel, "damSidePanelFrame")
            verify(frame, "made as it opens")
            compare(panel.grid, findChild(panel, "itemGrid"))
            panel.opened = false
            compare(findChild(panel, "damSidePanelFrame"), frame, "kept for the next opening")
        }

        function test_connectRow_data() {
            return [
                { tag: "at rest", checked: false, hovered: false, title: "Box", subtitle: "SECURE CLOUD CONTENT MANAGEMENT" },
                { tag: "hovered", checked: false, hovered: true, title: "Log in on Box.com", subtitle: "CLICK TO LINK YOUR ACCOUNT ON Box.com" },
                { tag: "checked", checked: true, hovered: false, title: "Log in on Box.com", subtitle: "YOU WILL BE REDIRECTED SHORTLY" },
                { tag: "checked, hovered", checked: true, hovered: true, title: "Log in on Box.com", subtitle: "YOU WILL BE REDIRECTED SHORTLY" },
            ]
        }
        function test_connectRow(data) {
            const row = createTemporaryObject(loginComponent, stage)
            compare(row.titleText(data.checked, data.hovered), data.title)
            compare(row.subtitleText(data.checked, data.hovered), data.subtitle)
        }

        function test_connectRowClickTogglesAndSignsIn() {
            const row = createTemporaryObject(loginComponent, stage)
            const item = findChild(row, "appLoginItem")
            mouseClick(item)
            tryCompare(row, "rowChecked", true)
            compare(findChild(row, "didntWork").visible, true)
            mouseClick(item)
            tryCompare(row, "rowChecked", false)
            compare(fakeController.calls, ["login", "login"])
        }

        function test_breadcrumb_data() {
            return [
                { tag: "3 of 3", count: 3, texts: ["A", "B", "C"], shown: [true, true, true] },
                { tag: "5 of 5", count: 5, texts: ["A", "...", "C", "D", "E"], shown: [true, true, false, false, true] },
            ]
        }
        function test_breadcrumb(data) {
            const bar = createTemporaryObject(pathComponent, stage)
            const names = ["a", "b", "c", "d", "e"]
            for (let i = 0; i < data.count; ++i) {
                compare(bar.entryText(i, data.count, names[i]), data.texts[i])
                compare(bar.entryVisible(i, data.count), data.shown[i])
            }
        }

        function test_breadcrumbOverflowAndClicks() {
            fakeController.itemsListModel.path = [
                { fileId: "1", name: "one" }, { fileId: "2", name: "two" }, { fileId: "3", name: "three" },
                { fileId: "4", name: "four" }, { fileId: "5", name: "five" },
            ]
            const bar = createTemporaryObject(pathComponent, stage)
            const dots = findChild(bar, "pathText1")
            tryVerify(() => dots && dots.visible)
            compare(dots.text, "...")
            mouseMove(dots)
            tryCompare(bar.overflowMenu, "opened", true)
            mouseClick(dots)
            compare(fakeController.calls, ["folder 2 two"])
            bar.overflowMenu.close()

            fakeController.itemsListModel.path = [{ fileId: "1", name: "one" }, { fileId: "2", name: "two" }]
            const last = findChild(bar, "pathText1")
            tryVerify(() => last && last.text === "TWO")
            mouseMove(last)
            verify(!bar.overflowMenu.opened, "three or fewer entries have no overflow")
        }

        // A name cut at the entry's width gets its whole stored name (not the shown capitals) in a tool tip.
        function test_pathToolTip() {
            const name = "Day 12 selects, second camera"
            fakeController.itemsListModel.path = [{ fileId: "1", name: name }]
            const bar = createTemporaryObject(pathComponent, stage)
            const text = findChild(bar, "pathText0")
            tryVerify(() => text && text.visible && text.width === 90)
            mouseMove(text)
            const tip = text.toolTip
            tryCompare(tip, "visible", true)
            compare(tip.contentItem.text, name)
            mouseMove(stage, stage.width - 2, stage.height - 2)
            tryCompare(tip, "visible", false)
        }

        function test_sortToggle() {
            const bar = createTemporaryObject(pathComponent, stage)
            bar.toggleSort()
            fakeController.itemsListModel.sortOrder = 1
            bar.toggleSort()
            compare(fakeController.calls, ["sort 1 0", "sort 0 0"])
        }

        function test_searchKeystrokes() {
            const bar = createTemporaryObject(pathComponent, stage)
            mouseClick(findChild(bar, "searchButton"))
            tryCompare(bar, "searchShown", true)
            const input = findChild(bar, "damSidePanelTextInput")
            input.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(bar.searchShown, true, "Enter in an empty box does nothing")
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_C)
            compare(fakeController.calls, ["search a", "search ab", "search abc"])
            keyClick(Qt.Key_Return)
            compare(fakeController.calls, ["search a", "search ab", "search abc", "search abc"])
            compare(bar.searchShown, false)
            compare(input.text, "")

            mouseClick(findChild(bar, "searchButton"))
            input.forceActiveFocus()
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Backspace)
            compare(fakeController.calls.length, 5, "back to empty searches nothing")
        }

        function test_tileStatus_data() {
            return [
                { tag: "file with thumbnail", streamable: true, folder: false, loading: false, streaming: false, status: LibraryItem.Status.Default },
                { tag: "streaming", streamable: true, folder: false, loading: false, streaming: true, status: LibraryItem.Status.Streaming },
                { tag: "loading", streamable: true, folder: false, loading: true, streaming: true, status: LibraryItem.Status.Disabled },
                { tag: "file without thumbnail", streamable: false, folder: false, loading: false, streaming: false, status: LibraryItem.Status.Disabled },
                { tag: "folder", streamable: false, folder: true, loading: false, streaming: false, status: LibraryItem.Status.Default },
            ]
        }
        function test_tileStatus(data) {
            const tile = createTemporaryObject(itemComponent, stage)
            compare(tile.statusOf(data.streamable, data.folder, data.loading, data.streaming), data.status)
        }

        function test_dateLine_data() {
            return [
                { tag: "ISO time", modified: "2024-03-05T10:20:30Z", line: "Modified 2024/03/05" },
                { tag: "default", modified: "No Date Available", line: "Modified No Date Available" },
                { tag: "empty", modified: "", line: "Modified " },
            ]
        }
        function test_dateLine(data) {
            const tile = createTemporaryObject(itemComponent, stage)
            compare(tile.dateLine(data.modified), data.line)
        }

        function test_tileActions_data() {
            return [
                { tag: "double click streams a file", type: LibraryItem.Type.File, url: "image://x/f", streaming: false, loading: false, available: true, act: "double", calls: ["stream f"] },
                { tag: "play button stops a streaming file", type: LibraryItem.Type.File, url: "image://x/f", streaming: true, loading: false, available: true, act: "play", calls: ["stop f"] },
                { tag: "while another file loads: nothing", type: LibraryItem.Type.File, url: "image://x/f", streaming: false, loading: false, available: false, act: "double", calls: [] },
                { tag: "a loading file's play button: nothing", type: LibraryItem.Type.File, url: "image://x/f", streaming: false, loading: true, available: true, act: "play", calls: [] },
                { tag: "a folder opens on click", type: LibraryItem.Type.Folder, url: "", streaming: false, loading: false, available: true, act: "click", calls: ["folder f Clip"] },
                { tag: "a folder's double click streams nothing", type: LibraryItem.Type.Folder, url: "", streaming: false, loading: false, available: true, act: "doubleOnly", calls: [] },
                { tag: "a file's click does nothing", type: LibraryItem.Type.File, url: "", streaming: false, loading: false, available: true, act: "click", calls: [] },
                { tag: "open in works while loading", type: LibraryItem.Type.File, url: "image://x/f", streaming: false, loading: true, available: false, act: "openIn", calls: ["open in f"] },
                { tag: "stream file from the menu", type: LibraryItem.Type.File, url: "image://x/f", streaming: false, loading: false, available: true, act: "menu", calls: ["stream f"] },
                { tag: "stream file from the menu while streaming: nothing", type: LibraryItem.Type.File, url: "image://x/f", streaming: true, loading: false, available: true, act: "menu", calls: [] },
            ]
        }
        function test_tileActions(data) {
            const tile = createTemporaryObject(itemComponent, stage, {
                type: data.type, url: data.url, fileId: "f", name: "Clip", streaming: data.streaming,
                streamLoading: data.loading, streamActionAvailable: data.available })
            if (data.act === "double") {
                mouseDoubleClickSequence(tile)
            } else if (data.act === "doubleOnly") {
                tile.doubleClicked()
            } else if (data.act === "click") {
                mouseClick(tile)
            } else if (data.act === "play") {
                tile.playClicked()
            } else if (data.act === "openIn") {
                tile.openInApp()
            } else if (data.act === "menu") {
                tile.streamFromMenu()
            }
            // A double click is two clicks too: a file's clicks do nothing, so only the stream is asked.
            compare(fakeController.calls, data.calls)
        }

        // The stream menu opens as the pointer comes onto a file that can be streamed, and closes by
        // itself once the pointer has gone; other tiles have none.
        function test_tileHoverMenu_data() {
            return [
                { tag: "file with thumbnail", type: LibraryItem.Type.File, url: "image://x/f", opens: true },
                { tag: "file without thumbnail", type: LibraryItem.Type.File, url: "", opens: false },
                { tag: "folder", type: LibraryItem.Type.Folder, url: "", opens: false },
            ]
        }
        function test_tileHoverMenu(data) {
            const tile = createTemporaryObject(itemComponent, stage, { type: data.type, url: data.url, fileId: "f",
                                                                       streamActionAvailable: true })
            const menu = findChild(tile, "streamMenu")
            verify(menu)
            // Off the menu's place: it opens over the tile's top left.
            mouseMove(tile, tile.width - 4, tile.height - 4)
            tryCompare(tile, "hovered", true)
            compare(menu.visible, data.opens)
            if (!data.opens)
                return
            tryCompare(menu, "opened", true)
            mouseMove(stage, stage.width - 2, stage.height - 2)
            tryCompare(tile, "hovered", false)
            tryCompare(menu, "visible", false)
        }

        function test_formatBytes_data() {
            return [
                { tag: "0", value: 0, text: "0 Bytes" },
                { tag: "empty", value: "", text: "0 Bytes" },
                { tag: "not a number", value: "abc", text: "0 Bytes" },
                { tag: "1", value: 1, text: "1 Bytes" },
                { tag: "1023", value: 1023, text: "1023 Bytes" },
                { tag: "1024", value: 1024, text: "1 KB" },
                { tag: "1536", value: "1536", text: "1.5 KB" },
                { tag: "1048576", value: 1048576, text: "1 MB" },
                { tag: "123456789", value: 123456789, text: "117.74 MB" },
            ]
        }
        function test_formatBytes(data) {
            const panel = createTemporaryObject(metadataComponent, stage)
            compare(panel.formatBytes(data.value), data.text)
        }

        function test_formatDate_data() {
            return [
                { tag: "midday UTC", value: "2024-03-05T12:20:30Z", text: "03/05/24" },
                { tag: "empty", value: "", text: "" },
                { tag: "not a date", value: "soon", text: "" },
            ]
        }
        function test_formatDate(data) {
            const panel = createTemporaryObject(metadataComponent, stage)
            compare(panel.formatDate(data.value), data.text)
        }
    }
}
