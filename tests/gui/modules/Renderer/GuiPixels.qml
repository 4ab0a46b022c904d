import QtQuick

// Four by two pixels. Top row: opaque white, opaque mid-grey, half-transparent white, nothing. Bottom
// row: opaque red, then nothing (the scene is upright when it stays bottom-left).
Item {
    anchors.fill: parent
    Rectangle { x: 0; y: 0; width: 1; height: 1; color: "#ffffff" }
    Rectangle { x: 1; y: 0; width: 1; height: 1; color: "#808080" }
    Rectangle { x: 2; y: 0; width: 1; height: 1; color: "#80ffffff" }
    Rectangle { x: 0; y: 1; width: 1; height: 1; color: "#ff0000" }
}
