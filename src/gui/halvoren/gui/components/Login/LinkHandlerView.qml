import gui

// The link confirmation dialogs.
LinkHandlerViewController {
    objectName: "linkHandler"
}
