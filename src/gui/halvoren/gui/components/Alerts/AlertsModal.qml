import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The list of the service's alerts: unread ones carry a red "New" badge and are dismissed by a click;
// read ones are dimmed. Alert texts are the service's and show as they are.
AlertsModalController {
    id: controller

    Flickable {
        id: listArea
        objectName: "alertsList"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: column.implicitHeight

        ScrollBar.vertical: HVScrollBar {
            id: scrollBar
            frame: listArea
            isScrollBarNeeded: column.implicitHeight > listArea.height
        }
        WheelHandler {
            onWheel: function(wheel) { scrollBar.scrollElements(wheel) }
        }

        Column {
            id: column
            width: listArea.width
            spacing: 10

            Repeater {
                model: controller.itemsListModel
                Item {
                    id: row
                    objectName: "alertRow:" + (model.id || "")
                    required property var model
                    width: column.width
                    height: content.implicitHeight + 16

                    RowLayout {
                        id: content
                        anchors.fill: parent
                        spacing: 8
                        Text {
                            objectName: "alertText"
                            Layout.fillWidth: true
                            text: row.model.content || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Fonts.text_medium_1
                            color: row.model.wasRead ? Colors.text_7 : Colors.text_1
                        }
                        Rectangle {
                            objectName: "alertNewBadge"
                            Layout.preferredWidth: 44
                            Layout.preferredHeight: 20
                            Layout.alignment: Qt.AlignVCenter
                            visible: !row.model.wasRead
                            color: "red"
                            Text {
                                anchors.centerIn: parent
                                visible: !row.model.isLoading
                                text: "New"
                                font: Fonts.text_medium_1
                                color: Colors.text_1
                            }
                            HVLoadingWheel {
                                objectName: "alertLoadingWheel"
                                anchors.centerIn: parent
                                width: 20
                                height: 20
                                visible: row.model.isLoading
                            }
                        }
                    }
                    MouseArea {
                        objectName: "alertArea"
                        anchors.fill: parent
                        enabled: !row.model.isLoading && !row.model.wasRead
                        hoverEnabled: enabled
                        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: controller.dismissAlert(row.model.id)
                    }
                }
            }
        }
    }

    Column {
        objectName: "alertsEmpty"
        anchors.centerIn: listArea
        visible: controller.itemsListModel.alertsList.length === 0
        spacing: 25
        HVLoadingWheel {
            objectName: "alertsEmptyWheel"
            equidistant: false
            anchors.horizontalCenter: parent.horizontalCenter
            visible: controller.itemsListModel.isLoading
        }
        Text {
            objectName: "alertsEmptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: controller.itemsListModel.isLoading ? "Alerts loading..." : "No alerts"
            font: Fonts.text_medium_1
            color: Colors.text_1
        }
    }
}
