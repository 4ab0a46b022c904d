import QtQuick
import QtQuick.Layouts
import QtTest
import gui

// A settings form laid out as its modal holds it (a flickable column beside the preview, its width
// given after creation): the layouts settle without a polish loop, the two halves of a row are equally
// wide and the boxes show their values whole (the loop left the custom colour row's second box narrow,
// its title and value elided, and a value a pixel wide).
Item {
    id: scene
    width: 900
    height: 700

    Component {
        id: bodyComponent
        Item {
            implicitWidth: 780
            implicitHeight: 640
            property alias form: settings
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 16
                Flickable {
                    id: area
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: width
                    contentHeight: settings.implicitHeight
                    OVLSettings {
                        id: settings
                        width: area.width - 12
                    }
                }
                Item {
                    Layout.preferredWidth: 280
                    Layout.fillHeight: true
                }
            }
        }
    }

    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "SettingsFormLayout"
        when: windowShown

        function test_customColourRowShowsBothBoxesWhole_data() {
            return [
                { tag: "sized at creation", from: 780, to: 780 },
                { tag: "widened after", from: 600, to: 780 },
                { tag: "narrowed after", from: 900, to: 780 },
            ]
        }
        function test_customColourRowShowsBothBoxesWhole(data) {
            failOnWarning(/polish loop/i)
            const body = createTemporaryObject(bodyComponent, scene, { width: data.from, height: 640 })
            // Custom, the last entry, picked as a person picks it once the form is shown.
            waitForRendering(body)
            const colour = findNamed(body.form, "sourceColorBox")
            colour.currentIndex = colour.count - 1
            colour.activated(colour.currentIndex)
            const row = findNamed(body.form, "customColorRow")
            tryVerify(function() { return row.visible })
            body.width = data.to
            const primaries = findNamed(row, "primariesBox")
            const transfer = findNamed(row, "transferBox")
            tryVerify(function() { return !isPolishScheduled(body.form) && !isPolishScheduled(row)
                && !isPolishScheduled(transfer.contentItem) && !isPolishScheduled(primaries.contentItem) })
            waitForRendering(body)
            compare(primaries.width, transfer.width)
            compare(primaries.width + transfer.width + row.spacing, row.width)
            // A picker and the read-only range share their row as two halves too.
            const pixelFormat = findNamed(body.form, "pixelFormatBox")
            const range = findNamed(body.form, "videoRangeText")
            verify(range.visible)
            compare(pixelFormat.width, range.width)
            compare(pixelFormat.width + range.width + row.spacing, row.width)
            for (const box of [primaries, transfer]) {
                const value = findNamed(box.contentItem, "valueText")
                verify(value.text !== "", box.objectName)
                verify(!value.truncated, box.objectName + " value " + value.width + " of " + value.implicitWidth)
                // A title longer than its half is elided, but in the same width as the value.
                compare(findNamed(box.contentItem, "titleText").width, value.width, box.objectName + " title")
            }
        }
    }
}
