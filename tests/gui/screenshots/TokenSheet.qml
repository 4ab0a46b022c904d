import QtQuick
import gui

// A sheet of every design token: colours, gradients, font presets, icons and images. The screenshot
// program shows it in a video window over a test video layer (75 % colour bars).
Item {
    id: root
    width: 1280
    height: 900

    // Filled in by the program from the singletons' meta-objects: a for-in walk over a singleton
    // lists none of its properties.
    readonly property QtObject colours: Colors
    readonly property QtObject fonts: Fonts
    property var colourNames: []
    property var fontNames: []

    // A group object's properties, by a for-in walk (Object.keys lists none of them).
    function names(object, keep) {
        var found = []
        for (var k in object) {
            if (k !== "objectName" && typeof object[k] !== "function" && keep(object[k], k))
                found.push(k)
        }
        return found
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 16
        radius: 12
        color: Colors.background_dark_80
        border.color: Colors.background_theme_light_stroke

        Column {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8

            Text { text: "Colours"; color: Colors.text_1; font: Fonts.title_semibold_2 }
            Flow {
                width: parent.width
                spacing: 4
                Repeater {
                    model: root.colourNames
                    Rectangle {
                        objectName: "swatch_" + modelData
                        width: 28; height: 28; radius: 4
                        color: Colors[modelData]
                        border.color: Colors.background_theme_light_stroke
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 4
                Repeater {
                    model: 8
                    Rectangle { width: 140; height: 24; radius: 4; gradient: Colors["gradient_" + (index + 1)] }
                }
            }

            Text { text: "Fonts"; color: Colors.text_1; font: Fonts.title_semibold_2 }
            Flow {
                width: parent.width
                height: 300
                clip: true
                spacing: 10
                Repeater {
                    model: root.fontNames
                    // Each preset in its own font, the large ones scaled down to fit the sheet.
                    Item {
                        width: sample.implicitWidth * sample.scale
                        height: sample.implicitHeight * sample.scale
                        Text {
                            id: sample
                            text: modelData
                            color: Colors.text_9
                            font: Fonts[modelData]
                            transformOrigin: Item.TopLeft
                            scale: Math.min(1, 20 / font.pixelSize)
                        }
                    }
                }
            }

            Text { text: "Icons and images"; color: Colors.text_1; font: Fonts.title_semibold_2 }
            Rectangle {
                width: parent.width
                height: iconFlow.height + 12
                radius: 8
                color: Colors.text_disabled_1
                Flow {
                    id: iconFlow
                    x: 6; y: 6
                    width: parent.width - 12
                    spacing: 4
                    Repeater {
                        model: ["chips", "drawings", "filled", "outline", "images"].reduce(function (all, group) {
                            return all.concat(root.names(IconSources[group], function (v) {
                                return v !== null && v !== undefined && String(v).startsWith("qrc:")
                            }).map(function (k) { return IconSources[group][k] }))
                        }, [])
                        Image {
                            source: modelData
                            width: String(modelData).indexOf("room-card") >= 0 ? 64 : (String(modelData).indexOf("chip") >= 0 ? 40 : 20)
                            height: 20
                            sourceSize: Qt.size(width, height)
                            fillMode: Image.PreserveAspectFit
                        }
                    }
                }
            }
        }
    }
}
