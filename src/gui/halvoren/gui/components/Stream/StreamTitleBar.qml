import QtQuick
import QtQuick.Layouts
import gui
import "qrc:/halvoren/gui/components/Stream/PointerRest.js" as PointerRest

// The chips along the top of a stream: the name, which opens the stream's panel on hover and pins
// it on click, and the stop chip for a stream the user may stop. Placed by the tile, the stage and
// the pop-out window.
RowLayout {
    id: root

    enum PanelType {
        Participant,
        Content,
        DAM
    }

    property var streamController: null
    property bool isAttached: false
    readonly property bool hovered: hoverHandler.hovered
    property bool hoverEnabled: false
    property bool showControls: true
    property bool smallLayout: false
    property bool showStreamControls: false
    readonly property alias participantChip: nameChip
    readonly property bool isParticipant: !!streamController && streamController.streamType === Stream.StreamType.Participant
    readonly property alias panelVisible: nameChip.panelVisible
    property alias isThumbnail: nameChip.isThumbnail
    readonly property int panelType: !streamController ? StreamTitleBar.PanelType.Content
        : streamController.streamType === Stream.StreamType.Participant ? StreamTitleBar.PanelType.Participant
        : streamController.streamType === Stream.StreamType.DAM ? StreamTitleBar.PanelType.DAM
        : StreamTitleBar.PanelType.Content
    property var previousController: null
    readonly property alias panelLoader: panelLoader

    // The panels' documents, by kind; a kind without its document opens nothing. Each offers
    // initialize(), the content panel also reset(controller).
    property Component participantPanel: null
    property Component contentPanel: null
    property Component assetPanel: null

    spacing: 0

    function initializePanel() {
        if (streamController && panelLoader.item && panelLoader.item.initialize)
            panelLoader.item.initialize()
    }

    function resetPanel(controller) {
        if (controller && panelLoader.item) {
            const content = controller.streamType !== Stream.StreamType.Participant
                            && controller.streamType !== Stream.StreamType.DAM
            if (content && panelLoader.item.reset)
                panelLoader.item.reset(controller)
        }
        nameChip.panelPinned = false
    }

    onStreamControllerChanged: {
        resetPanel(previousController)
        previousController = streamController
    }
    Component.onCompleted: previousController = streamController

    HVChip {
        id: nameChip
        objectName: "nameChip"

        property bool isThumbnail: false
        property bool panelPinned: false
        property bool panelVisible: hovered || panelPinned

        visible: !!root.streamController
        chipText: root.streamController ? root.streamController.name : ""
        chipType: root.smallLayout ? HVChip.ChipType.SmallName : HVChip.ChipType.RegularName
        chipHoverBackgroundColor: Colors.background_dark_60
        Layout.maximumWidth: root.width

        onEntered: {
            if (!panelPinned)
                root.initializePanel()
        }
        onHoveredChanged: {
            if (!hovered && !panelPinned)
                root.resetPanel(root.streamController)
        }
        onClicked: {
            if (panelPinned) {
                root.resetPanel(root.streamController)
            } else {
                panelPinned = true
                root.initializePanel()
            }
        }
        onVisibleChanged: {
            if (!visible)
                root.resetPanel(root.streamController)
        }

        Loader {
            id: panelLoader
            objectName: "panelLoader"
            sourceComponent: root.panelType === StreamTitleBar.PanelType.Participant ? root.participantPanel
                : root.panelType === StreamTitleBar.PanelType.DAM ? root.assetPanel
                : root.contentPanel
        }
    }

    HVChip {
        id: stopChip
        objectName: "stopChip"
        visible: !!root.streamController && root.streamController.canStopStream && !root.isParticipant
                 && root.showStreamControls && root.showControls
        chipText: "Stop"
        chipIcon: IconSources.filled.stop_stream
        showIcon: true
        chipBackgroundColor: Colors.system_warning_4
        chipHoverBackgroundColor: Colors.system_warning_4
        chipFont: Fonts.overline_semibold
        backgroundRadius: 3
        chipType: nameChip.chipType
        Layout.leftMargin: 12
        Layout.rightMargin: 10
        // A Stop that the tiles or the stage, closing up, bring under a pointer that has not moved
        // since the Stop before it takes no click until the pointer moves.
        onClicked: {
            if (PointerRest.take(stopChip.mapToGlobal(stopPointer.point.position)))
                root.streamController.stopStream()
        }

        HoverHandler {
            id: stopPointer
            onPointChanged: PointerRest.moved(stopChip.mapToGlobal(point.position))
        }
    }

    Item {
        Layout.fillWidth: true
    }

    HoverHandler {
        id: hoverHandler
        enabled: root.hoverEnabled
    }
}
