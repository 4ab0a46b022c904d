import QtQuick
import QtQuick.Layouts
import gui

// The loading screen while the room connects: a bar fills in four seconds through the product's
// colours, then a glow sweeps along it; the messages change every three seconds. A failed start shows
// its reason instead of the messages.
Rectangle {
    id: loading

    property var controller: null
    readonly property bool recording: controller !== null && controller.roomMode === Types.RoomMode.Recording
    // The whole fill takes this long; each tick of the bar timer adds its share.
    readonly property int totalLoadingTime: 4000
    readonly property int barInterval: 50
    property int rep: 0
    property bool oscillate: false
    property bool toTheRight: false
    property int messageNumber: 1

    color: Colors.loading_room_background

    // The gradient's colour at a position of the bar (0 to 1 of its current length), fully opaque;
    // beyond the last stop the glow keeps its colour.
    function gradientColorAt(position) {
        const stops = progressGradient.stops
        for (let i = 0; i + 1 < stops.length; ++i) {
            const a = stops[i]
            const b = stops[i + 1]
            if (position >= a.position && position <= b.position) {
                const t = (position - a.position) / (b.position - a.position)
                return Qt.rgba((1 - t) * a.color.r + t * b.color.r, (1 - t) * a.color.g + t * b.color.g,
                               (1 - t) * a.color.b + t * b.color.b, 1)
            }
        }
        return stops.length > 0 ? glow.color : Colors.transparent
    }

    // One tick of the bar: filling until the base bar's width, then sweeping the glow back and forth.
    function barTick() {
        const full = baseBar.width
        if (!oscillate) {
            if (progressBar.width < full) {
                rep += 1
                progressBar.width = Math.min(full * barInterval * rep / totalLoadingTime, full)
            } else {
                progressBar.width = Qt.binding(() => baseBar.width)
                oscillate = true
            }
            glow.color = gradientColorAt(0.95)
            return
        }
        if (!toTheRight && rep === 0)
            toTheRight = true
        else if (toTheRight && glowGuide.anchors.leftMargin === full)
            toTheRight = false
        rep += toTheRight ? 1 : -1
        const position = full * barInterval * rep / totalLoadingTime
        glowGuide.anchors.left = baseBar.left
        glowGuide.anchors.leftMargin = Math.min(position, full)
        glow.color = gradientColorAt(position / full)
    }

    // One tick of the messages.
    function messageTick() {
        switch (messageNumber) {
        case 2:
            message.text = "Almost there! We\u2019re getting your room ready."
            break
        case 3:
            message.text = "Your room will be available in a moment."
            break
        default:
            message.text = "Thanks for waiting, your room is loading."
            break
        }
        if (messageNumber < 3)
            messageNumber += 1
    }

    Timer {
        objectName: "barTimer"
        interval: loading.barInterval
        repeat: true
        running: loading.visible
        onTriggered: loading.barTick()
    }
    Timer {
        objectName: "messageTimer"
        interval: 3000
        repeat: true
        running: loading.visible
        onTriggered: loading.messageTick()
    }

    HVActionButton {
        objectName: "loadingBackButton"
        x: 30
        y: 30
        width: 78
        height: 30
        visible: !loading.recording
        actionText: "BACK"
        font: Fonts.text_medium_2
        outlineTheme: true
        onClicked: loading.controller.backToDashboard()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.minimumHeight: 5
            Layout.fillHeight: true
        }
        HVIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 48
            Layout.preferredHeight: 54
            width: 48
            height: 54
            source: IconSources.filled.halvoren_h_logo
        }
        Rectangle {
            id: baseBar
            objectName: "loadingBaseBar"
            Layout.topMargin: 50
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 480
            Layout.preferredHeight: 10
            radius: 54
            color: Colors.loading_room_track

            Rectangle {
                id: progressBar
                objectName: "loadingProgressBar"

                // Each stop stays at its place of the base bar while the bar grows.
                readonly property real scale: progressBar.width > 0 ? baseBar.width / progressBar.width : 1
                property real firstPos: 0
                property real secondPos: 0.35 * scale
                property real thirdPos: 0.63 * scale
                property real fourthPos: 0.95 * scale
                property color firstColor: Colors.loading_room_bar_1
                property color secondColor: Colors.loading_room_bar_2
                property color thirdColor: Colors.loading_room_bar_3
                property color fourthColor: Colors.loading_room_bar_4

                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 0
                radius: 54
                gradient: Gradient {
                    id: progressGradient
                    orientation: Gradient.Horizontal
                    GradientStop { position: progressBar.firstPos; color: progressBar.firstColor }
                    GradientStop { position: progressBar.secondPos; color: progressBar.secondColor }
                    GradientStop { position: progressBar.thirdPos; color: progressBar.thirdColor }
                    GradientStop { position: progressBar.fourthPos; color: progressBar.fourthColor }
                }
            }

            Item {
                id: glowGuide
                objectName: "loadingGlowGuide"
                width: 1
                height: 1
                anchors.left: progressBar.right
                anchors.verticalCenter: progressBar.verticalCenter
            }
            HVIcon {
                id: glow
                objectName: "loadingGlow"
                size: 100
                source: IconSources.images.blur
                colorize: true
                color: Colors.transparent
                colorBrightness: 0.8
                anchors.verticalCenter: glowGuide.verticalCenter
                anchors.horizontalCenter: glowGuide.left
            }
        }
        HVLabel {
            id: message
            objectName: "loadingMessage"
            Layout.topMargin: 35
            Layout.alignment: Qt.AlignHCenter
            visible: !loading.recording && !startError.visible
            text: "Welcome! We are starting up your room."
            color: Colors.text_1
            font: Fonts.heading_regular_6
        }
        HVLabel {
            id: startError
            objectName: "loadingStartError"
            Layout.topMargin: 35
            Layout.alignment: Qt.AlignHCenter
            visible: text.length > 0
            text: loading.controller ? loading.controller.startError : ""
            color: Colors.system_warning_4
            font: Fonts.heading_regular_6
        }
        Item {
            Layout.minimumHeight: 5
            Layout.fillHeight: true
        }
    }
}
