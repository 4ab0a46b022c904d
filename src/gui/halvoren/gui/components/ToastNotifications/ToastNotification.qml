import QtQuick
import gui

// One toast at the top of the main window; it goes by itself unless persistent.
Rectangle {
    id: toast
    objectName: "toast"
    property int type
    property string heading
    property string message
    property bool persistent

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: 24
    z: 100
    width: Math.min(480, label.implicitWidth + 48)
    height: 44
    radius: 6
    color: type === 0 ? Colors.background_theme_dark : Colors.background_dark_80
    border.width: 1
    border.color: Colors.background_light_20

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 432)
        elide: Text.ElideRight
        text: toast.heading.length > 0 ? toast.heading + ": " + toast.message : toast.message
        textFormat: Text.PlainText
        font: Fonts.text_medium_2
        color: Colors.text_1
    }
    Timer {
        running: !toast.persistent
        interval: 5000
        onTriggered: toast.visible = false
    }
}
