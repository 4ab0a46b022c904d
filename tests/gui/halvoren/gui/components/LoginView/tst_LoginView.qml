import QtQuick
import QtTest
import gui

// The sign-in documents with their real controller: what starts a sign-in, what the field takes, and
// what the action button shows.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: loginComponent
        LoginView {}
    }
    Component {
        id: buttonComponent
        HVLoginActionButton {
            width: 100
            height: 40
            text: "Continue"
        }
    }

    TestCase {
        name: "LoginView"
        when: windowShown

        function make() {
            const view = createTemporaryObject(loginComponent, root)
            verify(view !== null)
            return view
        }

        function test_defaultAccessHidesTheInvitationHint() {
            const view = make()
            compare(view.accessType, LoginView.AccessType.Default)
            compare(findChild(view, "invitationHint").visible, false)
        }

        // One sign-in each: Return in the field and a click on Continue (an address the check refuses,
        // so nothing leaves the process: each sign-in clears the message and sets it again).
        function test_returnAndContinueStartOneSignInEach() {
            const view = make()
            view.email = "not-an-address"
            const spy = createTemporaryObject(signalSpy, root, { target: view.accountState, signalName: "ErrorMessageChanged" })
            const input = findChild(view, "emailInput")
            input.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(spy.count, 2)
            compare(view.accountState.errorMessage, "Please enter a valid email address.")
            mouseClick(findChild(view, "continueButton"))
            compare(spy.count, 4)
        }

        function test_theFieldFollowsTheControllerAndTakesEightyCharacters() {
            const view = make()
            view.email = "pre@example.test"
            const input = findChild(view, "emailInput")
            compare(input.text, "pre@example.test")
            input.text = ""
            input.forceActiveFocus()
            for (let i = 0; i < 81; ++i)
                keyClick(Qt.Key_A)
            compare(input.text.length, 80)
            compare(view.email.length, 80)
        }

        function test_createAccountOpensNothingItself() {
            const view = make()
            const link = findChild(view, "createAccountLink")
            compare(link.overrideLinkHandling, true)
        }

        function test_actionButtonShowsTheWheelAloneWhileLoading() {
            const button = createTemporaryObject(buttonComponent, root)
            compare(findChild(button, "actionText").visible, true)
            compare(findChild(button, "actionIcon").visible, false)
            compare(findChild(button, "actionLoading"), null)
            button.isLoading = true
            compare(findChild(button, "actionText").visible, false)
            compare(findChild(button, "actionLoading").visible, true)
            button.isLoading = false
            button.iconSource = IconSources.outline.alert
            compare(findChild(button, "actionIcon").visible, true)
        }

        function test_actionButtonHoverIsItsOwn() {
            const button = createTemporaryObject(buttonComponent, root)
            mouseMove(button, 10, 10)
            tryCompare(button, "isHovered", true)
            mouseMove(root, 1000, 700)
            tryCompare(button, "isHovered", false)
            button.enabled = false
            const area = findChild(button, "actionMouseArea")
            compare(area.enabled, false)
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
