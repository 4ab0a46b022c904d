import QtQuick
import gui

// The design system's text label. It shows its text as it is (names of other people never render
// as markup); a caller that passes its own marked-up text sets textFormat itself. With `hoverTooltip`
// an elided label shows its whole text while the pointer is over it.
Text {
    id: hvLabel

    property var customRenderType: Text.QtRendering
    // Kept for callers; no preset is monospaced.
    property bool monospace: false
    property bool hoverTooltip: false
    property font currentFont: Fonts.heading_medium_1

    text: ""
    textFormat: Text.PlainText
    font.family: currentFont.family
    font.weight: currentFont.weight
    font.pixelSize: 14
    color: "white"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    renderTypeQuality: Text.HighRenderTypeQuality
    renderType: customRenderType

    // The tooltip part exists only once a user has asked for it.
    onHoverTooltipChanged: tooltipLoader.source = "HVLabelTooltip.qml"
    Component.onCompleted: {
        if (hoverTooltip)
            tooltipLoader.source = "HVLabelTooltip.qml"
    }

    Loader {
        id: tooltipLoader
        objectName: "tooltipLoader"
        anchors.fill: parent
    }
}
