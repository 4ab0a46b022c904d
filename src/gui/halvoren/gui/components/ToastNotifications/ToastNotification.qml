import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// One toast at the bottom centre of the window, above every popup and clear of the controls the screen
// keeps along the window's foot: it fades in, hides itself after 2 s unless persistent, and "OK"
// removes it at once. Texts show as they are.
Rectangle {
    id: toast
    objectName: "toast"

    property int type: 0
    property string heading: ""
    property string message: "Something went wrong"
    property bool persistent: false
    property int verticalMargin: 12
    property int horizontalMargin: 15
    readonly property alias hideTimer: hideTimer

    function dismiss(immediate) {
        if (immediate) {
            toast.destroy()
            return
        }
        toast.state = "Closing"
        toast.destroy(250)
    }

    parent: Overlay.overlay
    z: 1000
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 15 + ToastPlacement.bottomClearance
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: content.width + 2 * horizontalMargin
    height: content.height + 2 * verticalMargin
    radius: 6
    // Warnings share the error colour.
    color: type === Toast.Type.Error || type === Toast.Type.Warning ? Colors.toast_error
        : type === Toast.Type.Success ? Colors.toast_success : Colors.toast_info
    visible: false
    opacity: 0.0

    states: [
        State {
            name: "Showing"
            when: toast.visible && toast.state !== "Closing"
            PropertyChanges { target: toast; opacity: 1.0 }
        },
        State {
            name: "Closing"
            PropertyChanges { target: toast; opacity: 0.0 }
        }
    ]
    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 250 }
    }

    onVisibleChanged: hideTimer.running = visible && !persistent

    Timer {
        id: hideTimer
        interval: 2000
        onTriggered: {
            toast.state = "Closing"
            toast.dismiss(false)
        }
    }

    RowLayout {
        id: content
        anchors.centerIn: parent
        spacing: 0

        Text {
            objectName: "toastHeading"
            visible: toast.heading !== ""
            text: toast.heading
            textFormat: Text.PlainText
            color: Colors.text_1
            font: Fonts.text_semibold_1
        }
        Text {
            objectName: "toastSeparator"
            visible: toast.heading !== ""
            text: " \u2013 "
            color: Colors.text_1
            font: Fonts.text_medium_1
        }
        Text {
            objectName: "toastMessage"
            Layout.rightMargin: 18
            text: toast.message
            textFormat: Text.PlainText
            color: Colors.text_9
            font: Fonts.text_regular_1
        }
        HVBackgroundButton {
            objectName: "toastOkButton"
            buttonText: "OK"
            theme: HVBackgroundButton.Theme.Light
            size: HVBackgroundButton.Size.Medium
            onClicked: toast.dismiss(true)
        }
    }
}
