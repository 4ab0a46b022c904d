import QtQuick
import gui

// The settings window's content.
Item {
    objectName: "settingsModal"
    implicitWidth: 300
    implicitHeight: 314
    width: implicitWidth
    height: implicitHeight

    LeastScreen {
        name: "Settings"
    }
}
