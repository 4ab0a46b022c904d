import QtQuick
import QtQuick.Window
import gui

// Content in a frameless top-most window of its own, placed at a point of an anchor item in global
// screen coordinates and kept there while the anchor or its window moves. By default it hides itself
// when it loses activation.
Window {
    id: root

    property bool autoHide: true
    property Item anchorItem: null
    property point anchorOffset: Qt.point(0, 0)
    property var anchorWindow: anchorItem ? anchorItem.Window.window : null
    property alias opened: root.visible
    property int contentMargin: 8
    default property alias contentData: container.data
    property var contentWidth: 0
    property var contentHeight: 0
    // The size it takes, known at once: the window's own width and height follow only once the window
    // system has reported the change, so a place worked out from them (a menu whose right edge is at
    // its anchor) would come a report late.
    property var windowWidth: contentWidth + 2 * contentMargin
    property var windowHeight: contentHeight + 2 * contentMargin

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    // The window on screen that shows the anchor. Qt holds back a window that is made visible at once
    // until its transient parent shows; the scene of a window that shows video is rendered offscreen
    // and its own window never shows, so with that as parent the window would never appear.
    transientParent: anchorItem ? ScreenWindows.windowOnScreen(anchorItem) : null
    // Made ready to draw as it is made, before anything can show it.
    readonly property bool readyToDraw: ScreenWindows.prepareToDraw(root)
    color: "transparent"
    visible: false

    function open() {
        visible = true
        updatePosition()
        requestActivate()
    }

    function close() {
        visible = false
    }

    // Its place and size go to the window system in one request (see ScreenWindows.place).
    function updatePosition() {
        const point = anchorItem ? anchorItem.mapToGlobal(anchorOffset.x, anchorOffset.y) : Qt.point(x, y)
        ScreenWindows.place(root, Qt.rect(point.x, point.y, windowWidth, windowHeight))
    }

    // Copied rather than bound: the window's size and its content would otherwise bind in a loop.
    function measure() {
        const rect = container.childrenRect
        contentWidth = rect.width
        contentHeight = rect.height
    }

    property bool shown: false
    // In front of the window of its anchor, which keeps the keys while this one is not active.
    onVisibleChanged: {
        if (visible)
            EscapeKey.opened(root, anchorItem)
        else
            EscapeKey.closed(root)
        if (visible && !shown) {
            shown = true
            updatePosition()
            requestActivate()
        } else if (!visible) {
            shown = false
        }
    }
    onAnchorItemChanged: updatePosition()
    onWindowWidthChanged: updatePosition()
    onWindowHeightChanged: updatePosition()
    Component.onCompleted: updatePosition()
    onAnchorOffsetChanged: updatePosition()
    onActiveChanged: {
        if (autoHide && visible && !active)
            close()
    }
    onActiveFocusItemChanged: {
        if (autoHide && visible && active && !activeFocusItem)
            close()
    }

    Connections {
        target: root.anchorItem
        ignoreUnknownSignals: true
        function onXChanged() { root.updatePosition() }
        function onYChanged() { root.updatePosition() }
        function onWidthChanged() { root.updatePosition() }
        function onHeightChanged() { root.updatePosition() }
        function onParentChanged() { root.updatePosition() }
    }

    Connections {
        target: root.anchorWindow
        ignoreUnknownSignals: true
        function onXChanged() { root.updatePosition() }
        function onYChanged() { root.updatePosition() }
        function onWidthChanged() { root.updatePosition() }
        function onHeightChanged() { root.updatePosition() }
        function onVisibleChanged() { root.updatePosition() }
    }

    Rectangle {
        objectName: "tooltipFrame"
        anchors.fill: parent
        color: Colors.text_2
        border.color: Colors.background_theme_dark_stroke
        border.width: Qt.platform.os === "osx" ? 0 : 1
        radius: Qt.platform.os === "osx" ? 8 : 0

        Item {
            id: container
            objectName: "tooltipContent"
            // A menu in its own window takes the keyboard while it is active: Escape closes it.
            focus: true
            Keys.onEscapePressed: function(event) {
                event.accepted = root.autoHide
                if (root.autoHide)
                    root.close()
            }
            x: root.contentMargin
            y: root.contentMargin
            onChildrenRectChanged: root.measure()
            Component.onCompleted: root.measure()
        }
    }
}
