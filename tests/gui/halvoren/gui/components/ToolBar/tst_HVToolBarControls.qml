import QtQuick
import QtTest
import gui

// The tool bar's controls over a controller of the test's own: the chat badge's sizes, the two-step
// exit, the do-not-disturb explanation shown once, its notes' bold titles, the device row of a viewer,
// the stream menu's rows over rights, features, parallel streams and running captures, the link modals,
// and the layout panel's grid sizes.
Item {
    id: liveRoom
    width: 1280
    height: 720

    QtObject {
        id: devices
        property bool isViewOnlyMode: false
        property bool isMicNone: false
        property bool isMicEnabled: true
        property bool isCamNone: false
        property bool isCamEnabled: true
        property bool isSpeakerNone: false
        property bool isSpeakerEnabled: true
        property bool isDeviceSettingsOpened: false
        property int settingsAsked: 0
        function showDeviceSettingsModal() { settingsAsked++ }
    }

    Item {
        id: recorder
        property var roomAccess: null
        property int roomMode: Types.RoomMode.Conference
        property bool isAdminMenuAvailable: true
        property bool isRoomLocked: false
        property var mainDeviceStateController: devices
        property int unreadChatMessages: 0
        property int participantsWaitingCount: 0
        property bool isCapturingStream: false
        property bool isCapturingNDI: false
        property bool isCapturingOVL: false
        property bool isCapturingBox: false
        property bool isCapturingScreenShare: false
        property bool canStartRemoteApp: true
        property bool ovlEnabled: true
        property bool elgatoEnabled: false
        property bool isFrameFeatureEnabled: false
        property bool isThumbnailsClosed: false
        property bool isFullScreen: false
        property int selectedLayout: 2
        property int maxThumbnailsCount: 9
        property var calls: []
        function exitRoom() { calls.push("exitRoom") }
        function muteAll() { calls.push("muteAll") }
        function endSession() { calls.push("endSession") }
        function showNDIStreamModal() { calls.push("showNDIStreamModal") }
        function stopDAMStream() { calls.push("stopDAMStream") }
        function startRemoteWebApp(title, url) { calls.push("start " + title + " " + url) }
        function isFrameIOReviewLinkValid(url) { return url.indexOf("https://f.io/") === 0 }
        function isBoxHubsLinkValid(url) { return url.indexOf("https://app.box.com/hubs") === 0 }
        function remoteAppAddress(title) { return "https://" + title + ".example/" }
        function showParticipantList(show) {}
        function hideThumbnails(hide) {}
    }

    QtObject {
        id: admin
        property bool isRoomDrawingsEnabled: true
        property bool isRoomChatsEnabled: true
        property bool userCanMuteAll: true
        property bool userCanEnableDnD: true
        property bool userCanEndSession: true
        property bool isParallelStreamsEnabled: false
        property bool isOVLAvidEnabled: true
        property bool isOVLPremiereProEnabled: false
        property bool isRoomDamEnabled: false
        property bool isAppSyncSketchEnabled: false
        property bool isAppFlowProductionTrackingEnabled: false
        property bool isAppDisguiseCloudEnabled: false
        property bool isAppIconikEnabled: false
        property bool isAppMediaSiloEnabled: false
        property bool isAppFrameioEnabled: false
        property bool isAppBoxHubsEnabled: false
    }

    Component {
        id: barComponent
        HVToolBar {
            y: 620
            controller: recorder
        }
    }

    TestCase {
        name: "HVToolBarControls"
        when: windowShown

        property var bar

        function init() {
            recorder.roomAccess = admin
            recorder.roomMode = Types.RoomMode.Conference
            recorder.unreadChatMessages = 0
            recorder.isRoomLocked = false
            recorder.calls = []
            recorder.isCapturingNDI = false
            recorder.isCapturingOVL = false
            recorder.isCapturingBox = false
            admin.isParallelStreamsEnabled = false
            admin.isRoomDamEnabled = false
            admin.isAppFrameioEnabled = false
            admin.isAppBoxHubsEnabled = false
            admin.isAppIconikEnabled = false
            devices.isViewOnlyMode = false
            devices.settingsAsked = 0
            mouseMove(liveRoom, 5, 5)
            bar = createTemporaryObject(barComponent, liveRoom)
            verify(bar)
            waitForRendering(bar)
        }

        TextMetrics {
            id: rawTitle
        }

        function child(name) {
            const found = findChild(bar, name)
            verify(found, name)
            return found
        }

        function test_chatBadge_data() {
            return [
                { tag: "none", count: 0, visible: false },
                { tag: "9", count: 9, visible: true, width: 18, text: "9" },
                { tag: "10", count: 10, visible: true, width: 25, text: "10" },
                { tag: "99", count: 99, visible: true, width: 25, text: "99" },
                { tag: "100", count: 100, visible: true, width: 32, text: "99+" }
            ]
        }

        function test_chatBadge(data) {
            recorder.unreadChatMessages = data.count
            const badge = child("chatBadge")
            compare(badge.visible, data.visible)
            if (!data.visible)
                return
            compare(badge.width, data.width)
            compare(child("chatBadgeText").text, data.text)
        }

        function test_exitArmsThenLeavesAndDisarmsAfterItsTime() {
            const exit = child("exitButton")
            child("exitTimer").interval = 300
            compare(exit.buttonText, "Exit")
            mouseClick(exit)
            compare(exit.buttonText, "Click to exit")
            compare(bar.aboutToExit, true)
            compare(recorder.calls, [], "one click only arms")
            tryCompare(exit, "buttonText", "Exit", 3000)
            compare(bar.aboutToExit, false)
            mouseClick(exit)
            compare(exit.buttonText, "Click to exit", "armed again")
            mouseClick(exit)
            compare(recorder.calls, ["exitRoom"])
        }

        // The tool bar's own notes mark words bold: their titles read the words, not the markup.
        function test_markedUpTitlesReadStyled_data() {
            return [
                { tag: "do not disturb", name: "dndModal", raw: "<b>Do not disturb</b>" },
                { tag: "end session", name: "endSessionModal", raw: "<b>End session</b>" },
            ]
        }
        function test_markedUpTitlesReadStyled(data) {
            const note = findChild(liveRoom, data.name)
            verify(note)
            note.open()
            tryCompare(note, "opened", true)
            const title = findChild(note.contentItem.parent, "title")
            verify(title)
            rawTitle.font = title.font
            rawTitle.text = data.raw
            verify(title.contentWidth < rawTitle.width - 20, title.contentWidth + " of " + rawTitle.width)
            note.close()
            tryCompare(note, "opened", false)
        }

        function test_theDoNotDisturbNoteShowsOnlyTheFirstTime() {
            const menu = child("adminMenu")
            const note = findChild(liveRoom, "dndModal")
            verify(note)
            // Held open: the case is about the row, not the menu's closing.
            menu.persistPopup = true
            menu.open()
            tryCompare(menu, "opened", true)
            const row = findChild(menu.contentItem, "doNotDisturbRow")
            verify(row)
            verify(row.visible)
            mouseClick(row)
            compare(recorder.isRoomLocked, true, "the lock is asked for")
            tryCompare(note, "opened", true)
            note.close()
            tryCompare(note, "opened", false)
            mouseClick(row)
            compare(recorder.isRoomLocked, false)
            mouseClick(row)
            compare(recorder.isRoomLocked, true)
            wait(100)
            compare(note.opened, false, "not a second time")
            menu.close()
        }

        function test_adminRowsFollowTheRights() {
            const menu = child("adminMenu")
            menu.persistPopup = true
            menu.open()
            tryCompare(menu, "opened", true)
            const mute = findChild(menu.contentItem, "muteEveryoneRow")
            verify(mute.visible)
            mouseClick(mute)
            compare(recorder.calls, ["muteAll"])
            tryCompare(menu, "visible", false)
            recorder.roomAccess = null
            compare(child("adminButton").buttonState, "Default", "the availability is the controller's")
            compare(mute.visible, false, "no rights object: no rows")
        }

        function test_aViewerHasNoMicrophoneOrCameraButOwnSound() {
            devices.isViewOnlyMode = true
            const mic = child("micButton")
            const cam = child("camButton")
            const audio = child("audioButton")
            compare(mic.disabled, true)
            compare(cam.disabled, true)
            compare(audio.disabled, false)
            mouseMove(mic, mic.width / 2, 10)
            wait(100)
            compare(child("micMenu").opened, false, "hovering opens no menu")
            mouseClick(mic)
            compare(devices.isMicEnabled, true, "a click does nothing")
            compare(devices.settingsAsked, 0)
            mouseMove(audio, audio.width / 2, 10)
            tryCompare(child("audioMenu"), "opened", true)
            mouseClick(audio)
            compare(devices.isSpeakerEnabled, false, "the sound still switches")
            devices.isSpeakerEnabled = true
            mouseMove(liveRoom, 5, 5)
        }

        function test_theMicrophoneFollowsItsStateAndAMissingOneOpensTheSettings() {
            const mic = child("micButton")
            compare(mic.buttonDown, false)
            devices.isMicEnabled = false
            compare(mic.buttonDown, true, "muted from elsewhere: the button shows it")
            compare(String(mic.iconSource), String(IconSources.outline.microphone_crossed))
            devices.isMicEnabled = true
            compare(mic.buttonDown, false)
            devices.isMicNone = true
            mouseClick(mic)
            compare(devices.settingsAsked, 1)
            devices.isMicNone = false
        }

        function openStreamMenu() {
            const menu = child("streamMenu")
            // Held open: these cases are about its rows, not its closing.
            menu.persistPopup = true
            menu.open()
            tryCompare(menu, "opened", true)
            return menu
        }

        function row(menu, name) {
            const found = findChild(menu.contentItem, name)
            verify(found, name)
            return found
        }

        function test_streamRowsFollowRightsFeaturesAndCaptures() {
            let menu = openStreamMenu()
            compare(row(menu, "ndiRow").enabled, true)
            recorder.isCapturingNDI = true
            compare(row(menu, "ndiRow").enabled, false, "one NDI stream at a time")
            admin.isParallelStreamsEnabled = true
            compare(row(menu, "ndiRow").enabled, true, "unless the room allows parallel streams")
            admin.isParallelStreamsEnabled = false
            compare(row(menu, "avidRow").enabled, true)
            compare(row(menu, "premiereRow").enabled, false, "needs its own feature")
            recorder.isCapturingOVL = true
            compare(row(menu, "avidRow").enabled, false, "the two editors share one flag")
            compare(row(menu, "boxFileRow").visible, false)
            compare(row(menu, "appsDivider").visible, false, "no app: no second divider")
            compare(row(menu, "iconikRow").visible, false)
            admin.isRoomDamEnabled = true
            admin.isAppIconikEnabled = true
            compare(row(menu, "appsDivider").visible, true)
            compare(row(menu, "iconikRow").visible, true)
            recorder.canStartRemoteApp = false
            compare(row(menu, "iconikRow").enabled, false, "greyed while a start runs")
            recorder.canStartRemoteApp = true
            recorder.isCapturingBox = true
            compare(row(menu, "boxFileRow").buttonText, "Stop streaming Box file")
            // The row has just come: clicked once the menu is laid out again.
            const boxRow = row(menu, "boxFileRow")
            tryVerify(function() { return boxRow.width === row(menu, "ndiRow").width })
            mouseClick(boxRow)
            compare(recorder.calls, ["stopDAMStream"])
            recorder.roomAccess = null
            compare(row(menu, "iconikRow").visible, false, "no rights object")
            compare(row(menu, "avidRow").enabled, false)
            compare(row(menu, "ndiRow").enabled, false, "the NDI capture still runs")
            menu.close()
        }

        function test_linkModals() {
            admin.isAppFrameioEnabled = true
            admin.isAppBoxHubsEnabled = true
            let menu = openStreamMenu()
            mouseClick(row(menu, "frameIoRow"))
            const frameIo = findChild(liveRoom, "frameIoModal")
            tryCompare(frameIo, "opened", true)
            let input = findChild(frameIo.contentItem, "remoteAppUrlInput")
            verify(input)
            input.text = "x".repeat(100)
            compare(frameIo.url.length, 80, "the field stops at 80 characters")
            frameIo.cancel()
            tryCompare(frameIo, "opened", false)
            frameIo.open()
            tryCompare(frameIo, "opened", true)
            input = findChild(frameIo.contentItem, "remoteAppUrlInput")
            compare(input.text, "", "cancelled: empty the next time")
            frameIo.confirm()
            compare(frameIo.opened, true, "an empty Frame.io link stays for correction")
            input.text = "https://f.io/abc"
            frameIo.confirm()
            compare(recorder.calls, ["start Frame.io https://f.io/abc"])
            tryCompare(frameIo, "opened", false)

            const box = findChild(liveRoom, "boxHubsModal")
            box.open()
            tryCompare(box, "opened", true)
            box.confirm()
            tryCompare(box, "opened", false, 1000, "an empty Box Hubs link closes it")
            compare(recorder.calls.length, 1, "and starts nothing")
        }

        function test_layoutPanelGridSizes_data() {
            return [
                { tag: "unset", stored: 0, shown: "2x2", saved: 4 },
                { tag: "10", stored: 10, shown: "3x3", saved: 9 },
                { tag: "40", stored: 40, shown: "5x5", saved: 25 },
                { tag: "16", stored: 16, shown: "4x4", saved: 16 }
            ]
        }

        function test_layoutPanelGridSizes(data) {
            recorder.maxThumbnailsCount = data.stored
            recorder.selectedLayout = 2
            const button = child("layoutButton")
            mouseClick(button)
            const panel = findChild(liveRoom, "layoutOptions")
            verify(panel)
            tryCompare(panel, "visible", true)
            compare(button.buttonState, "Active")
            compare(findChild(panel, "sizeText").text, data.shown)
            compare(findChild(panel, "sizeCaption").text, "GRID SIZE")
            compare(findChild(panel, "autoAdjustIcon").visible, true)
            panel.selectedLayout = 1
            compare(findChild(panel, "sizeCaption").text, "SIZE")
            compare(findChild(panel, "sizeText").visible, false)
            panel.selectedLayout = 0
            compare(findChild(panel, "sizeRow").visible, false)
            findChild(panel, "layoutActions").confirm()
            compare(panel.visible, false)
            compare(recorder.selectedLayout, 0)
            compare(recorder.maxThumbnailsCount, data.saved)
            compare(button.buttonState, "Default")
        }
    }
}
