import QtQuick
import QtTest
import gui

// The stage area over a stand-in layout controller: the thumbnails' card docked at the top, dragged by
// its header to float over the stage, brought back to the middle when dropped with its header outside,
// docked again by a drop in the top band and by a change to the grid; full screen hides the thumbnails
// and closes the side panels, and leaving it brings back only what it hid.
Item {
    id: scene
    width: 800
    height: 600

    QtObject {
        id: layoutController
        property bool isActiveSpeakerLayout: true
        property bool isPrimaryStreamLayout: false
        property bool isRecordingMode: false
        signal mainViewerLayoutChanged(int layout)
    }

    QtObject {
        id: participantList
        property bool opened: false
        property bool hidden: false
    }
    QtObject {
        id: assetPanel
        property bool opened: false
        property bool hidden: false
    }

    MainViewerLayoutView {
        id: area
        // Room around it, as the room's title and tool bar leave: the pointer can leave the area.
        anchors.fill: parent
        anchors.leftMargin: 60
        anchors.rightMargin: 60
        anchors.topMargin: 40
        anchors.bottomMargin: 160
        layoutController: layoutController
        sidePanels: [participantList, assetPanel]
    }

    TestCase {
        name: "MainViewerLayoutView"
        when: windowShown

        readonly property var panel: area.thumbnailsPanel

        function init() {
            layoutController.isActiveSpeakerLayout = true
            layoutController.mainViewerLayoutChanged(0)
            panel.setHidden(false)
            panel.setCanReceiveFrames(true)
            area.followLayout()
            tryCompare(panel, "y", 10)
        }

        // Presses the card's header, moves by (dx, dy) in steps as a hand does, and releases (in the
        // area's coordinates: the header moves with the card).
        function dragHeader(dx, dy, grabAt) {
            const handle = findChild(panel, "thumbnailsDragArea")
            verify(handle)
            const start = handle.mapToItem(area, handle.width * (grabAt === undefined ? 0.5 : grabAt), handle.height / 2)
            mousePress(area, start.x, start.y)
            const steps = 10
            for (let step = 1; step <= steps; ++step)
                mouseMove(area, start.x + dx * step / steps, start.y + dy * step / steps, 10, Qt.LeftButton)
            mouseRelease(area, start.x + dx, start.y + dy)
        }

        function test_dockedAtTheTopCentred() {
            compare(area.isThumbnailsDocked, true)
            fuzzyCompare(panel.x + panel.width / 2, area.width / 2, 1)
            compare(panel.height, 160 + 36 + 6)
        }

        function test_droppedOverTheStageItFloatsThere() {
            const before = Qt.point(panel.x, panel.y)
            dragHeader(-150, 250)
            tryCompare(panel, "isDragging", false)
            compare(area.isThumbnailsDocked, false)
            // The card follows once the pointer has gone the drag distance (in steps of 15 or 30).
            const lag = Qt.styleHints.startDragDistance + 30
            fuzzyCompare(panel.x, before.x - 150, lag)
            fuzzyCompare(panel.y, before.y + 250, lag)
            // The stage takes the whole height under the floating card.
            compare(area.stage.state, "activeSpeaker")
            grabImage(scene).save("MainViewerLayout-floating.png")
        }

        function test_droppedWithItsHeaderOutsideItComesBackToTheMiddle_data() {
            return [
                { tag: "below the bottom", dx: 0, dy: 400 - 28 + 100, grabAt: 0.5 },
                // Grabbed at its right end and taken out past the left edge.
                { tag: "beyond the left edge", dx: -560, dy: 0, grabAt: 0.98 },
            ]
        }
        function test_droppedWithItsHeaderOutsideItComesBackToTheMiddle(data) {
            dragHeader(data.dx, data.dy, data.grabAt)
            tryCompare(panel, "isDragging", false)
            compare(area.isThumbnailsDocked, false)
            fuzzyCompare(panel.x, area.width / 2 - panel.width / 2, 1)
            fuzzyCompare(panel.y, area.height / 2 - panel.height / 2, 1)
        }

        function test_droppedInsideWithItsHeaderInsideItStays() {
            // The header just inside the bottom edge.
            dragHeader(0, 400 - 10 - 18 - 30)
            tryCompare(panel, "isDragging", false)
            compare(area.isThumbnailsDocked, false)
            verify(panel.y + 36 > 0 && panel.y < area.height, "the card was moved: " + panel.y)
            verify(Math.abs(panel.y - (area.height / 2 - panel.height / 2)) > 50, "the card came back to the middle")
        }

        function test_droppedInTheTopBandItDocksAgain() {
            dragHeader(0, 220)
            tryCompare(area, "isThumbnailsDocked", false)
            // Back up and a little aside, inside the band.
            dragHeader(120, -200)
            tryCompare(area, "isThumbnailsDocked", true)
            tryCompare(panel, "y", 10)
            tryVerify(function() { return Math.abs(panel.x + panel.width / 2 - area.width / 2) < 1 })
        }

        function test_theGridDocksAFloatingCardAndFillsTheArea() {
            // The tiles' corners show the card behind them, and the room's black once it has gone.
            const card = findChild(panel, "thumbnailsCard")
            verify(Qt.colorEqual(panel.thumbnails.backgroundColor, card.color))
            dragHeader(-100, 200)
            tryCompare(area, "isThumbnailsDocked", false)
            layoutController.isActiveSpeakerLayout = false
            layoutController.mainViewerLayoutChanged(1)
            compare(area.isThumbnailsDocked, true)
            tryCompare(panel, "width", area.width)
            tryCompare(panel, "height", area.height)
            tryCompare(panel, "x", 0)
            tryCompare(panel, "y", 0)
            compare(area.stage.visible, false)
            tryVerify(() => Qt.colorEqual(panel.thumbnails.backgroundColor, "black"))
            // Back to the stage: the card docked at the top again.
            layoutController.isActiveSpeakerLayout = true
            layoutController.mainViewerLayoutChanged(0)
            tryCompare(panel, "height", 160 + 36 + 6)
            tryCompare(panel, "y", 10)
            tryVerify(() => Qt.colorEqual(panel.thumbnails.backgroundColor, card.color))
        }

        function test_fullScreenBringsBackOnlyWhatItHid_data() {
            return [
                { tag: "list open, asset panel closed by hand", list: true, asset: false, thumbnailsHidden: false },
                { tag: "both open", list: true, asset: true, thumbnailsHidden: false },
                // Hidden but still receiving frames: not hidden by full screen, so not shown after it.
                { tag: "thumbnails hidden by hand", list: false, asset: false, thumbnailsHidden: true },
            ]
        }
        function test_fullScreenBringsBackOnlyWhatItHid(data) {
            participantList.opened = data.list
            participantList.hidden = false
            assetPanel.opened = data.asset
            assetPanel.hidden = false
            panel.setHidden(data.thumbnailsHidden)

            area.stage.fullScreenStreamModeChanged(true)
            compare(area.isFullScreenStreamMode, true)
            compare(panel.hidden, true)
            compare(participantList.opened, false)
            compare(assetPanel.opened, false)

            area.stage.fullScreenStreamModeChanged(false)
            compare(area.isFullScreenStreamMode, false)
            compare(panel.hidden, data.thumbnailsHidden)
            compare(participantList.opened, data.list)
            compare(assetPanel.opened, data.asset)
            compare(participantList.hidden, false)
            compare(assetPanel.hidden, false)
        }
    }
}
