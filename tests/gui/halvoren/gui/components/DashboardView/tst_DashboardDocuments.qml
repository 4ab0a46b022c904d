import QtQuick
import QtTest
import gui

// The room grid and its tiles on a stand-in state and view controller (the grid reaches both by name):
// one tile per room with its session notice and head count, a click joins by hash, the dots open the
// menu without joining, a long name is cut at its width, and the
// dots' button made on the first hover where its icon stood, in the same colours; a new list of the
// same rooms keeps the tiles.
Item {
    id: dashboardViewController
    width: 1280
    height: 800

    property var joined: []
    function joinRoomWithHash(hash) { joined.push(hash) }
    function joinRoomWithLink(link) {}

    QtObject {
        id: fakeState
        property bool isUserGuest: true
        property int unusedCreditsCount: 0
        property string userDisplayName: "Noor"
        property var dashboardRooms: []
    }
    property alias dashboardState: fakeState

    function room(id, name, count) {
        return { id: id, hash: "hash-" + id, displayName: name, creatorDisplayName: "Ines", participantCount: count,
                 isPublic: false, isSuites: false, canInvite: true, canDelete: true, canUpdate: true,
                 canSeeRecordings: true, canAttachDevice: false }
    }

    Component {
        id: gridComponent
        DashboardRooms {
            anchors.fill: parent
            dashboardState: fakeState
        }
    }

    TestCase {
        name: "DashboardDocuments"
        when: windowShown

        function tile(grid, id) { return findChild(grid, "dashboardRoom:" + id) }
        function centre(item) { return item.mapToItem(dashboardViewController, item.width / 2, item.height / 2) }

        function init() {
            joined = []
            mouseMove(dashboardViewController, 1270, 790)
        }

        function test_tiles_and_their_notices_data() {
            return [
                { tag: "empty room", count: "0", notice: false, heads: false },
                { tag: "session running", count: "2", notice: true, heads: true },
            ]
        }
        function test_tiles_and_their_notices(data) {
            fakeState.dashboardRooms = [room("r-1", "Grade", data.count), room("r-2", "Mix", "0")]
            const grid = createTemporaryObject(gridComponent, dashboardViewController)
            tryVerify(function() { return tile(grid, "r-2") !== null })
            const first = tile(grid, "r-1")
            compare(findChild(first, "sessionNotice").visible, data.notice)
            compare(findChild(first, "participantCount").visible, data.heads)
        }

        function test_click_joins_and_the_dots_open_the_menu() {
            fakeState.dashboardRooms = [room("r-1", "Grade", "0")]
            const grid = createTemporaryObject(gridComponent, dashboardViewController)
            tryVerify(function() { return tile(grid, "r-1") !== null })
            const first = tile(grid, "r-1")
            const dots = findChild(first, "roomOptionsButton")
            verify(dots !== null)
            let p = centre(dots)
            mouseClick(dashboardViewController, p.x, p.y)
            tryCompare(grid.roomOptionsDropdown, "opened", true)
            compare(grid.roomOptionsDropdown.roomHash, "hash-r-1")
            compare(joined.length, 0)
            grid.roomOptionsDropdown.close()
            tryCompare(grid.roomOptionsDropdown, "visible", false)
            p = centre(first)
            mouseClick(dashboardViewController, p.x, p.y + 20)
            compare(joined, ["hash-r-1"])
        }

        // A name too long for its tile is cut at the tile's width less the menu button; the tile's own
        // area lies above the texts and takes the pointer, so hovering the tile makes no tooltip.
        function test_cut_name_data() {
            return [
                { tag: "cut", name: "A room name far too long to fit on its tile, however wide the tile is", cut: true },
                { tag: "fits", name: "Grade", cut: false },
            ]
        }
        function test_cut_name(data) {
            fakeState.dashboardRooms = [room("r-1", data.name, "0")]
            const grid = createTemporaryObject(gridComponent, dashboardViewController)
            tryVerify(function() { return tile(grid, "r-1") !== null })
            const first = tile(grid, "r-1")
            let label = null
            const texts = findAllText(first)
            for (let i = 0; i < texts.length; ++i)
                if (texts[i].text === data.name)
                    label = texts[i]
            verify(label !== null)
            compare(label.textFormat, Text.PlainText)
            compare(label.truncated, data.cut)
            compare(label.width === label.maxNameLength, data.cut)
            const p = label.mapToItem(dashboardViewController, 10, label.height / 2)
            mouseMove(dashboardViewController, p.x, p.y)
            tryVerify(function() { return first.hovered })
            compare(label.tooltip, null)
        }

        // The menu's button is made on the first hover; its icon stood in the same place and colour.
        function test_dots_made_on_hover_where_their_icon_stood() {
            fakeState.dashboardRooms = [room("r-1", "Grade", "0")]
            const grid = createTemporaryObject(gridComponent, dashboardViewController)
            tryVerify(function() { return tile(grid, "r-1") !== null })
            const first = tile(grid, "r-1")
            const dots = findChild(first, "roomOptionsButton")
            const standIn = findChild(first, "roomOptionsIcon")
            compare(first.optionsButtonLoader.item, null)
            verify(standIn.visible)
            verify(Qt.colorEqual(standIn.color, Colors.text_10))
            const before = standIn.mapToItem(dashboardViewController, 0, 0)
            const size = Qt.size(dots.width, dots.height)
            let p = centre(first)
            mouseMove(dashboardViewController, p.x, p.y + 20)
            tryVerify(function() { return first.optionsButtonLoader.item !== null })
            const button = first.optionsButtonLoader.item
            verify(!standIn.visible)
            compare(Qt.size(dots.width, dots.height), size)
            const icon = findChild(button, "buttonIcon")
            const after = icon.mapToItem(dashboardViewController, 0, 0)
            compare(Qt.point(after.x, after.y), Qt.point(before.x, before.y))
            verify(Qt.colorEqual(button.iconColor, Colors.text_10))
            p = centre(dots)
            mouseMove(dashboardViewController, p.x, p.y)
            tryVerify(function() { return Qt.colorEqual(button.iconColor, Colors.text_1) })
        }

        // A new list of the same rooms keeps every tile and the open menu; a renamed room keeps its
        // tile and shows the new name.
        function test_refetch_keeps_tiles() {
            fakeState.dashboardRooms = [room("r-1", "Grade", "0"), room("r-2", "Mix", "0")]
            const grid = createTemporaryObject(gridComponent, dashboardViewController)
            tryVerify(function() { return tile(grid, "r-2") !== null })
            const first = tile(grid, "r-1")
            const second = tile(grid, "r-2")
            const p = centre(findChild(second, "roomOptionsButton"))
            mouseClick(dashboardViewController, p.x, p.y)
            tryCompare(grid.roomOptionsDropdown, "opened", true)
            const anchor = grid.activeOptionsItem
            verify(anchor !== null)

            fakeState.dashboardRooms = [room("r-1", "Grade", "0"), room("r-2", "Mix", "0")]
            compare(tile(grid, "r-1"), first)
            compare(tile(grid, "r-2"), second)
            compare(grid.roomOptionsDropdown.opened, true)
            compare(grid.activeOptionsItem, anchor)

            fakeState.dashboardRooms = [room("r-1", "Colour", "0"), room("r-2", "Mix", "0")]
            compare(tile(grid, "r-1"), first)
            compare(first.roomInfo.displayName, "Colour")
            const names = findAllText(first).map(function(text) { return text.text })
            verify(names.indexOf("Colour") >= 0)
            verify(names.indexOf("Grade") < 0)
            grid.roomOptionsDropdown.close()
        }

        // Every Text below an item, with HVTextElide among them.
        function findAllText(item) {
            let found = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.text !== undefined && child.elide !== undefined)
                    found.push(child)
                found = found.concat(findAllText(child))
            }
            return found
        }
    }
}
