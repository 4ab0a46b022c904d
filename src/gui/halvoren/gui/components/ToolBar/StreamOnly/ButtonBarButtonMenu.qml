import QtQuick
import QtQuick.Controls
import gui

// A pop-up menu in the stream-only bar's look, above its button with the right edges aligned; filled
// with ButtonBarButtonMenuItem rows.
Popup {
    id: menu

    default property alias rows: column.data

    padding: 0
    y: -height
    x: parent ? parent.width - width : 0
    closePolicy: Popup.CloseOnReleaseOutside

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
        NumberAnimation { property: "scale"; from: 0; to: 1; duration: 50 }
    }

    contentItem: Column {
        id: column
    }

    background: Rectangle {
        radius: 4
        color: Colors.stream_only_menu_background
    }
}
