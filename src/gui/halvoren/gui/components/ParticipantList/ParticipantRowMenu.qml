import QtQuick
import QtQuick.Layouts
import gui

// What a publisher's or a content stream's row opens: the stream's action menu beside the row's
// button, the local volume mixer (cancel puts the volume back, SAVE keeps it) and the removal
// question, centred on the panel.
Item {
    id: rowMenu

    property var stream
    property var modalContainer
    property Item anchorItem
    property real storedVolume: 1
    readonly property alias menu: menu
    readonly property alias mixer: mixer
    readonly property alias removal: removal

    function toggle() {
        if (menu.opened)
            menu.close()
        else
            menu.open()
    }

    function showMixer() {
        storedVolume = stream ? stream.playbackVolume : 1
        mixer.open()
    }

    HVDropdownPopup {
        id: menu
        objectName: "rowMenu"
        parent: rowMenu.anchorItem
        x: rowMenu.anchorItem ? -width : 0
        y: 20
        // Open until a press elsewhere (or a choice in it): the pointer passing off it closes nothing.
        persistPopup: true
        closeOnPressOutside: true
        // Every row of the panel has one, made with the row as people join: its rows are made when
        // it first opens.
        popupContent: HVDeferredContent {
            popup: menu
            sourceComponent: HVDropdownBase {
                size: HVDropdownBase.Size.Small
                theme: HVDropdownBase.Theme.Dark
                dropdownItem: StreamMenu {
                    streamMenuController: rowMenu.stream
                    participantListStream: true
                    modalContainer: rowMenu.modalContainer
                    onClosed: menu.close()
                    onShowAudioMixer: rowMenu.showMixer()
                    onShowRemoveFromRoomPopup: removal.open()
                }
            }
        }
    }

    RemoveParticipantModal {
        id: removal
        objectName: "removeParticipantModal"
        parent: rowMenu.modalContainer
        modalContainer: rowMenu.modalContainer
        streamMenuController: rowMenu.stream
    }

    HVModal {
        id: mixer
        objectName: "volumeMixer"
        parent: rowMenu.modalContainer
        modalContainer: rowMenu.modalContainer
        modalSize: HVModal.ModalSize.Auto
        title: rowMenu.stream ? rowMenu.stream.name + "'s volume" : "volume"
        showCancelButton: true
        confirmButtonText: "SAVE"
        modalBody: Component {
            StreamLocalAudioMixer {
                Layout.topMargin: 17
                streamControllerItem: rowMenu.stream
                showHeader: false
                onClosed: mixer.close()
            }
        }
        onCancel: {
            if (rowMenu.stream)
                rowMenu.stream.playbackVolume = rowMenu.storedVolume
            close()
        }
        onConfirm: close()
    }
}
