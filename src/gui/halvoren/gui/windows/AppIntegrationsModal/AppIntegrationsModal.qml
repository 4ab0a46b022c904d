import QtQuick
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

    width: integrationsModal.width
    height: integrationsModal.height

    Rectangle {
        id: integrationsModal
        width: 540
        height: deckLinkSettings.visible ? 700 : 331
        color: Colors.background_theme_light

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
                    border.color: minimizeArea.containsMouse ? "#74CD72" : Colors.background_light_60
                    color: minimizeArea.containsMouse ? "#388E3C" : "transparent"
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
                HVLabel {
                    text: "Halvoren Studio"
                    color: Colors.text_1
                    font.pixelSize: 18
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    objectName: "applicationChip"
                    Layout.preferredHeight: 28
                    Layout.preferredWidth: chipText.implicitWidth + 40
                    radius: 14
                    color: Colors.transparent
                    border.color: Colors.text_1
                    HVLabel {
                        id: chipText
                        anchors.centerIn: parent
                        color: Colors.text_1
                        font.pixelSize: 12
                        text: controller.appName === "Unknown" ? "UNKNOWN" : controller.appName.toUpperCase()
                    }
                }
                Item { Layout.fillWidth: true }
                HVButtons.IconButton {
                    Layout.rightMargin: 30
                    iconSource: IconSources.outline.info_question_mark
                    iconSize: 18
                    onClicked: controller.openArticlePage()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 25
                Layout.topMargin: 12
                spacing: 10
                HVLabel {
                    objectName: "roomName"
                    Layout.leftMargin: 10
                    Layout.maximumWidth: 480
                    text: controller.roomName
                    color: Colors.text_1
                    font.pixelSize: 20
                    elide: Text.ElideRight
                }
                Item { Layout.fillWidth: true }
                HVButtons.IconButton {
                    objectName: "deckLinkSettingsButton"
                    Layout.rightMargin: 30
                    visible: controller.isDeckLinkAvailable && controller.deckLinkSelected
                    iconSource: IconSources.outline.settings
                    iconSize: 18
                    onClicked: deckLinkSettings.visible = !deckLinkSettings.visible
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
                component SummaryCell: Column {
                    property int index
                    visible: index < selectedSettings.cells.length
                    spacing: 2
                    HVLabel {
                        text: parent.visible ? selectedSettings.cells[parent.index][0] : ""
                        color: Colors.text_5
                        font.pixelSize: 11
                    }
                    HVLabel {
                        text: parent.visible ? selectedSettings.cells[parent.index][1] : ""
                        color: Colors.text_1
                        font.pixelSize: 16
                    }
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
                Rectangle {
                    id: startButton
                    objectName: "startStopButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 80
                    color: controller.streamActive ? (startArea.containsMouse ? "#D32F2F" : "#FC2C03")
                                                   : (startArea.containsMouse ? "#388E3C" : "#74CD72")
                    property string text: controller.streamActive
                                          ? "Stop stream"
                                          : "Start stream with " + (controller.deckLinkSelected ? "DeckLink"
                                                                    : controller.ndiSelected ? "NDI"
                                                                                              : "screenshare only")
                    HVLabel {
                        anchors.centerIn: parent
                        text: startButton.text
                        color: Colors.text_1
                        font.pixelSize: 18
                    }
                    MouseArea {
                        id: startArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: controller.streamActive ? controller.stopStream() : controller.startStream()
                    }
                }
                Rectangle {
                    objectName: "streamTypeMenuButton"
                    Layout.preferredWidth: 70
                    Layout.preferredHeight: 80
                    color: Colors.background_light_20
                    HVLabel {
                        anchors.centerIn: parent
                        text: "\u25be"
                        color: Colors.text_1
                        font.pixelSize: 18
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: menu.visible = !menu.visible
                    }
                }
            }
        }

        // The stream kinds; choosing one starts or stops nothing.
        Rectangle {
            id: menu
            objectName: "optionsMenu"
            visible: false
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 80
            width: 200
            height: menuColumn.implicitHeight + 8
            color: Colors.background_dark_100
            radius: 3
            Column {
                id: menuColumn
                anchors.fill: parent
                anchors.margins: 4
                Repeater {
                    model: [["Screenshare only", controller.screenshareType, true],
                            ["Start DeckLink", controller.deckLinkType, controller.isDeckLinkAvailable],
                            ["Start NDI", controller.ndiType,
                             controller.integrationType === AppIntegrationsModal.AppIntegrationType.AutodeskFlame]]
                    HVLabel {
                        visible: modelData[2]
                        width: menuColumn.width
                        height: visible ? 32 : 0
                        verticalAlignment: Text.AlignVCenter
                        leftPadding: 8
                        text: modelData[0]
                        color: Colors.text_1
                        font.pixelSize: 14
                        MouseArea {
                            anchors.fill: parent
                            onPressed: {
                                controller.selectedStreamType = modelData[1]
                                menu.visible = false
                            }
                        }
                    }
                }
            }
        }
    }
}
