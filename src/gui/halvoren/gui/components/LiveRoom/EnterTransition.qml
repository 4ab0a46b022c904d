import QtQuick

// The black cover over a room screen that fades out once the screen is made; the screen's
// controller switches the room's sound and pictures on when the fade starts.
Rectangle {
    id: enterTransition
    objectName: "enterTransition"
    anchors.fill: parent
    color: "black"
    opacity: 1
    enabled: false

    property alias timer: startTimer
    property alias animation: fade

    signal animationStarted()
    signal animationEnded()

    // Starts the fade from black now; a screen made ahead is begun this way when it is shown.
    function begin() {
        startTimer.stop()
        fade.stop()
        opacity = 1
        fade.start()
        animationStarted()
    }

    Timer {
        id: startTimer
        interval: 0
        repeat: false
        onTriggered: {
            fade.start()
            enterTransition.animationStarted()
        }
    }

    NumberAnimation {
        id: fade
        target: enterTransition
        property: "opacity"
        to: 0
        duration: 1000
        easing.type: Easing.InQuint
        onFinished: enterTransition.animationEnded()
    }
}
