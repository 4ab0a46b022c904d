import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// "Download chats": the first and last day from one shared calendar and the file format. It opens on
// today; DOWNLOAD hands the range on and starts over, CANCEL starts over.
HVModal {
    id: exportModal

    property var chatsController
    readonly property var sharedCalendar: bodyItem ? bodyItem.calendar : null

    signal download(date start, date end, string fileExtension)

    modalSize: HVModal.ModalSize.Small
    title: "Download chats"
    showCancelButton: true
    confirmButtonText: "DOWNLOAD"
    confirmEnabled: !!chatsController && !!chatsController.itemsListModel
                    && !chatsController.itemsListModel.chatState.isLoading

    onCancel: {
        if (sharedCalendar)
            sharedCalendar.reset()
        close()
    }
    onConfirm: {
        const start = new Date(sharedCalendar.startDate.getTime())
        const end = new Date(sharedCalendar.endDate.getTime())
        download(start, end, chatsController.fileExtension)
        sharedCalendar.reset()
    }

    component DateBoxComponent: Rectangle {
        id: dateBox
        property bool startDate: false
        property HVCalendar calendarInstance: null
        readonly property alias popup: calendarPopup

        function moveCalendarHere() {
            if (calendarInstance && calendarInstance.parent !== calendarContainer) {
                calendarInstance.parent = calendarContainer
            }
        }

        implicitWidth: 213
        implicitHeight: 26
        color: "transparent"
        border.color: Colors.background_light_10
        radius: 3

        RowLayout {
            anchors.fill: parent
            Text {
                objectName: "dateText"
                Layout.leftMargin: 9
                font: Fonts.text_regular_2
                color: Colors.text_1
                text: {
                    const shown = dateBox.calendarInstance
                        ? (dateBox.startDate ? dateBox.calendarInstance.startDate : dateBox.calendarInstance.endDate)
                        : new Date(NaN)
                    const valid = dateBox.calendarInstance && dateBox.calendarInstance.isValidDate(shown)
                    return Qt.formatDate(valid ? shown : new Date(), "M/d/yy")
                }
            }
            Item { Layout.fillWidth: true }
            HVIcon {
                Layout.rightMargin: 9
                size: 10
                source: IconSources.filled.arrow
                colorize: true
                color: Colors.text_6
            }
        }

        HVDropdownPopup {
            id: calendarPopup
            x: dateBox.x - 6
            y: 20 - dateBox.height
            width: 255
            height: 283
            parentHovered: boxArea.containsMouse
            popupContent: HVDropdownBase {
                size: HVDropdownBase.Size.Small
                theme: HVDropdownBase.Theme.Dark
                implicitWidth: 255
                implicitHeight: 283
                dropdownItem: Item {
                    id: calendarContainer
                    implicitWidth: 255
                    implicitHeight: 283
                }
            }
        }

        MouseArea {
            id: boxArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                dateBox.moveCalendarHere()
                calendarPopup.open()
            }
        }
    }

    modalBody: Component {
        ColumnLayout {
            property alias calendar: calendar
            property alias startBox: startBox
            property alias endBox: endBox
            spacing: 0
            implicitWidth: 284

            Text {
                text: "START DATE"
                font: Fonts.overline_medium
                color: Colors.text_6
                Layout.topMargin: 20
                Layout.bottomMargin: 3
                Layout.alignment: Qt.AlignLeft
            }
            DateBoxComponent {
                id: startBox
                objectName: "startDateBox"
                startDate: true
                calendarInstance: calendar
            }
            Text {
                text: "END DATE"
                font: Fonts.overline_medium
                color: Colors.text_6
                Layout.topMargin: 9
                Layout.bottomMargin: 3
                Layout.alignment: Qt.AlignLeft
            }
            DateBoxComponent {
                id: endBox
                objectName: "endDateBox"
                calendarInstance: calendar
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                ButtonGroup { id: formats }
                HVRadioButton {
                    objectName: "csvRadio"
                    ButtonGroup.group: formats
                    buttonText: "CSV file"
                    font: Fonts.text_regular_2
                    checked: !!exportModal.chatsController && exportModal.chatsController.fileExtension === "csv"
                    onClicked: exportModal.chatsController.fileExtension = "csv"
                }
                HVRadioButton {
                    objectName: "txtRadio"
                    ButtonGroup.group: formats
                    Layout.leftMargin: 9
                    buttonText: "TXT file"
                    font: Fonts.text_regular_2
                    checked: !!exportModal.chatsController && exportModal.chatsController.fileExtension === "txt"
                    onClicked: exportModal.chatsController.fileExtension = "txt"
                }
                Item { Layout.fillWidth: true }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 18
                spacing: 12
                Item { Layout.fillWidth: true }
            }
            Item { Layout.fillHeight: true }

            // Kept out of sight until a date box shows it in its popup.
            Item {
                visible: false
                Layout.preferredHeight: 0
                Layout.preferredWidth: 0
                HVCalendar {
                    id: calendar
                    objectName: "sharedCalendar"
                    Component.onCompleted: reset()
                }
            }
        }
    }
}
