import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The maximum bit rate of a source modal: a typed number beside a slider, both showing the
// controller's `bitRate` (kbit/s). A typed number reaches the controller when editing finishes; text
// that is not a whole number (12.7, 36,000, 2.5e4, letters) is refused and the field shows the
// controller's value again, so a slip of the keyboard never sets the lowest rate unseen.
RowLayout {
    property var textDisplay: "Max. bit rate (kbps)"
    property int minBitRate: 0
    property int maxBitRate: 0
    property int sliderWidth: 100
    property int textBoxWidth: 140
    property int textBoxheight: 48
    property var controller: undefined

    // The whole number the text holds (decimal or 0x hexadecimal, a unit after a blank allowed), or
    // NaN.
    function wholeNumber(text) {
        const match = /^\s*([+-]?)(0[xX][0-9a-fA-F]+|[0-9]+)(\s+[A-Za-z/]+)?\s*$/.exec(text)
        if (!match)
            return NaN
        const value = parseInt(match[2])
        return match[1] === "-" ? -value : value
    }

    Rectangle {
        implicitWidth: textBoxWidth
        implicitHeight: textBoxheight
        color: "transparent"
        border.width: 1
        border.color: Colors.background_light_20
        radius: 3

        Column {
            anchors.verticalCenter: parent.verticalCenter
            x: 18
            Text {
                text: textDisplay
                font: Fonts.heading_regular_7
                color: Colors.text_6
            }
            TextInput {
                id: bitRateTextInput
                objectName: "bitRateTextInput"
                width: textBoxWidth - 36
                font: Fonts.heading_regular_7
                color: Colors.text_1
                text: slider.value
                onEditingFinished: {
                    const typed = wholeNumber(text)
                    if (!isNaN(typed)) {
                        slider.value = typed
                    }
                    text = Qt.binding(() => slider.value)
                    if (!isNaN(typed) && controller)
                        controller.bitRate = slider.value
                    slider.value = Qt.binding(() => controller ? controller.bitRate : 1000)
                }
            }
        }
    }

    Slider {
        id: slider
        objectName: "bitRateSlider"
        from: minBitRate
        to: maxBitRate
        stepSize: 500
        snapMode: Slider.SnapAlways
        implicitWidth: sliderWidth
        value: controller ? controller.bitRate : 1000
        onMoved: {
            if (controller)
                controller.bitRate = value
        }
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: sliderWidth
            implicitHeight: 4
            width: slider.availableWidth
            height: implicitHeight
            radius: 2
            color: Colors.background_light_20
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                color: Colors.background_light_80
                radius: 2
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 12
            implicitHeight: 12
            radius: 6
            color: Colors.background_light_100
            border.color: Colors.background_light_20
        }
    }
}
