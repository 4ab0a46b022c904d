import QtQuick
import Qt5Compat.GraphicalEffects
import gui

// A square icon, drawn in its own colours or as its alpha in one colour. The effect exists only while
// it is asked for.
Item {
    id: root

    property int size: 24
    property url source: ""
    property bool colorize: false
    property color color: Colors.transparent
    // Added to each colour channel of the recoloured image.
    property real colorBrightness: 0

    width: size
    height: size

    Image {
        id: image
        anchors.fill: parent
        visible: !root.colorize
        source: root.source
        fillMode: Image.PreserveAspectFit
        sourceSize.width: width
        sourceSize.height: height
    }

    Loader {
        anchors.fill: parent
        active: root.colorize && !Qt.colorEqual(root.color, Colors.transparent)
        sourceComponent: ColorOverlay {
            source: image
            color: Qt.rgba(Math.min(1, Math.max(0, root.color.r + root.colorBrightness)),
                Math.min(1, Math.max(0, root.color.g + root.colorBrightness)),
                Math.min(1, Math.max(0, root.color.b + root.colorBrightness)), root.color.a)
        }
    }
}
