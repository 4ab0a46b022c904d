import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The integration window's content: which application, the room, what a start streams, and the
// start / stop button with its menu of stream kinds.
AppIntegrationsController {
    id: controller
    objectName: "integrationsController"

    enum AppIntegrationType { DavinciResolve, AutodeskFlame }

    // The stream kinds of the room's streams.
    readonly property int screenshareType: 14
    readonly property int deckLinkType: 4
    readonly property int ndiType: 11
    readonly property bool screenshareSelected: selectedStreamType === screenshareType
    readonly property bool deckLinkSelected: selectedStreamType === deckLinkType
    readonly property bool ndiSelected: selectedStreamType === ndiType
    readonly property bool streamActive: isCapturingScreenShare
                                         || (deckLinkSelected && isCapturingDeckLink)
                                         || (ndiSelected && isCapturingNDI)
    readonly property string appName: integrationType === AppIntegrationsModal.AppIntegrationType.DavinciResolve
                                      ? "Davinci Resolve"
                                      : integrationType === AppIntegrationsModal.AppIntegrationType.AutodeskFlame
                                        ? "Autodesk Flame" : "Unknown"

    readonly property var labelHeaderTextFont: Fonts.small_medium
    readonly property var labelFooterTextFont: Fonts.title_medium_1

    width: integrationsModal.width
    height: integrationsModal.height

    Rectangle {
        id: integrationsModal
        width: 540
        height: deckLinkSettings.visible ? 700 : 331
        color: Colors.transparent

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                color: Colors.background_dark_100
                Rectangle {
                    objectName: "minimizeCircle"
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    radius: 90
                    border.width: 1
                    border.color: minimizeArea.containsMouse ? Colors.window_minimize_hovered_stroke : Colors.background_light_60
                    color: minimizeArea.containsMouse ? Colors.window_minimize_hovered : "transparent"
                    MouseArea {
                        id: minimizeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: controller.minimizeWindow()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 25
                Layout.topMargin: 16
                spacing: 10
                HVIcon {
                    objectName: "productLogo"
                    source: IconSources.filled.halvoren_logo
                    width: 113
                    height: 24
                    Layout.preferredWidth: 113
                    Layout.preferredHeight: 24
                    Layout.leftMargin: 15
                    Layout.alignment: Qt.AlignHCenter
                }
                Item { Layout.fillWidth: true }
                HVChip {
                    objectName: "applicationChip"
                    chipType: HVChip.ChipType.PanelInfo
                    borderColor: Colors.text_1
                    chipFont: Fonts.small_medium
                    chipBackgroundColor: Colors.transparent
                    chipHoverBackgroundColor: Colors.transparent
                    verticalPadding: 10
                    horizontalPadding: 20
                    readonly property bool known: controller.appName !== "Unknown"
                    chipText: known ? controller.appName.toUpperCase() : "UNKNOWN"
                    showIcon: known
                    chipIcon: controller.integrationType === AppIntegrationsModal.AppIntegrationType.AutodeskFlame
                              ? IconSources.filled.flame : IconSources.filled.davinci
                }
                Item { Layout.fillWidth: true }
                HVButtons.IconButton {
                    objectName: "articleButton"
                    Layout.rightMargin: 30
                    iconSource: IconSources.outline.info_question_mark
                    iconSize: 18
                    iconColor: Colors.text_1
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: controller.openArticlePage()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 25
                Layout.topMargin: 12
                spacing: 10
                HVLabel {
                    id: roomLabel
                    objectName: "roomName"
                    Layout.leftMargin: 10
                    // As wide as the name, at most what the row leaves it; cut beyond that.
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.maximumWidth: implicitWidth
                    horizontalAlignment: Text.AlignLeft
                    text: controller.roomName
                    color: Colors.text_1
                    font: Fonts.heading_medium_5
                    elide: Text.ElideRight
                    MouseArea {
                        id: roomNameArea
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.NoButton
                    }
                    // The whole name, for one cut at the row's width; inside the window, which is all
                    // the scene has, wrapped where it is longer than the window is wide.
                    ToolTip {
                        objectName: "roomNameTooltip"
                        parent: integrationsModal
                        x: 6
                        y: 44
                        width: Math.min(implicitWidth, integrationsModal.width - 12)
                        visible: roomNameArea.containsMouse && roomLabel.truncated
                        delay: 500
                        contentItem: Text {
                            text: controller.roomName
                            textFormat: Text.PlainText
                            font: Fonts.heading_medium_3
                            color: Colors.text_1
                            wrapMode: Text.Wrap
                        }
                        background: Rectangle {
                            color: Colors.background_theme_light
                            radius: 3
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                HVButtons.IconButton {
                    objectName: "deckLinkSettingsButton"
                    Layout.rightMargin: 30
                    visible: controller.isDeckLinkAvailable && controller.deckLinkSelected
                    iconSource: IconSources.outline.settings
                    iconSize: 18
                    iconColor: Colors.text_1
                    onClicked: deckLinkSettings.visible = !deckLinkSettings.visible
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
            }

            // The card's input settings, in place of the summary while shown. The loader follows the
            // item's visibility, so the form exists only while shown; its own column lays it out.
            DeckLinkSettingsController {
                id: deckLinkSettings
                objectName: "deckLinkSettingsController"
                visible: false
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 25
                Layout.rightMargin: 25
                Layout.topMargin: 12
                HVLoader {
                    objectName: "deckLinkSettingsLoader"
                    width: parent.width
                    visible: true
                    contentComponent: DeckLinkSettingsContent {
                        width: deckLinkSettings.width
                        deckLinkSettingsController: deckLinkSettings
                        hideImportExport: true
                    }
                }
            }

            // Fixed cells whose texts follow the labels: the labels change while the window lays itself
            // out (each card capture start), and a repeater rebuilding laid-out cells then brought
            // Qt's layouts down.
            Grid {
                id: selectedSettings
                objectName: "selectedSettings"
                visible: !controller.ndiSelected && !deckLinkSettings.visible
                Layout.leftMargin: 40
                Layout.topMargin: 16
                columns: 3
                columnSpacing: 40
                rowSpacing: 8
                readonly property var cells: controller.deckLinkSelected
                    ? [["DECKLINK DEVICE", deckLinkSettings.deviceLabel],
                       ["VIDEO MATRIX", deckLinkSettings.lumaChromaMatrixLabel],
                       ["FRAME RATE", deckLinkSettings.frameRateLabel],
                       ["SIGNAL FORMAT", deckLinkSettings.displayModeLabel],
                       ["RESOLUTION", deckLinkSettings.resolutionLabel],
                       ["PIXEL FORMAT", deckLinkSettings.pixelFormatLabel]]
                    : [["SCREEN NAME", controller.appName], ["IMAGE QUALITY", "1080p"], ["FRAME RATE", "30.00"]]
                component SummaryCell: HVInactiveText {
                    property int index
                    visible: index < selectedSettings.cells.length
                    type: HVInactiveText.Type.ValueText
                    // A third of the row; the grid's own width follows its cells.
                    maxLength: 150
                    headerText: visible ? selectedSettings.cells[index][0] : ""
                    footerText: visible ? selectedSettings.cells[index][1] : ""
                    headerTextFont: controller.labelHeaderTextFont
                    footerTextFont: controller.labelFooterTextFont
                }
                SummaryCell { index: 0 }
                SummaryCell { index: 1 }
                SummaryCell { index: 2 }
                SummaryCell { index: 3 }
                SummaryCell { index: 4 }
                SummaryCell { index: 5 }
            }

            Item { Layout.fillHeight: !deckLinkSettings.visible }

            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                HVActionButton {
                    id: startButton
                    objectName: "startStopButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 80
                    cornerRadius: 0
                    customColor: true
                    textColor: Colors.text_1
                    font: Fonts.heading_medium_6
                    colorNormal: Colors.action_start
                    colorHovered: Colors.action_start_hovered
                    colorActive: Colors.action_stop
                    colorHoveredActive: Colors.action_stop_hovered
                    clicked: controller.streamActive
                    actionText: "Start stream with " + (controller.deckLinkSelected ? "DeckLink"
                                                        : controller.ndiSelected ? "NDI" : "screenshare only")
                    actionTextClicked: "Stop stream"
                    onClicked: controller.streamActive ? controller.stopStream() : controller.startStream()
                }
                Rectangle {
                    objectName: "streamTypeMenuButton"
                    Layout.preferredWidth: 70
                    Layout.preferredHeight: 80
                    color: Colors.background_light_20
                    HVIcon {
                        id: menuArrow
                        anchors.centerIn: parent
                        source: IconSources.filled.arrow
                        size: 14
                        colorize: true
                        color: Colors.text_1
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: optionsPopup.visible ? optionsPopup.close() : optionsPopup.open()
                    }
                }
            }
        }

        // The stream kinds, in a window of its own above the arrow; choosing one starts or stops
        // nothing. While it shows, the window it belongs to is not minimised (AppIntegrationsModal).
        HVTooltipWindow {
            id: optionsPopup
            objectName: "optionsPopup"
            anchorItem: menuArrow
            anchorOffset: Qt.point(menuArrow.width - windowWidth, -windowHeight - 33)
            // Above its window, which stands outside the window manager's stacking.
            flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.BypassWindowManagerHint
            Column {
                HVDropdownItem {
                    objectName: "screenshareOnlyRow"
                    width: 180
                    buttonText: "Screenshare only"
                    onPressed: optionsPopup.choose(controller.screenshareType)
                }
                HVDropdownItem {
                    objectName: "deckLinkRow"
                    width: 180
                    visible: controller.isDeckLinkAvailable
                    buttonText: "Start DeckLink"
                    textColor: Colors.text_1
                    onPressed: optionsPopup.choose(controller.deckLinkType)
                }
                HVDropdownItem {
                    objectName: "ndiRow"
                    width: 180
                    visible: controller.integrationType === AppIntegrationsModal.AppIntegrationType.AutodeskFlame
                    buttonText: "Start NDI"
                    textColor: Colors.text_1
                    onPressed: optionsPopup.choose(controller.ndiType)
                }
            }
            function choose(type) {
                controller.selectedStreamType = type
                close()
            }
        }
    }
}
