import QtQuick
import QtQuick.Layouts
import gui

// What a content stream delivers beside what this window and display present, under the title bar's
// name chip; each display value green when nothing is lost, red when something is.
Item {
    id: root

    property var streamController
    // The title bar's name chip the panel hangs under (hovered, height, panelVisible, panelPinned).
    property Item participantChip: null
    property bool showPanel: false
    property bool persistPopup: false
    readonly property alias panelController: panelController

    function initialize() {
        if (streamController && typeof streamController.initializeStreamInfoPanel === "function")
            streamController.initializeStreamInfoPanel(panelController)
    }
    function reset(controller) {
        if (controller && typeof controller.resetStreamInfoPanel === "function")
            controller.resetStreamInfoPanel(panelController)
    }

    StreamInfoPanelController {
        id: panelController
        objectName: "streamInfoPanelController"
    }

    HVLoader {
        id: loader
        objectName: "streamInfoPanelLoader"
        visible: panelController.isDataAvailable && root.showPanel
        contentComponent: !!root.streamController && root.streamController.isDetached ? windowForm : popupForm
    }

    // A value or arrow cell, coloured by the row's value: green when nothing is lost, red when
    // something is, dark red when it could not be told.
    component CellText: Text {
        property var cell
        textFormat: Text.PlainText
        color: !cell ? Colors.text_1 : !cell.isAvailable ? Colors.system_error_2
                                                        : cell.isOptimal ? Colors.system_success_5 : Colors.system_error_5
    }
    component StreamInfoPanelText: CellText {
        text: cell ? cell.value : "Unknown"
        font: Fonts.text_medium_3
    }
    component ArrowText: CellText {
        text: "\u25BA"
        font.family: Fonts.text_medium_3.family
        font.pixelSize: 9
    }
    component Label: Text {
        textFormat: Text.PlainText
        font: Fonts.overline_medium
        color: Colors.text_7
    }

    Component {
        id: infoGrid
        GridLayout {
            objectName: "infoGrid"
            columns: 4
            rows: 6
            columnSpacing: 10

            Item { width: 1; height: 1 }
            Label { text: "Stream" }
            Item { width: 1; height: 1 }
            Label { text: "Display" }

            Label { text: "Resolution"; Layout.minimumWidth: 80 }
            StreamInfoPanelText { objectName: "sourceResolutionText"; cell: panelController.sourceResolution }
            ArrowText { cell: panelController.displayResolution }
            StreamInfoPanelText { objectName: "displayResolutionText"; cell: panelController.displayResolution }

            Label { text: "Frame Rate" }
            StreamInfoPanelText { objectName: "sourceFrameRateText"; cell: panelController.sourceFrameRate }
            ArrowText { cell: panelController.displayFrameRate }
            StreamInfoPanelText { objectName: "displayFrameRateText"; cell: panelController.displayFrameRate }

            Label { text: "Color Space" }
            StreamInfoPanelText { objectName: "sourceColorSpaceText"; cell: panelController.sourceColorSpace }
            ArrowText { cell: panelController.displayColorSpace }
            StreamInfoPanelText { objectName: "displayColorSpaceText"; cell: panelController.displayColorSpace }

            Label { text: "Transfer Ch." }
            StreamInfoPanelText { objectName: "sourceTransferText"; cell: panelController.sourceTransferFunction }
            ArrowText { cell: panelController.displayTransferFunction }
            StreamInfoPanelText { objectName: "displayTransferText"; cell: panelController.displayTransferFunction }

            Label { text: "Pixel Format" }
            StreamInfoPanelText { objectName: "sourcePixelFormatText"; cell: panelController.sourcePixelFormat }
            ArrowText { cell: panelController.displayPixelFormat }
            StreamInfoPanelText { objectName: "displayPixelFormatText"; cell: panelController.displayPixelFormat }
        }
    }

    Component {
        id: popupForm
        // A popup is no item: the loader holds the item it hangs from.
        Item {
            HVDropdownPopup {
                visible: loader.visible
                y: participantChip.height
                persistPopup: root.persistPopup
                parentHovered: participantChip.hovered
                contentHoveringDisabled: true
                popupContent: HVDropdownBase {
                    size: HVDropdownBase.Size.Small
                    theme: HVDropdownBase.Theme.Dark
                    verticalPadding: 12
                    horizontalPadding: 12
                    dropdownItem: Loader {
                        sourceComponent: infoGrid
                    }
                }
            }
        }
    }

    Component {
        id: windowForm
        HVTooltipWindow {
            id: window
            visible: loader.visible
            anchorItem: participantChip
            anchorOffset: Qt.point(0, participantChip.height)
            autoHide: false
            contentWidth: windowGrid.implicitWidth
            contentHeight: windowGrid.implicitHeight
            onVisibleChanged: {
                if (!visible && !participantChip.hovered)
                    participantChip.panelVisible = false
            }
            Loader {
                id: windowGrid
                sourceComponent: infoGrid
            }
        }
    }
}
