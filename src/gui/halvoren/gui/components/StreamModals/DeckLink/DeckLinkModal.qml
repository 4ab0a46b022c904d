import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// "Stream DeckLink": the card input's form beside the live preview of that input.
DeckLinkModalController {
    id: deckLinkModalController
    objectName: "deckLinkModalController"

    function open() {
        baseStreamModal.open()
    }

    Component.onDestruction: baseStreamModal.close()

    StreamModal {
        id: baseStreamModal
        objectName: "deckLinkStreamModal"
        title: "Stream DeckLink"
        modalContainer: deckLinkModalController.parent
        showCancelButton: true
        controller: deckLinkModalController
        modalBody: Item {
            implicitWidth: 795
            implicitHeight: 600
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 16
                Flickable {
                    id: flick
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    contentWidth: width
                    contentHeight: form.implicitHeight
                    ScrollBar.vertical: HVScrollBar {
                        id: scrollBar
                        frame: flick
                        isScrollBarNeeded: flick.height < form.implicitHeight
                    }
                    WheelHandler { onWheel: (wheel) => scrollBar.scrollElements(wheel) }

                    DeckLinkSettingsController {
                        id: settingsController
                        objectName: "deckLinkSettingsController"
                        property bool hideImportExport: false
                    }
                    DeckLinkSettingsContent {
                        id: form
                        width: flick.width - 12
                        deckLinkSettingsController: settingsController
                        hideImportExport: settingsController.hideImportExport
                    }
                }
                SourcePreview {
                    objectName: "sourcePreview"
                    isDeckLink: true
                    Layout.preferredWidth: 280
                    Layout.alignment: Qt.AlignTop
                }
            }
        }
    }
}
