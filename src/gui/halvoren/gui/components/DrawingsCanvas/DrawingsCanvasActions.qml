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

    spacing: 10
    visible: !!controller && controller.actionsEnabled && (controller.canUndo || controller.canRedo) && overlayVisible

    HVButtons.CircleButton {
        objectName: "undoButton"
        implicitWidth: 36
        implicitHeight: 36
        iconWidth: 16
        iconHeight: 16
        iconSource: IconSources.drawings.undo
        enabled: !!actions.controller && actions.controller.canUndo
        onClicked: actions.controller.undo()
    }

    HVButtons.CircleButton {
        objectName: "redoButton"
        implicitWidth: 36
        implicitHeight: 36
        iconWidth: 16
        iconHeight: 16
        iconSource: IconSources.drawings.redo
        enabled: !!actions.controller && actions.controller.canRedo
        onClicked: actions.controller.redo()
    }

    HVButtons.CircleButton {
        objectName: "deleteAllButton"
        implicitWidth: 36
        implicitHeight: 36
        iconWidth: 16
        iconHeight: 16
        iconSource: IconSources.drawings.delete_all
        enabled: !!actions.controller && actions.controller.canClearAll
        onClicked: deleteAllModal.open()
    }

    HVModal {
        id: deleteAllModal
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
