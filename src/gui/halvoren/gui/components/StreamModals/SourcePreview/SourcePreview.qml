import QtQuick
import gui

// The detected-source column of a source modal (the item is SourcePreview in C++); each modal sets
// the flag of its kind.
SourcePreviewItem {
    id: sourcePreview
    objectName: "sourcePreview"

    property bool isDeckLink: false
    property bool isDevice: false
    property bool isOVL: false
    property bool isFile: false
    property bool isNDI: false

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight

    SourcePreviewContent {
        id: content
        controller: sourcePreview
        width: sourcePreview.width
    }
}
