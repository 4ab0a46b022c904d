import QtQuick
import QtQuick.Layouts
import gui

// The banner above the bottom edge while a remote application starts in the room. It has no timer: the
// code that started the application dismisses it, or the person presses "OK".
Rectangle {
    id: banner
    objectName: "remoteAppLoadingBanner"

    property string heading: "Viz Avuze is loading"
    property string message: "Your live stream will appear soon"

    function dismiss(immediate) {
        if (immediate) {
            banner.destroy()
            return
        }
        banner.state = "Closing"
        banner.destroy(250)
    }

    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 115
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: content.width
    height: content.height
    radius: 6
    color: Colors.system_info_4
    visible: false
    opacity: 0.0

    states: [
        State {
            name: "Showing"
            when: banner.visible
            PropertyChanges { target: banner; opacity: 1.0 }
        },
        State {
            name: "Closing"
            PropertyChanges { target: banner; opacity: 0.0 }
        }
    ]
    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 250 }
    }

    RowLayout {
        id: content
        spacing: 12

        Text {
            objectName: "bannerHeading"
            Layout.leftMargin: 12
            text: banner.heading
            textFormat: Text.PlainText
            color: Colors.text_1
            font: Fonts.text_semibold_1
        }
        Text {
            text: "-"
            color: Colors.text_1
            font: Fonts.text_medium_1
        }
        Text {
            objectName: "bannerMessage"
            text: banner.message
            textFormat: Text.PlainText
            color: Colors.text_1
            font: Fonts.text_regular_2
        }
        HVBackgroundButton {
            objectName: "bannerOkButton"
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            Layout.rightMargin: 12
            buttonText: "OK"
            theme: HVBackgroundButton.Theme.Light
            size: HVBackgroundButton.Size.Medium
            onClicked: banner.dismiss(true)
        }
    }
}
