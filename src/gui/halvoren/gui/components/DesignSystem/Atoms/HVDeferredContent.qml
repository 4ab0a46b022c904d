import QtQuick
import QtQuick.Controls.Basic

// A popup's content made the first time the popup is about to show, and kept from then on: a screen
// holds many menus that are seldom opened, and making all their rows with the screen held up its first
// picture. The content's `hovered` is the popup's to read, as when the content is the popup's own.
Loader {
    id: loader

    property Popup popup: null
    readonly property bool hovered: item !== null && item.hovered === true

    active: false

    Connections {
        target: loader.popup
        function onAboutToShow() {
            loader.active = true
        }
    }
}
