import QtQuick
import QtQuick.Layouts
import gui

// A popped-out stream: window buttons and title over the stream, the play bar below it. In full screen
// the bars move to the top and bottom centre and fade out while the pointer rests.
StreamWindowController {
    id: root
    objectName: "streamWindowController"
    anchors.fill: parent

    readonly property var mainDeviceStateController: rootWindow ? rootWindow.mainDeviceStateController : null
    // The stream view's own remote-application input, which lies over the picture: the window's play
    // bar finds it by this name for its remote-control face.
    readonly property var remoteAppInput: streamController ? streamController.remoteAppInputItem : null
    readonly property bool playBarFullScreen: playBar.isFullScreen
    readonly property int edgeBand: 12

    function adjustFullscreenUI(fullscreen) {
        playBar.isFullScreen = fullscreen
        playBarContainer.anchors.bottomMargin = fullscreen ? 100 : 30
        // Windowed, the row follows its content's width, which may not be laid out yet here (the bar
        // changes its face with full screen): a copy taken now could stay 0.
        playBarContainer.width = fullscreen ? 820 : Qt.binding(function() { return playBarContainer.implicitWidth })
        playBarContainer.spacing = fullscreen ? 30 : 0

        actionBar.anchors.left = undefined
        actionBar.anchors.right = undefined
        actionBar.anchors.horizontalCenter = undefined
        actionBar.anchors.topMargin = fullscreen ? 0 : 12
        if (fullscreen) {
            actionBar.anchors.horizontalCenter = streamContainer.horizontalCenter
            actionBar.width = 400
        } else {
            actionBar.anchors.left = streamContainer.left
            actionBar.anchors.right = streamContainer.right
            actionBar.anchors.leftMargin = 12
            actionBar.anchors.rightMargin = 0
        }

        topPanelActions.anchors.top = undefined
        topPanelActions.anchors.left = undefined
        topPanelActions.anchors.right = undefined
        topPanelActions.anchors.horizontalCenter = undefined
        if (fullscreen) {
            topPanelActions.anchors.top = streamContainer.top
            topPanelActions.anchors.horizontalCenter = streamContainer.horizontalCenter
            topPanelActions.width = 400
        } else {
            topPanelActions.anchors.top = topPanel.top
            topPanelActions.anchors.left = topPanel.left
            topPanelActions.anchors.right = topPanel.right
            topPanelActions.anchors.rightMargin = 4
        }
        topPanelActions.anchors.topMargin = 4
        if (fullscreen)
            playBarTimer.restart()
        else
            playBarTimer.stop()
    }

    onFullScreenChanged: {
        adjustFullscreenUI(isFullScreen)
        if (isFullScreen)
            EscapeKey.opened(root, root)
        else
            EscapeKey.closed(root)
    }
    function closeByEscape() {
        if (rootWindow)
            rootWindow.isFullScreen = false
    }
    onInactiveMouseChanged: {
        playBarTimer.restart()
        playBarContainer.opacity = playBarFullScreen ? (inactiveMouse ? 0 : 1) : 1
    }
    // A pointer that keeps moving never rests: without this the bars would start to fade every
    // timer period while it moved.
    onPointerMoved: {
        if (isFullScreen)
            playBarTimer.restart()
    }

    Timer {
        id: playBarTimer
        objectName: "playBarTimer"
        interval: 1500
        onTriggered: {
            if (root.isFullScreen && !playBar.hovered && !actionBar.hovered && !deviceActions.hovered)
                root.inactiveMouse = true
        }
    }

    states: [
        State {
            name: "FULLSCREENVISIBLE"
            when: root.isFullScreen && !root.inactiveMouse
            PropertyChanges { target: playBarContainer; opacity: 1 }
            PropertyChanges { target: topPanelActions; opacity: 1 }
            PropertyChanges { target: actionBar; opacity: 1 }
            PropertyChanges { target: actionBarBackground; opacity: 1 }
        },
        State {
            name: "FULLSCREENHIDDEN"
            when: root.isFullScreen && root.inactiveMouse
            PropertyChanges { target: playBarContainer; opacity: 0 }
            PropertyChanges { target: topPanelActions; opacity: 0 }
            PropertyChanges { target: actionBar; opacity: 0 }
            PropertyChanges { target: actionBarBackground; opacity: 0 }
        }
    ]
    transitions: Transition {
        from: "FULLSCREENVISIBLE"
        to: "FULLSCREENHIDDEN"
        reversible: true
        NumberAnimation { property: "opacity"; duration: 500; easing.type: Easing.InOutQuad }
    }

    Rectangle {
        id: topPanel
        objectName: "topPanel"
        anchors.fill: parent
        color: Colors.background_theme_light
        Component.onCompleted: root.adjustFullscreenUI(root.isFullScreen)

        MouseArea {
            id: windowDragArea
            objectName: "windowDragArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            hoverEnabled: true
            property bool dragStarted: false

            function edges(x, y) {
                const w = root.rootWindow
                if (!w)
                    return 0
                let e = 0
                if (w.minimumHeight < w.maximumHeight) {
                    if (y <= root.edgeBand) e |= Qt.TopEdge
                    if (y >= height - root.edgeBand) e |= Qt.BottomEdge
                }
                if (w.minimumWidth < w.maximumWidth) {
                    if (x <= root.edgeBand) e |= Qt.LeftEdge
                    if (x >= width - root.edgeBand) e |= Qt.RightEdge
                }
                return e
            }
            function cursorFor(e) {
                const w = root.rootWindow
                if (!w || w.isMaximized || w.isFullScreen)
                    return Qt.ArrowCursor
                if (((e & Qt.TopEdge) && (e & Qt.LeftEdge)) || ((e & Qt.BottomEdge) && (e & Qt.RightEdge)))
                    return Qt.SizeFDiagCursor
                if (((e & Qt.BottomEdge) && (e & Qt.LeftEdge)) || ((e & Qt.TopEdge) && (e & Qt.RightEdge)))
                    return Qt.SizeBDiagCursor
                if (e & (Qt.TopEdge | Qt.BottomEdge))
                    return Qt.SizeVerCursor
                if (e & (Qt.LeftEdge | Qt.RightEdge))
                    return Qt.SizeHorCursor
                return Qt.ArrowCursor
            }

            onPressed: dragStarted = false
            onReleased: dragStarted = false
            onPositionChanged: mouse => {
                const e = edges(mouse.x, mouse.y)
                cursorShape = cursorFor(e)
                const w = root.rootWindow
                if (!pressed || dragStarted || !w)
                    return
                dragStarted = true
                if (e !== 0 && !w.isMaximized && !w.isFullScreen) {
                    w.startSystemResize(e)
                    return
                }
                if (w.isMaximized || w.isFullScreen)
                    w.restoreToMouse(mouse.x, mouse.y)
                w.startSystemMove()
            }
        }
    }

    Rectangle {
        id: streamContainer
        objectName: "streamContainer"
        anchors.fill: parent
        anchors.topMargin: root.playBarFullScreen ? 0 : 36
        anchors.leftMargin: root.playBarFullScreen ? 0 : 6
        anchors.rightMargin: root.playBarFullScreen ? 0 : 6
        anchors.bottomMargin: root.playBarFullScreen ? 0 : 6
        color: Colors.background_theme_light
        Behavior on color { ColorAnimation { duration: 100 } }
    }

    Rectangle {
        id: actionBarBackground
        objectName: "actionBarBackground"
        anchors.fill: actionBar
        radius: 3
        color: Colors.background_theme_light
        visible: playBar.visible && root.isFullScreen
    }

    // The stream's name chip and, for a stream the user may stop, its stop chip.
    StreamTitleBar {
        id: actionBar
        objectName: "actionBar"
        anchors.top: streamContainer.top
        streamController: root.streamController
        isAttached: false
        showControls: true
        showStreamControls: true
        smallLayout: false
        hoverEnabled: root.isFullScreen
    }

    RowLayout {
        id: topPanelActions
        objectName: "topPanelActions"
        height: 16
        spacing: 0

        Item { Layout.fillWidth: true }

        HVButtons.IconButton {
            objectName: "minimizeButton"
            iconSource: IconSources.outline.minus
            iconWidth: 16
            iconHeight: 5
            onClicked: if (root.rootWindow) root.rootWindow.minimize()
        }
        HVButtons.IconButton {
            objectName: "maximizeButton"
            iconSource: IconSources.outline.maximize
            iconSize: 16
            onClicked: {
                const w = root.rootWindow
                if (!w)
                    return
                if (w.isFullScreen)
                    w.isFullScreen = false
                else
                    w.isMaximized = !w.isMaximized
            }
        }
        HVButtons.IconButton {
            objectName: "popInButton"
            iconSource: root.streamController && !root.streamController.isPoppedOut
                        ? IconSources.filled.send_to : IconSources.filled.pop_in
            iconSize: 16
            onClicked: if (root.streamController) root.streamController.togglePoppedOut()
        }
    }

    RowLayout {
        id: playBarContainer
        objectName: "playBarContainer"
        anchors.horizontalCenter: streamContainer.horizontalCenter
        anchors.bottom: streamContainer.bottom
        Behavior on opacity { NumberAnimation { duration: 250 } }

        // The bar keeps its own width: in full screen's wider row it stands in the middle.
        Item { Layout.fillWidth: true }
        // In full screen the room's own microphone, camera and speaker, beside the play bar.
        Loader {
            id: deviceActions
            objectName: "windowDeviceActions"
            readonly property bool hovered: !!item && (item.hovered || item.isPopupVisible)
            active: root.playBarFullScreen && !!root.mainDeviceStateController
                    && !root.mainDeviceStateController.isViewOnlyMode
            visible: active
            Layout.fillHeight: true
            sourceComponent: HVToolbarMainDeviceActions {
                readonly property bool hovered: deviceActionsHover.hovered
                controller: root.mainDeviceStateController
                showDropdownMenus: false
                opacity: playBarContainer.opacity
                HoverHandler {
                    id: deviceActionsHover
                }
            }
        }
        PlayBar {
            id: playBar
            objectName: "windowPlayBarController"
            opacity: playBarContainer.opacity
            parentWindow: root
            hoverEnabled: root.isFullScreen
            streamController: root.streamController
            Layout.alignment: Qt.AlignVCenter
        }
        Item { Layout.fillWidth: true }
    }
}
