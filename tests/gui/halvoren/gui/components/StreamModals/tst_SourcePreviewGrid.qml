import QtQuick
import QtQuick.Layouts
import QtTest
import gui

// The detected-source facts at the width the modals give the preview (280): each fact's title and
// its usual values fit their half of the grid (they were cut, "1280 × 7…", "Frame r…").
Item {
    id: scene
    width: 600
    height: 900

    Component {
        id: previewComponent
        SourcePreviewContent {
            width: 280
            controller: QtObject {
                property bool isDeckLink: false
                property bool isDevice: false
                property bool isOVL: false
                property bool isFile: false
                property bool isNDI: false
                property bool isVideoEnabled: true
                property bool hasVideo: true
                property real audioLevel: 0
                property string resolutionName: "3840 × 2160"
                property string frameRateName: "29.97 fps"
                property string pixelFormatName: "10-bit 4:2:2"
                property string detectedColorSpacePrimariesName: "Rec. 2020"
                property string detectedTransferCharacteristicName: "PQ (ST 2084)"
                property string detectedLumaChromaMatrixName: "BT.2020 NCL"
                property string detectedVideoRangeName: "Legal (Video)"
                property string audioChannelLayoutName: "Stereo"
                property string audioSampleRateName: "48000 Hz"
            }
        }
    }

    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "SourcePreviewGrid"
        when: windowShown

        function test_factsFitTheirCells_data() {
            return [
                { tag: "editor input, facts known at once", kind: "isOVL", later: false },
                { tag: "file, facts known once it is read", kind: "isFile", later: true },
            ]
        }
        function test_factsFitTheirCells(data) {
            failOnWarning(/polish loop/i)
            const preview = createTemporaryObject(previewComponent, scene)
            const c = preview.controller
            const facts = {}
            for (const name of ["resolutionName", "frameRateName", "pixelFormatName", "detectedColorSpacePrimariesName",
                                "detectedTransferCharacteristicName", "detectedLumaChromaMatrixName",
                                "detectedVideoRangeName", "audioChannelLayoutName", "audioSampleRateName"]) {
                facts[name] = c[name]
                if (data.later)
                    c[name] = "–"
            }
            c[data.kind] = true
            const grid = findNamed(preview, "metadataGrid")
            tryVerify(function() { return grid.visible && !isPolishScheduled(grid) && grid.width > 0 })
            waitForRendering(preview)
            if (data.later) {
                for (const name in facts)
                    c[name] = facts[name]
                tryVerify(function() { return !isPolishScheduled(grid) })
                waitForRendering(preview)
            }
            const boxes = ["resolutionBox", "frameRateBox", "pixelFormatBox", "colorSpaceBox", "transferBox",
                           "matrixBox", "rangeBox", "channelLayoutBox", "sampleRateBox"]
            for (const name of boxes) {
                const box = findNamed(grid, name)
                verify(box.visible, name)
                compare(box.width, grid.cellWidth, name)
                for (const part of ["titleText", "valueText"]) {
                    const text = findNamed(box.contentItem, part)
                    verify(text.text !== "", name + " " + part)
                    verify(!text.truncated, name + " " + part + " \"" + text.text + "\" " + text.width + " of "
                           + text.implicitWidth)
                }
            }
        }
    }
}
