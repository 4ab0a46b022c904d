import QtQuick
import QtTest
import gui

// The guest sign-in document with its real controller.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: guestComponent
        GuestLoginView {}
    }

    TestCase {
        name: "GuestLoginView"
        when: windowShown

        function test_continueNeedsANameAndAnAddress() {
            const view = createTemporaryObject(guestComponent, root)
            view.email = ""
            view.displayName = ""
            const cont = findChild(view, "guestContinueButton")
            compare(cont.enabled, false)
            findChild(view, "displayNameInput").text = "Visitor"
            compare(view.displayName, "Visitor")
            compare(cont.enabled, false)
            // While Continue waits for the address, the form says it is needed.
            const hint = findChild(view, "emailNeededText")
            verify(hint)
            verify(hint.visible)
            compare(hint.text, "An e-mail address is needed to join as a guest.")
            findChild(view, "emailInput").text = "visitor@example"
            compare(view.email, "visitor@example")
            compare(cont.enabled, true)
            verify(!hint.visible)
            // The address is judged when Continue is pressed.
            mouseClick(cont)
            compare(view.accountState.errorMessage, "Please enter a valid email address.")
            findChild(view, "emailInput").text = "visitor@example.t"
            compare(view.accountState.errorMessage, "")
        }

        function test_returnInTheNameMovesToTheAddress() {
            const view = createTemporaryObject(guestComponent, root)
            const name = findChild(view, "displayNameInput")
            name.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(findChild(view, "emailInput"), "activeFocus", true)
        }
    }
}
