import QtQuick
import gui

// A spinning loading image, centred in its parent unless `equidistant` is false.
Image {
    id: root

    property bool equidistant: true

    source: IconSources.images.loadingEllipse
    fillMode: Image.PreserveAspectFit
    anchors.centerIn: equidistant ? parent : undefined

    RotationAnimator on rotation {
        objectName: "spin"
        from: 0
        to: 360
        duration: 1000
        direction: RotationAnimator.Clockwise
        loops: Animation.Infinite
        // A running animation changes the scene every frame, shown or not: the window would draw on.
        running: root.visible
    }
}
