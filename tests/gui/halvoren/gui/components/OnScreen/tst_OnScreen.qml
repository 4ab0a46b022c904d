import QtQuick
import QtQuick.Window
import QtTest
import gui

// On a real screen with Qt Quick on Vulkan: the colourised icon read back, and the tooltip window's
// placement, growth and hiding under a window manager.
Rectangle {
    id: root
    width: 640
    height: 360
    color: "black"

    Rectangle {
        id: anchor
        x: 100; y: 80
        width: 60; height: 30
        color: "grey"
    }

    Component {
        id: iconComponent
        HVIcon { x: 300; y: 20; size: 64; source: IconSources.filled.camera }
    }
    Component {
        id: otherWindowComponent
        Window { width: 200; height: 100; x: 700; y: 400; visible: true; color: "grey" }
    }
    Component {
        id: tooltipComponent
        HVTooltipWindow {
            property alias block: block
            Rectangle { id: block; width: 50; height: 20; color: "white" }
        }
    }

    TestCase {
        name: "OnScreen"
        when: windowShown

        // The brightest pixel over the black ground, where the icon's shape is.
        function solidPixel(image, size) {
            let best = null
            for (let y = 0; y < size; y += 2) {
                for (let x = 0; x < size; x += 2) {
                    const c = image.pixel(x, y)
                    if (!best || c.r + c.g + c.b > best.r + best.g + best.b)
                        best = c
                }
            }
            return best
        }

        function test_colourised_icon_reads_back_in_its_colour_data() {
            return [
                { tag: "red", colour: "#ff0000" },
                { tag: "white", colour: "#ffffff" },
                { tag: "token", colour: Colors.system_success_5 },
            ]
        }
        function test_colourised_icon_reads_back_in_its_colour(data) {
            const icon = createTemporaryObject(iconComponent, root, { colorize: true, color: data.colour })
            let image = null
            tryVerify(function() {
                waitForRendering(icon)
                image = grabImage(icon)
                const c = solidPixel(image, 64)
                return c.r + c.g + c.b > 0.5
            }, 5000)
            const c = solidPixel(image, 64)
            const expected = Qt.color(data.colour)
            fuzzyCompare(c.r, expected.r, 0.03)
            fuzzyCompare(c.g, expected.g, 0.03)
            fuzzyCompare(c.b, expected.b, 0.03)
        }

        function test_transparent_colour_shows_nothing() {
            const icon = createTemporaryObject(iconComponent, root, { colorize: true, color: Colors.transparent })
            waitForRendering(icon)
            compare(icon.children[0].visible, false)
            compare(icon.children[1].item, null)
        }

        function test_tooltip_window_placement_growth_and_hiding() {
            const tip = createTemporaryObject(tooltipComponent, root, { anchorItem: anchor, anchorOffset: Qt.point(-10, 20) })
            compare(tip.width, 50 + 16)
            compare(tip.height, 20 + 16)
            tip.open()
            tryCompare(tip, "visible", true)
            const target = anchor.mapToGlobal(-10, 20)
            tryCompare(tip, "x", target.x)
            tryCompare(tip, "y", target.y)
            tryCompare(tip, "active", true)
            // Content that grows grows the window; the user cannot resize it.
            tip.block.width = 120
            tryCompare(tip, "width", 120 + 16)
            compare(tip.minimumWidth, tip.maximumWidth)
            // The anchor moves: the window follows.
            anchor.x = 200
            tryCompare(tip, "x", anchor.mapToGlobal(-10, 20).x)
            anchor.x = 100
            // Another window taking the focus (the window manager focuses a new one) hides it.
            const other = createTemporaryObject(otherWindowComponent, root)
            other.requestActivate()
            tryCompare(tip, "visible", false, 5000)
        }

        function test_tooltip_window_without_auto_hide_stays() {
            const tip = createTemporaryObject(tooltipComponent, root, { anchorItem: anchor, autoHide: false })
            tip.open()
            tryCompare(tip, "active", true)
            const other = createTemporaryObject(otherWindowComponent, root)
            other.requestActivate()
            tryCompare(other, "active", true, 5000)
            verify(tip.visible)
            tip.close()
            compare(tip.visible, false)
        }
    }
}
