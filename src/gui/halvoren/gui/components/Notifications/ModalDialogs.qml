import gui

// The main window's global dialogs.
ModalDialogController {
    objectName: "modalDialogs"
}
