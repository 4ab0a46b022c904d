import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import gui

// "Size", a slider from 1 to 20 and a dot of that size. A move stores twice the slider's value, so the
// stored widths run from 2 to 40; the slider starts at half the stored width to show the same size.
RowLayout {
    id: sizeSlider

    enum Type {
        Stroke,
        Shape,
        Erase
    }

    property int type: SizeSlider.Type.Stroke
    readonly property int storedWidth: type === SizeSlider.Type.Stroke ? controller.pencilWidth
                                     : type === SizeSlider.Type.Shape ? controller.shapeWidth : controller.eraserWidth

    Layout.alignment: Qt.AlignVCenter
    Layout.margins: 5
    spacing: 8

    Text {
        text: qsTr("Size")
        font: Fonts.overline_medium
        color: Colors.text_7
    }

    Slider {
        id: slider
        objectName: "slider"
        from: 1
        to: 20
        stepSize: 1
        snapMode: Slider.SnapAlways
        implicitWidth: 100
        value: Math.max(1, Math.round(sizeSlider.storedWidth / 2))

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Colors.background_light_20

            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: Colors.background_light_80
            }
        }

        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 16
            height: 16
            radius: 10
            color: Colors.background_light_100
            border.color: Colors.background_light_20
        }

        onMoved: {
            dot.size = value
            if (sizeSlider.type === SizeSlider.Type.Erase)
                controller.setEraserWidth(value * 2)
            else if (sizeSlider.type === SizeSlider.Type.Shape)
                controller.setShapeWidth(value * 2)
            else
                controller.setDrawWidth(value * 2)
        }
    }

    HVButtons.IconButton {
        id: dot
        objectName: "sizeDot"
        property int size: slider.value
        iconSource: IconSources.filled.circle
        iconWidth: size
        iconHeight: size
        Layout.preferredWidth: size
        Layout.preferredHeight: size
        iconColor: sizeSlider.type === SizeSlider.Type.Stroke ? controller.primaryColor
                 : sizeSlider.type === SizeSlider.Type.Erase ? Colors.text_1 : controller.secondaryColor
    }
}
