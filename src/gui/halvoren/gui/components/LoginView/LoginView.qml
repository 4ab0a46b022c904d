import QtQuick
import gui
import "../LandingView"

// The sign-in screen.
LoginViewController {
    id: loginViewController
    objectName: "loginViewController"
    anchors.fill: parent

    enum AccessType {
        Default,
        PrivateRoom
    }

    LandingView {
        headerContent: LoginHeaderView {
            controller: loginViewController
        }
        bodyContent: LoginActionsView {}
    }
}
