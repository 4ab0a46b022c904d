import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The device settings over the live room: the panel in its compact layout with CANCEL and SAVE.
MainDeviceSettingsModalController {
    id: deviceSettingsModal
    objectName: "deviceSettingsModal"

    property var handler: null

    function cancel() {
        if (handler)
            handler.terminate()
        closeModal()
    }
    // Escape while it is in front is CANCEL.
    function closeByEscape() { cancel() }
    Component.onCompleted: EscapeKey.opened(deviceSettingsModal, deviceSettingsModal)
    Component.onDestruction: EscapeKey.closed(deviceSettingsModal)

    width: 335
    // At least its usual height, and as high as its rows need (the fonts here may ask for more), but
    // never beyond the room's view: there the rows scroll.
    height: Math.min(Math.max(panel.isViewOnlyMode ? 270 : 450, content.implicitHeight + 2 * content.anchors.margins),
                     parent ? parent.height - 20 : Number.POSITIVE_INFINITY)
    anchors.centerIn: parent

    Rectangle {
        anchors.fill: parent
        color: Colors.background_theme_dark
        border.color: Colors.background_theme_light
        border.width: 1
        radius: 6
    }
    // Clicks and hovering over the modal do not reach the room behind it.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.ArrowCursor
    }
    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 15
        HVLabel {
            text: "Device settings"
            font: Fonts.text_medium_1
            color: Colors.text_1
        }
        Flickable {
            id: rows
            objectName: "deviceSettingsRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: panel.implicitHeight
            contentHeight: panel.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ScrollBar.vertical: ScrollBar {
                policy: rows.contentHeight > rows.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            MainDeviceSettings {
                id: panel
                objectName: "modalDeviceSettings"
                width: rows.width
                height: Math.max(implicitHeight, rows.height)
                handler: deviceSettingsModal.handler
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            Layout.rightMargin: 4
            Layout.alignment: Qt.AlignRight
            spacing: 12
            Item { Layout.fillWidth: true }
            HVBackgroundButton {
                objectName: "deviceSettingsCancel"
                buttonText: "CANCEL"
                size: HVBackgroundButton.Size.Medium
                theme: HVBackgroundButton.Theme.Dark
                onClicked: deviceSettingsModal.cancel()
            }
            HVBackgroundButton {
                objectName: "deviceSettingsSave"
                buttonText: "SAVE"
                size: HVBackgroundButton.Size.Medium
                theme: HVBackgroundButton.Theme.Light
                onClicked: {
                    if (deviceSettingsModal.handler)
                        deviceSettingsModal.handler.activateSettingsAndTerminate()
                    deviceSettingsModal.closeModal()
                }
            }
        }
    }
}
