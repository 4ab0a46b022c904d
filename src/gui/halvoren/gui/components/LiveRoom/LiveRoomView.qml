import QtQuick
import gui

// The live room screen: the top menu bar, its streams as a grid of tiles (in an active-speaker layout
// a card of tiles over the stage, which shows the primary stream large), the draw panel at the left
// edge, the tool bar that opens it and its way out. The panel's clear-all question is centred on this item, which its
// documents reach through the id `liveRoom`.
LiveRoomViewController {
    id: liveRoom
    objectName: "liveRoomView"
    anchors.fill: parent
    // Keys no control of the room takes come here, and come back here when a click ends a button's Tab focus.
    focus: true
    readonly property bool keyboardHome: true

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

    Rectangle {
        anchors.fill: parent
        color: Colors.background_dark_100
    }

    // The room's name, links, recording, lock and help along the top; the thumbnails card shows the
    // count while the stage is in the active-speaker look.
    TopMenuBar {
        id: title
        z: 2
        anchors.top: parent.top
        visibleCounter: !(liveRoom.liveRoom && liveRoom.liveRoom.stageLayout
                          && liveRoom.liveRoom.stageLayout.isActiveSpeakerLayout)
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

    // The stage and the thumbnails (a card over the stage, or the grid); the open draw panel pushes
    // them aside rather than covering their left edge.
    MainViewerLayoutView {
        id: mainViewerLayout
        anchors.top: title.bottom
        anchors.bottom: toolBar.top
        anchors.left: drawSidePanel.opened ? drawSidePanel.right : parent.left
        anchors.right: chatSidePanel.visible ? chatSidePanel.left
                     : participantList.visible ? participantList.left
                     : damSidePanel.visible ? damSidePanel.left : parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        isDrawMode: drawSidePanel.opened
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
        roomName: liveRoom.liveRoom ? liveRoom.liveRoom.roomName : ""
        onOpenedChanged: {
            if (opened) {
                participantList.opened = false
                damSidePanel.opened = false
            }
        }
    }

    // Who is waiting, publishing, sharing and watching; opening it closes the chat and the other way round.
    ParticipantList {
        id: participantList
        anchors.top: title.bottom
        anchors.bottom: toolBar.top
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        anchors.rightMargin: 15
        visible: opened
        onOpenedChanged: {
            if (opened) {
                chatSidePanel.opened = false
                damSidePanel.opened = false
            }
        }
    }

    // The asset library, opened by the tool bar's stream menu for one integration; it shares the edge
    // with the chat and the participant panel, one at a time.
    DAMSidePanel {
        id: damSidePanel
        anchors.top: title.bottom
        anchors.bottom: toolBar.top
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        anchors.rightMargin: 15
        visible: opened
        onOpenedChanged: {
            if (opened) {
                chatSidePanel.opened = false
                participantList.opened = false
            }
        }
    }

    // Access requests of people waiting to enter, at the top right until seen in the participant panel.
    WaitingParticipantNotifications {}

    HVToolBar {
        id: toolBar
        objectName: "toolBar"
        anchors.bottom: parent.bottom
        onOpenDrawSidePanel: function(open) { drawSidePanel.opened = open }
        onOpenChatSidePanel: function(open) { chatSidePanel.opened = open }
        onOpenParticipantList: function(open) { participantList.opened = open }
        onOpenSidePanel: function(open, integrationType) {
            damSidePanel.opened = open
            if (open)
                damSidePanel.setCurrentIntegrationService(integrationType)
        }
    }

    Item {
        objectName: "recordingWarningPopup"
        function open() { visible = true }
        function close() { visible = false }
        visible: false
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
