import QtQuick
import QtQuick.Layouts
import gui

// The three actions of a source modal as a bar of their own, at the bottom of its parent.
RowLayout {
    id: bar

    property var controller
    property bool showCancelButton: true
    property bool showCustomLeftButton: true
    property string startButtonText: "Start"
    property string cancelButtonText: "Cancel"
    property string resetButtonText: "Reset"

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.leftMargin: 10
    anchors.rightMargin: 10

    HVBackgroundButton {
        objectName: "resetButton"
        visible: bar.showCustomLeftButton
        buttonText: bar.resetButtonText
        size: HVBackgroundButton.Size.Medium
        onClicked: bar.controller.resetSettings()
    }
    Item { Layout.fillWidth: true }
    HVBackgroundButton {
        objectName: "cancelButton"
        visible: bar.showCancelButton
        buttonText: bar.cancelButtonText
        size: HVBackgroundButton.Size.Medium
        onClicked: bar.controller.closeModal()
    }
    HVBackgroundButton {
        id: startButton
        objectName: "startButton"
        buttonText: bar.startButtonText
        size: HVBackgroundButton.Size.Medium
        theme: HVBackgroundButton.Theme.Light
        enabled: !!bar.controller && bar.controller.startStreamEnabled
        onClicked: {
            startButton.forceActiveFocus()
            bar.controller.closeModal()
            bar.controller.execute()
        }
    }
}
