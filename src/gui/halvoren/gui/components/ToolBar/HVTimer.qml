import QtQuick
import QtQuick.Controls

// Closes its popup every four seconds while it is open.
Timer {
    property Popup popup: null

    interval: 4000
    running: true
    repeat: true
    onTriggered: {
        if (popup && popup.opened)
            popup.close()
    }
}
