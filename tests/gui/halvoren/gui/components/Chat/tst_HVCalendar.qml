import QtQuick
import QtTest
import gui

// The range calendar's selection states, its reset, the month navigation across years and the
// cell rules that draw a range as one band.
Item {
    id: root
    width: 300
    height: 320

    Component {
        id: calendarComponent
        Item {
            width: 255
            height: 283
            property alias calendar: calendar
            HVCalendar { id: calendar }
        }
    }

    TestCase {
        name: "HVCalendar"
        when: windowShown

        property var calendar

        function init() {
            calendar = createTemporaryObject(calendarComponent, root).calendar
        }

        function day(d) { return new Date(2026, 11, d) }
        function cells(item) {
            let found = []
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const child = kids[i]
                if (child.objectName === "dayCell")
                    found.push(child)
                else
                    found = found.concat(cells(child))
            }
            return found
        }
        function state() {
            const s = calendar.isValidDate(calendar.startDate) ? calendar.startDate.getDate() : "-"
            const e = calendar.isValidDate(calendar.endDate) ? calendar.endDate.getDate() : "-"
            return s + ".." + e
        }

        // From each state, a click on a day leads to the next.
        function test_selectionStates() {
            const steps = [
                { click: 10, state: "10..-", why: "empty: start only" },
                { click: 4, state: "4..10", why: "start only, an earlier day: range from it" },
                { click: 20, state: "20..20", why: "range: a new one-day choice" },
                { click: 20, state: "20..20", why: "one day, the same day: stays" },
                { click: 25, state: "20..25", why: "one day, a later day: range" },
                { click: 2, state: "2..2", why: "range: starts over" },
                { click: 1, state: "1..2", why: "one day, an earlier day: range from it" },
            ]
            compare(state(), "-..-")
            for (const step of steps) {
                calendar.select(day(step.click))
                compare(state(), step.state, step.why)
            }
            const fresh = createTemporaryObject(calendarComponent, root).calendar
            fresh.select(day(8))
            fresh.select(day(12))
            compare(fresh.startDate.getDate() + ".." + fresh.endDate.getDate(), "8..12", "start only, a later day")
        }

        function test_resetPresetsTodayAndTheFirstClickStartsOver() {
            calendar.currentMonth = 3
            calendar.reset()
            const today = new Date()
            compare(calendar.startDate.getHours(), 0)
            compare(calendar.startDate.getDate(), today.getDate())
            compare(calendar.endDate.getHours(), 23)
            compare(calendar.endDate.getMilliseconds(), 999)
            compare(calendar.currentMonth, today.getMonth())
            const midnight = new Date(today.getFullYear(), today.getMonth(), today.getDate())
            verify(calendar.isEndpoint(midnight), "today is drawn as the start")
            calendar.select(midnight)
            compare(calendar.startDate.getTime(), midnight.getTime())
            compare(calendar.endDate.getTime(), midnight.getTime(), "a one-day choice of today")
        }

        function test_monthsWrapAcrossYears() {
            calendar.currentMonth = 0
            calendar.currentYear = 2027
            compare(findChild(calendar, "monthLabel").text, "Jan 2027")
            calendar.previousMonth()
            compare(calendar.currentMonth, 11)
            compare(calendar.currentYear, 2026)
            compare(findChild(calendar, "monthLabel").text, "Dec 2026")
            calendar.nextMonth()
            compare(calendar.currentMonth, 0)
            compare(calendar.currentYear, 2027)
        }

        function test_cellsOfARange() {
            calendar.currentMonth = 11
            calendar.currentYear = 2026
            calendar.select(day(7))
            calendar.select(day(9))
            verify(calendar.isEndpoint(day(7)))
            verify(calendar.isInside(day(8)))
            verify(!calendar.isInside(day(7)))
            verify(calendar.isEndpoint(day(9)))
            verify(!calendar.isEndpoint(day(10)) && !calendar.isInside(day(10)))
            // The start's strip covers its right half, the end's its left half.
            const strips = []
            for (const child of cells(calendar)) {
                if (child.endpoint)
                    strips.push(child.day + "@" + findChild(child, "joiningStrip").x)
            }
            compare(strips.join(","), "7@15,9@0")
        }

        function test_aClickOnAGreyDaySelectsItWithoutTurningTheMonth() {
            calendar.currentMonth = 11
            calendar.currentYear = 2026
            let grey = null
            for (const child of cells(calendar)) {
                if (child.month === 10) {
                    grey = child
                    break
                }
            }
            verify(grey, "November's last days fill the first week")
            mouseClick(grey)
            compare(calendar.startDate.getMonth(), 10)
            compare(calendar.currentMonth, 11)
        }
    }
}
