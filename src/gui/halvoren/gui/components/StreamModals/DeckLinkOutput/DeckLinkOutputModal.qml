import QtQuick
import gui

// "Output to DeckLink": the card and format one room stream is played out with.
DeckLinkOutputModalController {
    id: deckLinkOutputModalController
    objectName: "deckLinkOutputModalController"

    function open() {
        baseStreamModal.open()
    }

    Component.onDestruction: baseStreamModal.close()

    StreamModal {
        id: baseStreamModal
        objectName: "deckLinkOutputStreamModal"
        title: "Output to DeckLink"
        modalContainer: deckLinkOutputModalController.parent
        controller: deckLinkOutputModalController
        showCustomLeftButton: false
        modalBody: DeckLinkOutputSettingsController {
            id: settingsController
            objectName: "deckLinkOutputSettingsController"
            implicitWidth: 605
            implicitHeight: 450
            DeckLinkOutputSettingsContent {
                anchors.fill: parent
                deckLinkSettingsController: settingsController
            }
        }
    }
}
