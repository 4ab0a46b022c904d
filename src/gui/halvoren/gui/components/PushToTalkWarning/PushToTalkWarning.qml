import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The reminder of the push-to-talk key, open from the start until "Close".
PushToTalkWarningController {
    id: controller
    objectName: "pushToTalkWarning"
    anchors.centerIn: parent

    HVDropdownPopup {
        id: popup
        objectName: "pushToTalkWarningPopup"
        visible: true
        width: 450
        height: 150
        x: -width / 2
        y: -height / 2
        background: Rectangle {
            color: Colors.background_theme_light
        }
        contentItem: ColumnLayout {
            spacing: 10
            HVLabel {
                objectName: "pushToTalkWarningText"
                Layout.topMargin: 25
                Layout.leftMargin: 25
                Layout.maximumWidth: 400
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.WordWrap
                text: "Push-to-talk is currently enabled, press " + controller.pushToTalkKey + " to unmute when talking."
                font: Fonts.text_medium_1
                color: Colors.text_1
            }
            RowLayout {
                Layout.leftMargin: 25
                Layout.rightMargin: 25
                Layout.alignment: Qt.AlignHCenter
                CheckBox {
                    id: doNotShow
                    objectName: "pushToTalkDoNotShow"
                    Layout.bottomMargin: 35
                    checked: false
                    indicator: Rectangle {
                        implicitWidth: 14
                        implicitHeight: 14
                        anchors.verticalCenter: parent.verticalCenter
                        color: "transparent"
                        border.color: Colors.text_1
                        Rectangle {
                            x: 3
                            y: 3
                            width: 8
                            height: 8
                            color: Colors.text_1
                            visible: doNotShow.checked
                        }
                    }
                }
                HVLabel {
                    Layout.bottomMargin: 35
                    text: "Do not show again"
                    font: Fonts.text_medium_1
                    color: Colors.text_1
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "pushToTalkClose"
                    Layout.bottomMargin: 32
                    flat: true
                    contentItem: Text {
                        text: qsTr("Close")
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font: Fonts.text_medium_1
                        color: Colors.text_1
                    }
                    background: Rectangle {
                        implicitWidth: 62
                        implicitHeight: 42
                        color: Colors.system_warning_5
                    }
                    onClicked: {
                        if (doNotShow.checked)
                            controller.disableWarning()
                        popup.close()
                    }
                }
            }
        }
    }
}
