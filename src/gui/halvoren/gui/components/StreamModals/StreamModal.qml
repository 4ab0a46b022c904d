import QtQuick
import gui

// The dialog of every source modal: START, RESET and CANCEL over the modal's controller. START takes
// the focus first, so a field being edited hands in its value, then closes the modal and starts on
// the still living controller.
HVModal {
    property var controller

    confirmEnabled: !!controller && controller.startStreamEnabled
    showCustomLeftButton: true
    showCancelButton: true
    confirmButtonText: "START"
    leftActionButtonText: "RESET"
    modalContainer: parent

    onCancel: controller.closeModal()
    onConfirm: {
        forceActiveFocus()
        if (contentItem)
            contentItem.forceActiveFocus()
        // A controller may refuse (and say why in its form); its modal then stays open.
        if (typeof controller.refuseStart === "function" && controller.refuseStart())
            return
        controller.closeModal()
        controller.execute()
    }
    onLeftAction: controller.resetSettings()
}
