import QtQuick
import gui

// The connectivity figures of a participant's tile, under the title bar's name chip: a drop-down in
// the room's window, a tool window of its own for a detached stream.
Item {
    id: root

    property var streamController
    // The title bar's name chip the panel hangs under (hovered, height, panelVisible, panelPinned).
    property Item participantChip: null

    function initialize() {
        if (streamController && typeof streamController.initializeConnectivityPanel === "function")
            streamController.initializeConnectivityPanel(panelController)
    }

    ConnectivityPanelController {
        id: panelController
        objectName: "streamConnectivityController"
    }

    HVLoader {
        objectName: "connectivityPanelLoader"
        visible: root.visible
        contentComponent: !!root.streamController && root.streamController.isDetached ? windowForm : popupForm
    }

    Component {
        id: popupForm
        // A popup is no item: the loader holds the item it hangs from.
        Item {
            HVDropdownPopup {
                visible: true
                y: participantChip.height
                width: grid.implicitWidth + 40
                height: grid.implicitHeight + 40
                persistPopup: participantChip.panelPinned
                parentHovered: participantChip.hovered
                contentHoveringDisabled: true
                popupContent: HVDropdownBase {
                    size: HVDropdownBase.Size.Medium
                    theme: HVDropdownBase.Theme.Light
                    dropdownItem: ConnectivityPanel {
                        id: grid
                        connectivityPanelController: panelController
                    }
                }
            }
        }
    }

    Component {
        id: windowForm
        HVTooltipWindow {
            visible: true
            anchorItem: participantChip
            anchorOffset: Qt.point(0, participantChip.height)
            autoHide: false
            contentWidth: windowGrid.implicitWidth
            contentHeight: windowGrid.implicitHeight
            ConnectivityPanel {
                id: windowGrid
                connectivityPanelController: panelController
            }
        }
    }
}
