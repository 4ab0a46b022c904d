import QtQuick
import QtTest
import gui

// A row's volume mixer over a stand-in stream: cancel puts back the volume it had when the mixer
// opened, SAVE keeps the one set meanwhile. The row's menu is made when it first opens, and kept.
Item {
    id: root
    width: 500
    height: 500

    QtObject {
        id: standIn
        property real playbackVolume: 0.8
        property string name: "Alice"
        property bool isPublisher: true
        property int streamType: 0
        property int streamDirection: 1
        property var roomAccess: null
    }

    Component {
        id: menuComponent
        ParticipantRowMenu {
            stream: standIn
            modalContainer: root
            anchorItem: root
        }
    }

    TestCase {
        name: "ParticipantRowMenu"
        when: windowShown

        function test_mixerCancelRestoresAndSaveKeeps() {
            const menu = createTemporaryObject(menuComponent, root)
            compare(menu.mixer.title, "Alice's volume")
            standIn.playbackVolume = 0.8
            menu.showMixer()
            tryVerify(() => menu.mixer.opened)
            standIn.playbackVolume = 0.3
            menu.mixer.cancel()
            compare(standIn.playbackVolume, 0.8)
            verify(!menu.mixer.visible || !menu.mixer.opened)
            menu.showMixer()
            standIn.playbackVolume = 0.3
            menu.mixer.confirm()
            compare(standIn.playbackVolume, 0.3)
        }

        // The menu stays while the pointer is elsewhere; a press outside it closes it.
        function test_menuClosesOnAPressOutsideNotOnLeaving() {
            const row = createTemporaryObject(menuComponent, root)
            mouseMove(root, 5, 5)
            row.toggle()
            tryVerify(() => row.menu.opened)
            mouseMove(root, root.width - 5, root.height - 5)
            wait(row.menu.closingDelay + row.menu.leavingDelay + 300)
            verify(row.menu.opened, "left without a press")
            mousePress(root, root.width - 5, root.height - 5)
            mouseRelease(root, root.width - 5, root.height - 5)
            tryVerify(() => !row.menu.visible)
        }

        function test_menuIsMadeWhenFirstOpened() {
            const row = createTemporaryObject(menuComponent, root)
            const content = row.menu.contentItem
            compare(content.item, null, "made with the row")
            row.toggle()
            tryVerify(() => row.menu.opened)
            const made = content.item
            verify(made !== null)
            row.toggle()
            tryVerify(() => !row.menu.visible)
            row.toggle()
            tryVerify(() => row.menu.opened)
            compare(content.item, made, "made again")
            row.toggle()
        }
    }
}
