import QtQuick
import QtTest
import gui

// The draw side panel's documents over a controller that records what they call: the tool rows (one
// open at a time), the Shapes group's memory, slider value to stored width, the colour channels, the
// clear-all question by right; and the canvas buttons shown only with something to undo or redo.
Item {
    id: liveRoom
    width: 800
    height: 700

    Item {
        id: controller
        width: 180
        height: 650
        y: 20

        property var calls: []
        property bool opened: true
        property color primaryColor: "#0000ff"
        property color secondaryColor: Qt.rgba(0.2, 0.4, 0.6, 1)
        property int complexShapeSelected: 5
        property int pencilWidth: 10
        property int shapeWidth: 10
        property int eraserWidth: 10
        property var fonts: ["Arial", "DejaVu Sans", "Georgia"]
        property string fontName: "Arial"
        property real fontSizeSelected: 32
        property bool isFontBold: false
        property bool isFontItalicized: false
        property var roomAccess: null

        function record(call) { calls.push(call); calls = calls }
        function clickShape(shape) { record("clickShape(" + shape + ")") }
        function clearAll() { record("clearAll()") }
        function setDrawWidth(value) { record("setDrawWidth(" + value + ")") }
        function setShapeWidth(value) { record("setShapeWidth(" + value + ")") }
        function setEraserWidth(value) { record("setEraserWidth(" + value + ")") }
        function setFontFamily(value) { record("setFontFamily(" + value + ")") }
        function setFontSize(value) { record("setFontSize(" + value + ")") }
        function useBoldFont(value) { record("useBoldFont(" + value + ")") }
        function useItalicizedFont(value) { record("useItalicizedFont(" + value + ")") }
    }

    Component {
        id: contentComponent
        DrawSidePanelContent {}
    }

    TestCase {
        name: "DrawSidePanel"
        when: windowShown

        property var panel

        function init() {
            controller.calls = []
            controller.complexShapeSelected = 5
            controller.roomAccess = null
            controller.secondaryColor = Qt.rgba(0.2, 0.4, 0.6, 1)
            panel = createTemporaryObject(contentComponent, controller)
            verify(panel)
            waitForRendering(panel)
        }

        function part(name) {
            const found = findChild(panel, name)
            verify(found, name)
            return found
        }

        // A click, then the frame in which the column lays out what it opened or closed.
        function click(name) {
            const row = part(name)
            mouseClick(row)
            waitForRendering(panel)
            return row
        }

        function test_toolRowOpensAndClosesItsPanel_data() {
            return [
                { tag: "Draw", row: "drawRow", sub: "pencilSlider", shape: 0 },
                { tag: "Text", row: "textRow", sub: "textDropdown", shape: 6 },
                { tag: "Eraser", row: "eraserRow", sub: "eraserSlider", shape: 7 }
            ]
        }

        function test_toolRowOpensAndClosesItsPanel(data) {
            const row = click(data.row)
            compare(part(data.sub).visible, true)
            compare(row.checked, true)
            click(data.row)
            compare(part(data.sub).visible, false)
            compare(row.checked, false)
            compare(controller.calls, ["clickShape(" + data.shape + ")", "clickShape(" + data.shape + ")"])
        }

        function test_shapesGroupReturnsToItsLastShape() {
            controller.complexShapeSelected = 1
            const row = click("shapesRow")
            compare(part("shapesDropdown").visible, true)
            compare(part("shapeRow1").checked, true)
            compare(part("shapeRow5").checked, false)
            click("shapeRow3")
            click("shapesRow")
            compare(row.checked, false)
            compare(part("shapesDropdown").visible, false)
            compare(controller.calls, ["clickShape(1)", "clickShape(3)"], "closing the group calls nothing")
        }

        function test_oneToolRowOpenAtATime() {
            click("textRow")
            click("drawRow")
            compare(part("textRow").checked, false)
            compare(part("textDropdown").visible, false)
            compare(part("drawRow").checked, true)
            compare(part("pencilSlider").visible, true)
            click("eraserRow")
            compare(part("drawRow").checked, false)
            compare(part("pencilSlider").visible, false)
            compare(part("eraserSlider").visible, true)
        }

        function test_sliderValueStoresTwiceItsValue_data() {
            return [
                { tag: "pencil", row: "drawRow", slider: "pencilSlider", call: "setDrawWidth(12)", colour: "#0000ff" },
                { tag: "eraser", row: "eraserRow", slider: "eraserSlider", call: "setEraserWidth(12)", colour: Colors.text_1 },
                { tag: "shape", row: "shapesRow", slider: "shapeSlider", call: "setShapeWidth(12)", colour: Qt.rgba(0.2, 0.4, 0.6, 1) }
            ]
        }

        function test_sliderValueStoresTwiceItsValue(data) {
            click(data.row)
            const sizeSlider = part(data.slider)
            const slider = findChild(sizeSlider, "slider")
            compare(slider.value, 5, "starts at half the stored width")
            // A step up with the keyboard, as a user moves it: the stored width is twice the new value.
            slider.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(slider.value, 6)
            compare(controller.calls[controller.calls.length - 1], data.call)
            const dot = findChild(sizeSlider, "sizeDot")
            // The row lays its items out at its next polish, not at once.
            tryCompare(dot, "width", 6)
            tryCompare(dot, "height", 6)
            verify(Qt.colorEqual(dot.iconColor, data.colour))
        }

        function test_alphaInputWritesTheFillColour() {
            const picker = part("fillPicker")
            click("fillColorRow")
            tryCompare(picker, "opened", true)
            const alpha = findChild(picker.contentItem, "alphaChannelValue")
            verify(alpha)
            alpha.forceActiveFocus()
            alpha.selectAll()
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_8)
            fuzzyCompare(controller.secondaryColor.a, 128 / 255, 0.002)
            fuzzyCompare(controller.secondaryColor.r, 0.2, 0.002)
            fuzzyCompare(controller.secondaryColor.g, 0.4, 0.002)
            fuzzyCompare(controller.secondaryColor.b, 0.6, 0.002)
            alpha.selectAll()
            keyClick(Qt.Key_Backspace)
            compare(controller.secondaryColor.a, 0)
            fuzzyCompare(controller.secondaryColor.g, 0.4, 0.002)
            compare(Qt.colorEqual(controller.primaryColor, "#0000ff"), true, "the stroke colour is untouched")
        }

        // A hand on its way from the stroke row to the picker beside it cuts the corner over the fill
        // row: a check then keeps the picker, and only a pointer still away at the next one closes it.
        // A click on the row opens it again at once after it closed, and while it still fades out.
        // The checks tick only when called.
        function test_pickerOutlivesTheWayFromItsRow() {
            const picker = part("strokePicker")
            picker.closingDelay = 1000000
            picker.leavingDelay = 1000000
            click("strokeColorRow")
            tryCompare(picker, "opened", true)
            const fillRow = part("fillColorRow")
            const cutCorner = function() { mouseMove(fillRow, fillRow.width - 4, 4) }
            cutCorner()
            picker.closingTimer.triggered()
            compare(picker.opened, true, "closed on the way from its row")
            mouseMove(picker.contentItem, 4, 4)
            picker.closingTimer.triggered()
            picker.closingTimer.triggered()
            compare(picker.opened, true, "closed under the pointer")
            cutCorner()
            picker.closingTimer.triggered()
            compare(picker.opened, true)
            picker.closingTimer.triggered()
            tryCompare(picker, "visible", false)
            click("strokeColorRow")
            tryCompare(picker, "opened", true)
            picker.close()
            compare(picker.visible, true, "fading out")
            click("strokeColorRow")
            tryCompare(picker, "opened", true)
            wait(200)
            compare(picker.visible, true)
        }

        function test_clearAllWordingByRight_data() {
            return [
                { tag: "no room access", access: null, word: " your ", comesBack: "You can bring them back with Undo." },
                { tag: "without the right", access: { userCanDeleteAllDrawings: false }, word: " your ",
                  comesBack: "You can bring them back with Undo." },
                // The others' undo brings their own drawings back after a clear of everyone's.
                { tag: "with the right", access: { userCanDeleteAllDrawings: true }, word: " all ",
                  comesBack: "You can't undo this action; the others can bring back their own drawings with Undo." }
            ]
        }

        function test_clearAllWordingByRight(data) {
            controller.roomAccess = data.access
            click("clearAllRow")
            const modal = part("clearAllModal")
            tryCompare(modal, "opened", true)
            compare(modal.description, "Delete" + data.word + "drawings in this room?\n" + data.comesBack)
            modal.confirm()
            compare(controller.calls, ["clearAll()"])
            tryCompare(modal, "opened", false)
        }

        function test_fontRowsAndCloseButton() {
            click("textRow")
            controller.calls = []
            click("boldRow")
            click("italicRow")
            compare(controller.calls, ["useBoldFont(true)", "useItalicizedFont(true)"])
            mouseClick(part("closeButton"))
            compare(controller.opened, false)
            controller.opened = true
        }
    }

    Component {
        id: actionsComponent
        DrawingsCanvasActions {
            controller: QtObject {
                property bool actionsEnabled: true
                property bool canUndo: false
                property bool canRedo: false
                property bool canClearAll: false
                property var calls: []
                function undo() { calls.push("undo"); calls = calls }
                function redo() { calls.push("redo"); calls = calls }
                function clearAll() { calls.push("clearAll"); calls = calls }
            }
            streamContainer: liveRoom
            overlayVisible: true
        }
    }

    TestCase {
        name: "DrawingsCanvasActions"
        when: windowShown

        function test_shownOnlyWithSomethingToUndoOrRedo_data() {
            return [
                { tag: "nothing to undo, delete-all offered", set: { canClearAll: true }, overlay: true, shown: false },
                { tag: "something to undo", set: { canUndo: true, canClearAll: true }, overlay: true, shown: true },
                { tag: "something to redo", set: { canRedo: true }, overlay: true, shown: true },
                { tag: "overlay hidden", set: { canUndo: true, canClearAll: true }, overlay: false, shown: false },
                { tag: "actions off", set: { canUndo: true, actionsEnabled: false }, overlay: true, shown: false }
            ]
        }

        function test_shownOnlyWithSomethingToUndoOrRedo(data) {
            const actions = createTemporaryObject(actionsComponent, liveRoom, { overlayVisible: data.overlay })
            for (const key in data.set)
                actions.controller[key] = data.set[key]
            compare(actions.visible, data.shown)
        }

        function test_buttonsCallTheCanvas() {
            const actions = createTemporaryObject(actionsComponent, liveRoom)
            actions.controller.canUndo = true
            actions.controller.canClearAll = true
            waitForRendering(actions)
            const undo = findChild(actions, "undoButton")
            const redo = findChild(actions, "redoButton")
            compare(redo.enabled, false)
            mouseClick(undo)
            mouseClick(redo)
            mouseClick(findChild(actions, "deleteAllButton"))
            const modal = findChild(actions, "deleteAllModal")
            tryCompare(modal, "opened", true)
            compare(modal.description, "Delete all your drawings?")
            modal.confirm()
            compare(actions.controller.calls, ["undo", "clearAll"])
        }
    }
}
