import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// Undo, redo and delete-all for the local user's drawings on one canvas, shown while there is something
// to undo or redo and the tile's overlay is up.
Row {
    id: actions

    property var controller
    property Item streamContainer
    property bool overlayVisible: false
    // Smaller buttons closer together for a small tile: the bar keeps clear of its middle, where a
    // click chooses the tile.
    property bool small: false
    readonly property int buttonSize: small ? 24 : 36
    readonly property int iconSize: small ? 12 : 16

    spacing: small ? 6 : 10
    visible: !!controller && controller.actionsEnabled && (controller.canUndo || controller.canRedo) && overlayVisible

    HVButtons.CircleButton {
        objectName: "undoButton"
        implicitWidth: actions.buttonSize
        implicitHeight: actions.buttonSize
        iconWidth: actions.iconSize
        iconHeight: actions.iconSize
        iconSource: IconSources.drawings.undo
        enabled: !!actions.controller && actions.controller.canUndo
        onClicked: actions.controller.undo()
    }

    HVButtons.CircleButton {
        objectName: "redoButton"
        implicitWidth: actions.buttonSize
        implicitHeight: actions.buttonSize
        iconWidth: actions.iconSize
        iconHeight: actions.iconSize
        iconSource: IconSources.drawings.redo
        enabled: !!actions.controller && actions.controller.canRedo
        onClicked: actions.controller.redo()
    }

    HVButtons.CircleButton {
        objectName: "deleteAllButton"
        implicitWidth: actions.buttonSize
        implicitHeight: actions.buttonSize
        iconWidth: actions.iconSize
        iconHeight: actions.iconSize
        iconSource: IconSources.drawings.delete_all
        enabled: !!actions.controller && actions.controller.canClearAll
        onClicked: deleteAllModal.take().open()
    }

    HVOnDemand {
        id: deleteAllModal
        sourceComponent: HVModal {
            objectName: "deleteAllModal"
            parent: actions.streamContainer
            modalContainer: actions.streamContainer
            modalSize: HVModal.ModalSize.Narrow
            description: qsTr("Delete all your drawings?")
            showCancelButton: true
            confirmButtonText: qsTr("DELETE")
            onConfirm: {
                actions.controller.clearAll()
                close()
            }
            onCancel: close()
        }
    }
}
