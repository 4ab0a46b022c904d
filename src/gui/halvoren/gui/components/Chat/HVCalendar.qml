import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// A month calendar choosing a range of days: a click starts a one-day choice, a second click on
// another day makes the range, a third starts over. Weeks start on Monday; names are English.
ColumnLayout {
    id: calendar

    property date startDate: new Date(NaN)
    property date endDate: new Date(NaN)
    property int currentMonth: Number(Qt.formatDate(new Date(), "M")) - 1
    property int currentYear: Number(Qt.formatDate(new Date(), "yyyy"))

    anchors.fill: parent
    anchors.margins: 12
    spacing: 0

    function isValidDate(d) {
        return d !== null && d !== undefined && !isNaN(d.getTime())
    }

    function reset() {
        const start = new Date()
        start.setHours(0, 0, 0, 0)
        startDate = start
        const end = new Date()
        end.setHours(23, 59, 59, 999)
        endDate = end
        currentMonth = new Date().getMonth()
        currentYear = new Date().getFullYear()
    }

    function previousMonth() {
        if (currentMonth === 0) {
            currentMonth = 11
            currentYear -= 1
        } else {
            currentMonth -= 1
        }
    }

    function nextMonth() {
        if (currentMonth === 11) {
            currentMonth = 0
            currentYear += 1
        } else {
            currentMonth += 1
        }
    }

    function select(d) {
        const startValid = isValidDate(startDate)
        const endValid = isValidDate(endDate)
        if (startValid && endValid && startDate.getTime() !== endDate.getTime()) {
            startDate = d
            endDate = d
        } else if (!startValid) {
            startDate = d
        } else if (!endValid || startDate.getTime() === endDate.getTime()) {
            if (startDate.getTime() < d.getTime()) {
                endDate = d
            } else {
                endDate = startDate
                startDate = d
            }
        }
    }

    function isEndpoint(c) {
        return (isValidDate(startDate) && c.getTime() === startDate.getTime())
               || (isValidDate(endDate) && c.getTime() === endDate.getTime())
    }

    function isInside(c) {
        return isValidDate(startDate) && isValidDate(endDate)
               && c.getTime() > startDate.getTime() && c.getTime() < endDate.getTime()
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        Layout.alignment: Qt.AlignVCenter

        HVButtons.ArrowButton {
            objectName: "previousMonthButton"
            arrowType: HVButtons.Arrow.Left
            colorNormal: Colors.background_light_80
            colorHovered: Colors.background_light_60
            iconWidth: 7
            iconHeight: 10
            noPadding: true
            onClicked: calendar.previousMonth()
            HoverHandler {}
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "monthLabel"
            text: Qt.locale("en_US").monthName(calendar.currentMonth, Locale.ShortFormat) + " " + calendar.currentYear
            font: Fonts.text_medium_2
            color: Colors.text_1
        }
        Item { Layout.fillWidth: true }
        HVButtons.ArrowButton {
            objectName: "nextMonthButton"
            arrowType: HVButtons.Arrow.Right
            colorNormal: Colors.background_light_80
            colorHovered: Colors.background_light_60
            iconWidth: 7
            iconHeight: 10
            noPadding: true
            onClicked: calendar.nextMonth()
            HoverHandler {}
        }
    }

    DayOfWeekRow {
        locale: Qt.locale("en_GB")
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 0
        delegate: Rectangle {
            required property string shortName
            implicitWidth: 27
            implicitHeight: 27
            color: "transparent"
            Text {
                anchors.centerIn: parent
                text: parent.shortName
                color: Colors.text_6
                font: Fonts.overline_medium
            }
        }
    }

    MonthGrid {
        id: grid
        objectName: "monthGrid"
        month: calendar.currentMonth
        year: calendar.currentYear
        locale: Qt.locale("en_GB")
        spacing: 0
        Layout.leftMargin: 5
        Layout.topMargin: -3
        implicitWidth: 210
        implicitHeight: 180

        delegate: Item {
            id: cell
            objectName: "dayCell"
            required property int day
            required property int month
            required property int year
            readonly property date cellDate: new Date(year, month, day)
            readonly property bool endpoint: calendar.isEndpoint(cellDate)
            readonly property bool inside: calendar.isInside(cellDate)
            readonly property bool isStart: calendar.isValidDate(calendar.startDate)
                                            && cellDate.getTime() === calendar.startDate.getTime()
            implicitWidth: 30
            implicitHeight: 30

            Rectangle {
                objectName: "cellSquare"
                anchors.fill: parent
                radius: cell.endpoint ? 6 : 0
                color: cell.endpoint || cell.inside ? Colors.text_1 : "transparent"
            }
            Rectangle {
                objectName: "joiningStrip"
                visible: cell.endpoint
                x: cell.isStart ? 15 : 0
                width: 15
                height: 30
                color: Colors.text_1
            }
            Text {
                anchors.centerIn: parent
                text: cell.day
                font: Fonts.text_regular_2
                color: cell.endpoint || cell.inside ? Colors.calendar_range_day_text
                       : cell.month === calendar.currentMonth ? Colors.text_7 : Colors.background_light_10
            }
            MouseArea {
                anchors.fill: parent
                onClicked: calendar.select(cell.cellDate)
            }
        }
    }
}
