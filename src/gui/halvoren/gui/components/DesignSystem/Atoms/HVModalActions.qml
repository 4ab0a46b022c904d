import QtQuick
import QtQuick.Layouts
import gui

// The button row at the foot of a modal: left action, cancel, confirm.
RowLayout {
    id: actions

    property bool showConfirmButton: true
    property bool showCancelButton: false
    property bool showCustomLeftButton: false
    property bool confirmEnabled: true
    property bool cancelEnabled: true
    property string confirmButtonText: "CONFIRM"
    property string cancelButtonText: "CANCEL"
    property string leftActionButtonText: "RESET"

    signal confirm()
    signal cancel()
    signal leftAction()

    spacing: 12
    Layout.alignment: Qt.AlignRight
    Layout.leftMargin: 15
    Layout.rightMargin: 15
    Layout.topMargin: 18
    Layout.bottomMargin: 6

    HVBackgroundButton {
        objectName: "leftActionButton"
        size: HVBackgroundButton.Size.Small
        theme: HVBackgroundButton.Theme.Light
        buttonText: actions.leftActionButtonText
        visible: actions.showCustomLeftButton
        enabled: actions.cancelEnabled
        Layout.bottomMargin: 12
        onClicked: actions.leftAction()
    }

    Item {
        Layout.fillWidth: true
    }

    HVBackgroundButton {
        objectName: "cancelButton"
        size: HVBackgroundButton.Size.Small
        theme: HVBackgroundButton.Theme.Dark
        buttonText: actions.cancelButtonText
        visible: actions.showCancelButton
        enabled: actions.cancelEnabled
        Layout.bottomMargin: 12
        onClicked: actions.cancel()
    }

    HVBackgroundButton {
        objectName: "confirmButton"
        size: HVBackgroundButton.Size.Small
        theme: HVBackgroundButton.Theme.Light
        buttonText: actions.confirmButtonText
        visible: actions.showConfirmButton
        enabled: actions.confirmEnabled
        Layout.bottomMargin: 12
        onClicked: actions.confirm()
    }
}
