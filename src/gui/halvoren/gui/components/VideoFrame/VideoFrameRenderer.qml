import QtQuick

// Cuts its rectangle out of the window's QML image, so that the video drawn beneath shows through.
// Whatever lies below it in the QML is cut away too; items above it stay.
Item {
    id: root

    property color backgroundColor: "transparent"
    property real borderRadius: 0

    anchors.fill: parent

    Item {
        anchors.fill: parent
        layer.enabled: visible
        layer.effect: ShaderEffect {
            blending: false
            fragmentShader: "qrc:/halvoren/gui/resources/shaders/FrameMask.frag.qsb"
        }
    }
}
