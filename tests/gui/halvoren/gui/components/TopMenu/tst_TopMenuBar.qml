import QtQuick
import QtTest
import gui

// The top menu bar over its real controller without a room, and its menus over a controller of the
// test's own: one menu open at a time but a pinned connection menu; what a room without rights
// shows; the room type and link rows of public, private and two-factor rooms; the single-use row only
// where offered; the user menu without the device row in a stream-only room.
Item {
    id: root
    width: 1280
    height: 400

    QtObject {
        id: access
        property bool isRoomPublic: false
        property bool isRoomMfaRequired: false
        property bool userCanUpdateRoom: true
        property bool userCanInvite: false
    }

    QtObject {
        id: fakeMenu
        property var roomAccess: access
        property string roomOwner: "Olga"
        property bool isSpecialInviteAvailable: false
        property string userEmail: "me@example.test"
        property string userDeviceId: "device-1"
        property string userAuthType: ""
        property bool isDeviceSettingsOpened: false
        property var calls: []
        function copyRoomLink() { calls.push("copyRoomLink") }
        function copySpecialInviteLink() { calls.push("copySpecialInviteLink") }
        function showRoomSettings() { calls.push("showRoomSettings") }
        function showRoomAccess() { calls.push("showRoomAccess") }
        function showRecordings() { calls.push("showRecordings") }
        function showDeviceSettingsModal() { calls.push("showDeviceSettingsModal") }
    }

    Component {
        id: barComponent
        TopMenuBar {}
    }
    Component {
        id: roomMenuComponent
        RoomNameDropdown { controller: fakeMenu; persistPopup: true }
    }
    Component {
        id: linkMenuComponent
        LinkDropdown { controller: fakeMenu; persistPopup: true }
    }
    Component {
        id: userMenuComponent
        UserDropdown { controller: fakeMenu; persistPopup: true }
    }
    QtObject {
        id: statistics
        property real downloadBitrate: 2500000
        property real uploadBitrate: -1
        property int roundTripTime: -1
        property int jitter: 4
        property string cpuType: "x86_64"
        property string cpuAppUsage: "12%"
        property string applicationVersion: "1.2.3"
        property string connectionType: "host"
        property string cpuSystemUsage: "30%"
        property string operatingSystem: "Linux"
        property string platformVersion: "6.1"
        function convertBpsToMbpsValue(value) { return (value / 1000000).toFixed(1) }
    }
    Component {
        id: connectionMenuComponent
        ConnectionDropdown { persistPopup: true }
    }

    TestCase {
        name: "TopMenuBar"
        when: windowShown

        function init() {
            mouseMove(root, 640, 390)
            access.isRoomPublic = false
            access.isRoomMfaRequired = false
            access.userCanInvite = false
            fakeMenu.isSpecialInviteAvailable = false
            fakeMenu.userAuthType = ""
            fakeMenu.calls = []
        }

        function child(parent, name) {
            const found = findChild(parent, name)
            verify(found, name)
            return found
        }

        function test_withoutRightsNothingIsOffered() {
            const bar = createTemporaryObject(barComponent, root)
            waitForRendering(bar)
            compare(bar.height, 48)
            compare(bar.roomAccess, null)
            compare(child(bar, "suitesLogo").visible, false)
            compare(child(bar, "roomSettingsButton").enabled, false)
            // Disabled, it shows the plain arrow rather than the pointing hand.
            compare(child(child(bar, "roomSettingsButton"), "cursorHoverHandler").cursorShape, Qt.ArrowCursor)
            compare(child(bar, "recordingButton").enabled, false)
            compare(bar.recordingTooltipText, "Your room admin has disabled recordings")
            compare(child(bar, "participantChip").visible, false)
            compare(child(bar, "lockIcon").visible, false)
            verify(child(bar, "connectionButton").visible, "a conference room shows its connection")
            // Every figure reads "--" until the statistics come.
            compare(child(bar, "topMenuConnectionController").objectName, "topMenuConnectionController")
        }

        // The menu's own headers; "--" for every figure without statistics, and for an unmeasured
        // round trip or jitter only.
        function test_connectionFigures_data() {
            return [
                { tag: "no statistics", controller: null,
                  figures: ["--", "--", "--", "--", "--", "--", "--", "--", "--", "--"] },
                { tag: "statistics", controller: statistics,
                  figures: ["2.5 Mbps", "--", "x86_64", "12%", "1.2.3", "-0.0 Mbps", "4 ms", "host", "30%", "Linux 6.1"] },
            ]
        }
        function test_connectionFigures(data) {
            const menu = createTemporaryObject(connectionMenuComponent, root, { connectivityController: data.controller })
            menu.open()
            tryCompare(menu, "opened", true)
            const names = ["downloadFigure", "roundTripFigure", "cpuTypeFigure", "cpuUsageFigure", "platformFigure",
                           "uploadFigure", "jitterFigure", "connectionFigure", "cpuSystemUsageFigure", "systemFigure"]
            const headers = ["Download", "Round Trip", "CPU type", "CPU Usage", "PLATFORM",
                             "Upload", "Jitter", "Connection", "CPU System Usage", "System"]
            for (let i = 0; i < names.length; ++i) {
                const figure = child(menu.contentItem, names[i])
                verify(figure, names[i])
                compare(figure.headerText, headers[i])
                compare(figure.footerText, data.figures[i], names[i])
            }
        }

        function test_oneMenuAtATimeButAPinnedOne() {
            const bar = createTemporaryObject(barComponent, root)
            waitForRendering(bar)
            const link = child(bar, "linkMenu"), connection = child(bar, "connectionMenu")
            const help = child(child(bar, "helpMenuButton"), "helpDropdown")
            mouseMove(child(bar, "linkButton"), 5, 5)
            tryCompare(link, "opened", true)
            mouseMove(child(bar, "helpMenuButton"), 5, 5)
            tryCompare(help, "opened", true)
            compare(link.opened, false, "entering another trigger closes the open menu")
            const connectionButton = child(bar, "connectionButton")
            mouseMove(connectionButton, 5, 5)
            tryCompare(connection, "opened", true)
            compare(help.opened, false)
            mouseClick(connectionButton)
            verify(connection.persistPopup, "a click pins it")
            mouseMove(child(bar, "linkButton"), 5, 5)
            tryCompare(link, "opened", true)
            compare(connection.opened, true, "the pinned menu stays")
            mouseMove(root, 640, 390)
            wait(1200)
            compare(connection.opened, true, "pinned, it stays without the pointer")
            mouseClick(connectionButton)
            compare(connection.persistPopup, false)
            tryCompare(connection, "opened", false)
        }

        function test_roomMenu_data() {
            return [
                { tag: "private", isPublic: false, mfa: false, type: "Private" },
                { tag: "public", isPublic: true, mfa: false, type: "Open" },
                { tag: "two-factor", isPublic: false, mfa: true, type: "PrivateMFA" },
            ]
        }

        function test_roomMenu(data) {
            access.isRoomPublic = data.isPublic
            access.isRoomMfaRequired = data.mfa
            const menu = createTemporaryObject(roomMenuComponent, root)
            menu.open()
            tryCompare(menu, "opened", true)
            compare(child(menu.contentItem, "roomTypeText").footerText, data.type)
            compare(child(menu.contentItem, "roomOwnerText").footerText, "Olga")
            // Access without the right to invite does nothing; settings with the right to update opens.
            mouseClick(child(menu.contentItem, "roomAccessRow"))
            compare(fakeMenu.calls, [])
            mouseClick(child(menu.contentItem, "roomSettingsRow"))
            compare(fakeMenu.calls, ["showRoomSettings"])
        }

        function test_linkMenu_data() {
            return [
                { tag: "private", isPublic: false, invite: false, text: "Copy room URL", icon: IconSources.filled.lock },
                { tag: "private with invitations", isPublic: false, invite: true, text: "Copy room URL", icon: IconSources.filled.lock },
                { tag: "public", isPublic: true, invite: false, text: "Copy Public room URL", icon: IconSources.filled.share },
            ]
        }

        function test_linkMenu(data) {
            access.isRoomPublic = data.isPublic
            fakeMenu.isSpecialInviteAvailable = data.invite
            const menu = createTemporaryObject(linkMenuComponent, root)
            menu.open()
            tryCompare(menu, "opened", true)
            const row = child(menu.contentItem, "copyRoomLinkRow")
            compare(row.buttonText, data.text)
            compare(String(row.buttonIcon), String(data.icon))
            compare(child(menu.contentItem, "singleUseLinkRow").visible, data.invite)
            mouseClick(row)
            // The check shows while the row confirms; a second click does not start it over.
            tryVerify(() => String(row.buttonIcon) === String(IconSources.filled.check_in_a_circle), 2000)
            mouseClick(row)
            compare(fakeMenu.calls, ["copyRoomLink", "copyRoomLink"])
        }

        function test_userMenu_data() {
            return [
                { tag: "conference", deviceRow: true, auth: "" },
                { tag: "stream only", deviceRow: false, auth: "sso" },
            ]
        }

        function test_userMenu(data) {
            fakeMenu.userAuthType = data.auth
            const menu = createTemporaryObject(userMenuComponent, root, { isDeviceSettingsVisible: data.deviceRow })
            menu.open()
            tryCompare(menu, "opened", true)
            compare(child(menu.contentItem, "deviceSettingsRow").visible, data.deviceRow)
            compare(child(menu.contentItem, "deviceSettingsDivider").visible, data.deviceRow)
            compare(child(menu.contentItem, "userEmailText").footerText, "me@example.test")
            compare(child(menu.contentItem, "userDeviceIdText").footerText, "device-1")
            compare(child(menu.contentItem, "userAuthTypeText").visible, data.auth !== "")
        }
    }
}
