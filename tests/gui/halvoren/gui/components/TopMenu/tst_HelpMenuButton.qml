import QtQuick
import QtTest
import gui

// The help button opens its menu when the pointer enters; each row asks for its page once. The alerts
// button's badge counts the active alerts.
Item {
    id: root
    width: 600
    height: 400

    Component {
        id: helpComponent
        HelpMenuButton { x: 400; y: 20 }
    }
    Component {
        id: alertsComponent
        AlertsButton { x: 20; y: 20 }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "HelpMenuButton"
        when: windowShown

        function spy(target, name) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: name })
        }

        function test_rows_data() {
            return [{ tag: "liveChat", row: "liveChatRow", signal: "showLiveChatModal" },
                    { tag: "helpCenter", row: "helpCenterRow", signal: "showHelpCenterModal" }]
        }
        function test_rows(data) {
            const button = createTemporaryObject(helpComponent, root)
            const entered = spy(button, "entered")
            const asked = spy(button, data.signal)
            const other = spy(button, data.signal === "showLiveChatModal" ? "showHelpCenterModal" : "showLiveChatModal")
            const menu = findChild(button, "helpDropdown")
            compare(menu.opened, false)
            mouseMove(button, 5, 5)
            compare(entered.count, 1)
            tryCompare(menu, "opened", true)
            compare(menu.width, 180)
            const row = findChild(menu.contentItem, data.row)
            verify(row !== null)
            mouseClick(row)
            compare(asked.count, 1)
            compare(other.count, 0)
            tryCompare(menu, "visible", false)
        }

        function test_closeClosesTheMenu() {
            const button = createTemporaryObject(helpComponent, root)
            mouseMove(button, 5, 5)
            const menu = findChild(button, "helpDropdown")
            tryCompare(menu, "opened", true)
            button.close()
            tryCompare(menu, "visible", false)
        }

        function test_alertsButton() {
            const alerts = createTemporaryObject(alertsComponent, root)
            const shown = spy(alerts, "showAlerts")
            // No alerts in this process: no badge (the count itself is the core's, read in AlertsTest).
            compare(findChild(alerts, "alertsBadge").visible, false)
            mouseClick(alerts)
            compare(shown.count, 1)
        }
    }
}
