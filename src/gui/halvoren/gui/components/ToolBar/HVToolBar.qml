import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The live room's tool bar along the bottom of the screen: from left to right the admin menu, this
// participant's microphone, camera and sound, the people, drawing and chat buttons, the stream source
// menu, the layout options and the two-step exit. Most buttons open their menu above themselves on
// hover; a bar opens one menu at a time. The room reaches the bar through its own controller, which
// the live room screen binds by the name "toolBarController"; until then every rights-bound control
// is off. Its host (`liveRoom`, the live room screen) holds the modals and the layout panel.
Control {
    id: toolBar

    property bool hideToolBar: false
    // The bar's own controller; tests put one of their own in its place.
    property var controller: toolBarController
    readonly property var roomAccess: controller ? controller.roomAccess : null
    readonly property bool isViewOnlyMode: !!controller && controller.roomMode === Types.RoomMode.ViewOnly
    readonly property bool isRoomDrawingsEnabled: !!roomAccess && roomAccess.isRoomDrawingsEnabled === true
    readonly property bool isRoomChatsEnabled: !!roomAccess && roomAccess.isRoomChatsEnabled === true
    readonly property bool isAdminMenuAvailable: !!controller && controller.isAdminMenuAvailable === true
    readonly property var deviceController: controller && controller.mainDeviceStateController
        ? controller.mainDeviceStateController : null
    readonly property int unreadChatMessages: controller && controller.unreadChatMessages > 0 ? controller.unreadChatMessages : 0
    readonly property int participantsWaitingCount: controller && controller.participantsWaitingCount > 0
        ? controller.participantsWaitingCount : 0
    readonly property bool isCapturingStream: !!controller && controller.isCapturingStream === true
    // Armed by the exit button's first click, for ten seconds.
    property bool aboutToExit: false
    // The modals and the layout panel are placed in the host's screen, else over the bar.
    readonly property Item modalHost: typeof liveRoom !== "undefined" && liveRoom ? liveRoom : toolBar

    signal openSidePanel(bool open, string integrationType)
    signal openDrawSidePanel(bool open)
    signal openChatSidePanel(bool open)
    signal openParticipantList(bool open)

    // Releases the draw button; the host calls it when the draw panel has closed.
    function untoggleDrawToolButton() {
        drawButton.buttonDown = false
    }

    function toggleChatSidePanel(open) {
        chatButton.buttonDown = open
        if (open)
            toggleParticipantList(false)
    }

    function toggleParticipantList(open) {
        peopleButton.buttonDown = open
        if (open)
            toggleChatSidePanel(false)
    }

    function closeTooltips() {
        drawDisabledTooltip.close()
        chatDisabledTooltip.close()
    }

    function closePopups() {
        if (deviceActions.item)
            deviceActions.item.closePopups()
        adminMenu.close()
        peopleMenu.close()
        streamMenu.close()
        layoutMenu.close()
        closeTooltips()
    }

    // One turn of the exit icon: forward when the button went down, back when it came up.
    function turnExitIcon() {
        const from = exitButton.roundButton.rotation
        turn.from = from
        turn.to = from + (exitButton.buttonDown ? 360 : -360)
        turn.restart()
    }

    function showLayoutOptions() {
        layoutOptions.showWithSelectedLayout(controller.selectedLayout, controller.maxThumbnailsCount)
        layoutButton.buttonState = "Active"
        layoutButton.buttonDown = true
    }

    function hideLayoutOptions() {
        layoutButton.buttonState = "Default"
        layoutButton.buttonDown = false
        layoutOptions.visible = false
    }

    // Escape in the room: the layout options close as their CANCEL closes them. False when not shown.
    function cancelLayoutOptions() {
        if (!layoutOptions.visible)
            return false
        hideLayoutOptions()
        return true
    }

    width: parent ? parent.width : 0
    height: 100
    background: Item {}

    states: State {
        name: "hidingToolBar"
        when: toolBar.hideToolBar
        PropertyChanges { target: toolBar; y: toolBar.parent ? toolBar.parent.height : 0 }
    }
    // Animated only as the bar slides out or back: its host's resizes move it at once.
    transitions: Transition {
        NumberAnimation { property: "y"; duration: 700; easing.type: Easing.InOutCubic }
    }

    // The two apps that start from a pasted link. A Frame.io link that does not pass stays for
    // correction; a Box Hubs one closes the modal.
    RemoteAppStartModal {
        id: frameIoModal
        objectName: "frameIoModal"
        parent: toolBar.modalHost
        modalContainer: toolBar.modalHost
        title: "Frame.io stream"
        descriptionText: "Please paste your review link below"
        onConfirm: {
            if (!toolBar.controller.isFrameIOReviewLinkValid(url))
                return
            toolBar.controller.startRemoteWebApp("Frame.io", url)
            closeModal()
        }
    }

    RemoteAppStartModal {
        id: boxHubsModal
        objectName: "boxHubsModal"
        parent: toolBar.modalHost
        modalContainer: toolBar.modalHost
        title: "Box Hubs stream"
        descriptionText: "Please paste the Box Hubs link below"
        onConfirm: {
            if (toolBar.controller.isBoxHubsLinkValid(url))
                toolBar.controller.startRemoteWebApp("Box Hubs", url)
            closeModal()
        }
    }

    ToolBarController {
        id: toolBarController
        objectName: "toolBarController"

        // Called by name when something else takes the drawing tool away: the button goes up and the
        // draw panel closes.
        function untoggleDrawToolButton() {
            toolBar.untoggleDrawToolButton()
            toolBar.openDrawSidePanel(false)
        }

        // Called by name when the chat or participant panel opened or closed by other means than
        // the bar's button: only the button follows.
        function setChatButtonDown(down) {
            if (chatButton.buttonDown !== down)
                toolBar.toggleChatSidePanel(down)
        }

        function setPeopleButtonDown(down) {
            if (peopleButton.buttonDown !== down)
                toolBar.toggleParticipantList(down)
        }
    }

    // A round button of the bar, its caption below it.
    component BarButton: HVToolBarButton {
        Layout.alignment: Qt.AlignTop
        topPadding: 0
        bottomPadding: 0
    }

    contentItem: RowLayout {
        // Closer together in a narrow window, so that Exit stays on screen down to the smallest one.
        spacing: toolBar.width < 1200 ? 16 : 30

        BarButton {
            id: adminButton
            objectName: "adminButton"
            Layout.topMargin: 10
            Layout.leftMargin: 36
            iconSource: IconSources.outline.admin
            buttonText: "Admin"
            clickable: false
            buttonState: toolBar.isAdminMenuAvailable ? "Default" : "Disabled"
            Connections {
                target: adminButton.eventHandler
                function onEntered() {
                    if (toolBar.isAdminMenuAvailable) {
                        toolBar.closePopups()
                        adminMenu.open()
                    }
                }
            }

            AdminDropdown {
                id: adminMenu
                objectName: "adminMenu"
                controller: toolBar.controller
                x: Math.round((adminButton.width - width) / 2) + 24
                y: -height - 4
                parentHovered: adminButton.hovered
                onDndConfirmation: dndModal.open()
                onEndSessionConfirmation: endSessionModal.open()
            }
        }

        Item { Layout.fillWidth: true }

        Loader {
            id: deviceActions
            objectName: "deviceActions"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 10
            active: !!toolBar.deviceController
            visible: active
            sourceComponent: HVToolbarMainDeviceActions {
                controller: toolBar.deviceController
            }
        }

        BarButton {
            id: peopleButton
            objectName: "peopleButton"
            Layout.topMargin: 10
            iconSource: IconSources.outline.users
            buttonText: "People"
            Connections {
                target: peopleButton.eventHandler
                function onEntered() {
                    toolBar.closePopups()
                    peopleMenu.open()
                }
            }
            onClicked: {
                peopleMenu.open()
                toolBar.controller.showParticipantList(buttonDown)
                toolBar.openParticipantList(buttonDown)
                toolBar.toggleParticipantList(buttonDown)
            }

            Rectangle {
                objectName: "waitingBadge"
                visible: toolBar.participantsWaitingCount !== 0
                x: peopleButton.width - width
                y: 0
                width: 19
                height: 19
                radius: 10
                color: Colors.system_warning_4
                Text {
                    anchors.centerIn: parent
                    text: toolBar.participantsWaitingCount
                    font: Fonts.small_medium
                    color: "white"
                }
            }

            PeopleDropdown {
                id: peopleMenu
                objectName: "peopleMenu"
                controller: toolBar.controller
                x: Math.round((peopleButton.width - width) / 2)
                y: -height
                parentHovered: peopleButton.hovered
            }
        }

        BarButton {
            id: drawButton
            objectName: "drawButton"
            Layout.topMargin: 10
            iconSource: IconSources.outline.brush
            buttonText: "Draw"
            disabled: toolBar.isViewOnlyMode || !toolBar.isRoomDrawingsEnabled
            onClicked: {
                if (!disabled)
                    toolBar.openDrawSidePanel(buttonDown)
            }

            HoverHandler {
                id: drawHover
                onHoveredChanged: {
                    if (!toolBar.isRoomDrawingsEnabled) {
                        toolBar.closePopups()
                        drawDisabledTooltip.open()
                    }
                }
            }

            HVTooltip {
                id: drawDisabledTooltip
                objectName: "drawDisabledTooltip"
                text: "Your room admin has disabled drawings"
                parentHovered: drawHover.hovered
                y: -implicitHeight - 7
            }
        }

        BarButton {
            id: chatButton
            objectName: "chatButton"
            Layout.topMargin: 10
            iconSource: IconSources.outline.two_messages
            buttonText: "Chat"
            disabled: !toolBar.isRoomChatsEnabled
            onClicked: {
                if (toolBar.isRoomChatsEnabled) {
                    toolBar.openChatSidePanel(buttonDown)
                    toolBar.toggleChatSidePanel(buttonDown)
                }
            }

            HoverHandler {
                id: chatHover
                onHoveredChanged: {
                    if (!toolBar.isRoomChatsEnabled) {
                        toolBar.closePopups()
                        chatDisabledTooltip.open()
                    }
                }
            }

            HVTooltip {
                id: chatDisabledTooltip
                objectName: "chatDisabledTooltip"
                text: "Your room admin has disabled chat"
                parentHovered: chatHover.hovered
                y: -implicitHeight - 7
            }

            // The unread count: 18 wide up to 9, 25 up to 99, 32 for "99+".
            Rectangle {
                id: chatBadge
                objectName: "chatBadge"
                readonly property int count: toolBar.unreadChatMessages
                visible: count > 0
                height: 18
                radius: 10
                width: count < 10 ? 18 : count <= 99 ? 25 : 32
                x: chatButton.width + 4.5 - width
                y: -4.5
                color: Colors.system_warning_4
                Text {
                    objectName: "chatBadgeText"
                    anchors.centerIn: parent
                    text: chatBadge.count > 99 ? "99+" : chatBadge.count
                    font: Fonts.small_medium
                    color: Colors.text_1
                }
                onVisibleChanged: {
                    if (visible)
                        bounce.restart()
                }
                SequentialAnimation {
                    id: bounce
                    NumberAnimation { target: chatBadge; property: "y"; from: -4.5; to: -18; duration: 300; easing.type: Easing.OutExpo }
                    NumberAnimation { target: chatBadge; property: "y"; to: -4.5; duration: 500; easing.type: Easing.OutBounce }
                }
            }
        }

        BarButton {
            id: streamButton
            objectName: "streamButton"
            Layout.topMargin: 10
            iconSource: IconSources.outline.stream_start
            buttonText: "Stream"
            clickable: false
            disabled: toolBar.isViewOnlyMode
            buttonDown: toolBar.isCapturingStream
            Connections {
                target: streamButton.eventHandler
                function onEntered() {
                    if (!streamButton.disabled) {
                        toolBar.closePopups()
                        streamMenu.open()
                    }
                }
            }

            StreamDropdown {
                id: streamMenu
                objectName: "streamMenu"
                controller: toolBar.controller
                x: Math.round((streamButton.width - width) / 2)
                y: -height
                parentHovered: streamButton.hovered
                onOpenDAMSidePanel: function(open, integrationType) { toolBar.openSidePanel(open, integrationType) }
                onOpenRemoteFrameIOStartModal: frameIoModal.open()
                onOpenRemoteBoxHubsStartModal: boxHubsModal.open()
            }
        }

        BarButton {
            id: layoutButton
            objectName: "layoutButton"
            Layout.topMargin: 10
            iconSource: IconSources.outline.grid_01
            buttonText: "Layout"
            buttonState: "Default"
            Connections {
                target: layoutButton.eventHandler
                function onEntered() {
                    toolBar.closePopups()
                    if (!layoutOptions.visible)
                        layoutMenu.open()
                }
            }
            onClicked: {
                toolBar.closePopups()
                if (layoutOptions.visible)
                    toolBar.hideLayoutOptions()
                else
                    toolBar.showLayoutOptions()
            }

            LayoutOptionsDropdown {
                id: layoutMenu
                objectName: "layoutMenu"
                controller: toolBar.controller
                x: Math.round((layoutButton.width - width) / 2)
                y: -height
                parentHovered: layoutButton.hovered
                onViewLayoutOptions: {
                    toolBar.closePopups()
                    toolBar.showLayoutOptions()
                }
            }
        }

        Item { Layout.fillWidth: true }

        BarButton {
            id: exitButton
            objectName: "exitButton"
            Layout.topMargin: 10
            Layout.leftMargin: -15
            Layout.rightMargin: 21
            layoutSize: 80
            iconSource: IconSources.outline.exit
            buttonText: buttonDown ? "Click to exit" : "Exit"
            buttonState: buttonDown ? "" : "Outline"
            onClicked: {
                if (toolBar.aboutToExit) {
                    toolBar.controller.exitRoom()
                    return
                }
                toolBar.turnExitIcon()
                toolBar.aboutToExit = true
                exitTimer.restart()
            }

            RotationAnimation {
                id: turn
                target: exitButton.roundButton
                property: "rotation"
                duration: 500
                direction: RotationAnimation.Numerical
            }

            Timer {
                id: exitTimer
                objectName: "exitTimer"
                interval: 10000
                onTriggered: {
                    exitButton.buttonDown = false
                    toolBar.turnExitIcon()
                    toolBar.aboutToExit = false
                }
            }
        }
    }

    LayoutOptionsView {
        id: layoutOptions
        objectName: "layoutOptions"
        parent: toolBar.modalHost
        anchors.centerIn: parent
        visible: false
        // The detached thumbnails window stays on top: it stands back while the options show.
        onVisibleChanged: {
            const view = toolBar.modalHost
            if (view && view.liveRoom && view.liveRoom.holdBackDetachedThumbnails)
                view.liveRoom.holdBackDetachedThumbnails(visible)
        }
        onCancel: toolBar.hideLayoutOptions()
        onLayoutSaved: function(selectedLayout, count) {
            toolBar.hideLayoutOptions()
            toolBar.controller.selectedLayout = selectedLayout
            toolBar.controller.maxThumbnailsCount = count
        }
    }

    HVModal {
        id: dndModal
        objectName: "dndModal"
        parent: toolBar.modalHost
        modalContainer: toolBar.modalHost
        modalSize: HVModal.ModalSize.Small
        textFormat: Text.StyledText
        title: "<b>Do not disturb</b>"
        description: "When <b>Do not disturb</b> is enabled, new<br>participants can't join the room until<br>approved by a <b>Room admin</b>."
        confirmButtonText: "OK"
        showCancelButton: false
        onConfirm: close()
        onCancel: close()
    }

    HVModal {
        id: endSessionModal
        objectName: "endSessionModal"
        parent: toolBar.modalHost
        modalContainer: toolBar.modalHost
        modalSize: HVModal.ModalSize.Small
        textFormat: Text.StyledText
        title: "<b>End session</b>"
        description: "Ending the session will remove all participants from this room. Admins will remain in the room."
        confirmButtonText: "CONFIRM"
        cancelButtonText: "CANCEL"
        showCancelButton: true
        onCancel: close()
        onConfirm: {
            close()
            toolBar.controller.endSession()
        }
    }
}
