import QtQuick
import gui

// The details of the library file an asset stream plays, hung from the tile's name chip. The tile
// calls initialize() as the chip is pointed at or pinned: the controller is handed to the room's
// sidecar playback manager, which fills it with the file records of the sidecar's streams.
HVDropdownPopup {
    id: popup

    property string streamItemId: ""
    property var streamController: null
    property Item anchorItem: null
    readonly property alias metadataController: metadataController

    function initialize() {
        if (streamController && typeof streamController.initializeDAMPanel === "function")
            streamController.initializeDAMPanel(metadataController)
    }

    y: anchorItem ? anchorItem.height : (parent ? parent.height / 2 + 15 : 0)
    x: 0
    parentHovered: anchorItem ? anchorItem.hovered === true : false

    popupContent: DAMStreamMetadataPanel {
        metadataController: popup.metadataController
    }

    DAMStreamMetadataController {
        id: metadataController
        objectName: "damStreamMetadataController"
        visible: false

        property string streamItemId: popup.streamItemId
        property string fileName: ""
        property string fileOwner: ""
        property string created: ""
        property string modified: ""
        property string size: ""

        onStreamItemIdChanged: updateFileInfo()
    }
}
