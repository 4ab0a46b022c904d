import QtQuick
import gui

// The live room screen: the top menu bar, its streams as a grid of tiles (in an active-speaker layout
// a card of tiles over the stage, which shows the primary stream large), the asset library and the
// draw panel at the left edge, the chat and the people at the right, the tool bar that opens them and
// its way out. The panels' questions are centred on this item, which its documents reach through the
// id `liveRoom`. Made hidden: the entry fade's start shows it.
LiveRoomViewController {
    id: liveRoom
    objectName: "liveRoomView"
    anchors.fill: parent
    visible: false
    // Keys no control of the room takes come here, and come back here when a click ends a button's Tab focus.
    focus: true
    readonly property bool keyboardHome: true

    readonly property bool isFullScreenStreamMode: mainViewerContainer.isFullScreenStreamMode === true
    readonly property bool isRecordingMode: mainViewerContainer.isRecordingMode
    // Full screen and a recording show the stage alone, whatever the hider buttons say.
    readonly property bool stageAlone: isFullScreenStreamMode || isRecordingMode
    // Which of the margin states holds; each change animates the stage's margins and blocks input
    // for as long.
    readonly property string marginState: stageAlone ? "stageAlone"
        : hiderTopMenuBar.isClosed && hiderToolMenuBar.isClosed ? "bothBarsHidden"
        : hiderTopMenuBar.isClosed ? "topBarHidden"
        : hiderToolMenuBar.isClosed ? "toolBarHidden" : ""

    // Escape closes the layout options, else the open panel at the right edge. Not the draw panel: a
    // text box being written hears Escape as part of its text, and the key comes on here.
    Keys.onEscapePressed: function(event) {
        event.accepted = toolBar.cancelLayoutOptions() || closeSidePanel()
    }

    function closeSidePanel() {
        for (const panel of [chatSidePanel, participantList, damSidePanel]) {
            if (panel.opened) {
                panel.opened = false
                liveRoom.forceActiveFocus()
                return true
            }
        }
        return false
    }

    // The window's toasts stand above the tool bar while it shows (a lost connection's notice stays for
    // as long as the loss, and Exit and the devices must stay in reach meanwhile).
    readonly property real toastClearance: visible ? Math.max(0, height - toolBar.y) : 0
    onToastClearanceChanged: ToastPlacement.bottomClearance = toastClearance
    Component.onDestruction: ToastPlacement.bottomClearance = 0

    onMarginStateChanged: {
        animationOverlay.visible = true
        toolBar.closePopups()
        stateTimer.restart()
    }

    Timer {
        id: stateTimer
        interval: 700
        onTriggered: animationOverlay.visible = enterTransition.animation.running
    }

    Rectangle {
        id: background
        anchors.fill: parent
        color: Colors.background_dark_100
    }

    // The room's name, links, recording, lock and help along the top; the thumbnails card shows the
    // count while the stage is in the active-speaker look.
    TopMenuBar {
        id: title
        z: 2
        y: 0
        hideTopBar: hiderTopMenuBar.isClosed || liveRoom.stageAlone
        visibleCounter: !mainViewerContainer.isActiveSpeakerLayout
    }

    HVToolBar {
        id: toolBar
        objectName: "toolBar"
        y: liveRoom.height - height
        hideToolBar: hiderToolMenuBar.isClosed || liveRoom.stageAlone
        onOpenDrawSidePanel: function(open) {
            drawSidePanel.opened = open
            if (open && damSidePanel.opened)
                damSidePanel.opened = false
        }
        onOpenChatSidePanel: function(open) {
            chatSidePanel.opened = open
            if (open && participantList.opened)
                participantList.opened = false
        }
        onOpenParticipantList: function(open) { participantList.opened = open }
        onOpenSidePanel: function(open, integrationType) {
            damSidePanel.opened = open
            damSidePanel.setCurrentIntegrationService(integrationType)
            if (damSidePanel.opened && drawSidePanel.opened)
                drawSidePanel.opened = false
        }
    }

    // The stage and the thumbnails (a card over the stage, or the grid), between the side panels that
    // reach furthest in; shown while anyone contributes.
    MainViewerLayoutView {
        id: mainViewerContainer
        readonly property var leftPanel: damSidePanel.x + damSidePanel.width > drawSidePanel.x + drawSidePanel.width
                                         ? damSidePanel : drawSidePanel
        readonly property var rightPanel: chatSidePanel.x + chatSidePanel.width < participantList.x + participantList.width
                                          ? chatSidePanel : participantList
        visible: contributorsCount !== 0
        anchors.top: title.bottom
        anchors.bottom: toolBar.top
        anchors.left: leftPanel.right
        anchors.right: rightPanel.left
        anchors.leftMargin: damSidePanel.opened || drawSidePanel.opened ? 15 : 0
        anchors.rightMargin: chatSidePanel.opened || participantList.opened ? 15 : 0
        isDrawMode: drawSidePanel.opened
        sidePanels: [participantList, damSidePanel]
        streamAppLogoPath: damSidePanel.logoPath
    }

    // The stage's margins as the bars come and go; the first state that holds wins.
    StateGroup {
        states: [
            State {
                name: "stageAlone"
                when: liveRoom.marginState === "stageAlone"
                PropertyChanges { target: mainViewerContainer; anchors.topMargin: 0; anchors.bottomMargin: 0 }
            },
            State {
                name: "bothBarsHidden"
                when: liveRoom.marginState === "bothBarsHidden"
                PropertyChanges { target: mainViewerContainer; anchors.topMargin: 10; anchors.bottomMargin: 10 }
            },
            State {
                name: "topBarHidden"
                when: liveRoom.marginState === "topBarHidden"
                PropertyChanges { target: mainViewerContainer; anchors.topMargin: 10 }
            },
            State {
                name: "toolBarHidden"
                when: liveRoom.marginState === "toolBarHidden"
                PropertyChanges { target: mainViewerContainer; anchors.bottomMargin: 10 }
            }
        ]
        transitions: Transition {
            NumberAnimation { properties: "anchors.topMargin,anchors.bottomMargin"; duration: 700 }
        }
    }

    // Where the stage would be while nobody contributes.
    HVLabel {
        id: viewOnlyWaitingMessage
        objectName: "viewOnlyWaitingMessage"
        visible: !mainViewerContainer.visible
        anchors.top: title.bottom
        anchors.bottom: toolBar.top
        anchors.left: parent.left
        anchors.right: participantList.left
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        color: Colors.text_6
        currentFont: Fonts.heading_regular_2
        text: "There are no active contributors in the room. Please stand by."
    }

    // The arrows that slide the top menu and the tool bar out of the way, and back.
    HVButtons.ArrowButton {
        id: hiderTopMenuBar
        objectName: "hiderTopMenuBar"
        property bool isClosed: false
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !liveRoom.stageAlone
        clickableWidth: 300
        clickableHeight: height
        iconWidth: 8
        iconHeight: 12
        colorHovered: Colors.text_1
        arrowType: isClosed ? HVButtons.Arrow.Down : HVButtons.Arrow.Up
        onClicked: isClosed = !isClosed
    }

    HVButtons.ArrowButton {
        id: hiderToolMenuBar
        objectName: "hiderToolMenuBar"
        property bool isClosed: false
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !liveRoom.stageAlone
        clickableWidth: 300
        clickableHeight: height
        iconWidth: 8
        iconHeight: 12
        colorHovered: Colors.text_1
        arrowType: isClosed ? HVButtons.Arrow.Up : HVButtons.Arrow.Down
        onClicked: isClosed = !isClosed
    }

    HoverHandler {
        cursorShape: Qt.ArrowCursor
    }

    // While the screen fades in and while the bars slide, the pointer reaches nothing declared above;
    // the side panels below stay usable.
    MouseArea {
        id: animationOverlay
        objectName: "animationOverlay"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        propagateComposedEvents: false
        visible: enterTransition.animation.running
    }

    // The asset library, opened by the tool bar's stream menu for one integration; it shares the left
    // edge with the draw panel, one at a time.
    DAMSidePanel {
        id: damSidePanel
        anchors.top: title.bottom
        anchors.bottom: toolBar.top
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        anchors.leftMargin: 15
        visible: opened
    }

    // Closed until the tool bar's Draw button opens it; while open, pointer input on a tile draws over
    // its stream. However it closes, the Draw button goes up with it.
    DrawSidePanel {
        id: drawSidePanel
        anchors.top: title.bottom
        anchors.bottom: toolBar.top
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        anchors.leftMargin: 15
        onOpenedChanged: {
            if (!opened)
                toolBar.untoggleDrawToolButton()
        }
    }

    // The room's chat at the right edge, opened and closed through the controller's `chatOpened`.
    ChatSidePanel {
        id: chatSidePanel
        anchors.top: title.bottom
        anchors.bottom: toolBar.top
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        anchors.rightMargin: 15
        visible: opened
        roomName: liveRoom.roomName
        onOpenedChanged: {
            if (opened)
                participantList.opened = false
        }
    }

    // Who is waiting, publishing, sharing and watching; opening it closes the chat and the other way round.
    ParticipantList {
        id: participantList
        property bool hidden: false
        anchors.top: title.bottom
        anchors.bottom: toolBar.top
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        anchors.rightMargin: 15
        visible: opened
        onOpenedChanged: {
            if (opened)
                chatSidePanel.opened = false
        }
    }

    // Access requests of people waiting to enter, at the top right until seen in the participant panel.
    WaitingParticipantNotifications {}

    RecordingWarningPopup {
        modalContainer: liveRoom
    }

    // Runs once the document is made; the controller runs it again when a screen made ahead is shown.
    EnterTransition {
        id: enterTransition
    }

    // A screen made ahead takes the keys only once it shows.
    Component.onCompleted: {
        enterTransition.timer.running = true
        if (visible)
            forceActiveFocus()
    }
    onVisibleChanged: {
        if (visible)
            forceActiveFocus()
    }
}
