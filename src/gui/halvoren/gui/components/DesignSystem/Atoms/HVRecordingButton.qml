import QtQuick
import gui

// The recording control: "REC" in an outline, red with the elapsed time while recording, three
// pulsing dots while a recording starts. Its user starts and stops the recording.
Rectangle {
    id: root

    property bool hovered: hoverHandler.hovered
    property bool isRecordingLoading: false
    property bool isRecording: false
    property bool canStartRecording: false
    property bool showRecordingTime: recordingTime > 0 && enabled
    property int recordingTime: 0
    property string recTimeText: ""
    property var outlineColor: (isRecording || isRecordingLoading) ? Colors.text_9
        : !enabled ? Colors.text_6 : hovered ? Colors.text_7 : Colors.text_6

    signal clicked()

    width: 60
    height: 22
    radius: 5
    color: "transparent"
    border.color: outlineColor
    border.width: 1

    function pad(value) {
        const text = String(value)
        return text.length < 2 ? "0" + text : text
    }

    onRecordingTimeChanged: {
        recTimeText = qsTr("%1:%2:%3").arg(pad(Math.floor(recordingTime / (60 * 60))))
            .arg(pad(Math.floor(recordingTime / 60) % 60)).arg(pad(recordingTime % 60))
    }

    Row {
        anchors.centerIn: parent
        spacing: 8

        Row {
            objectName: "loadingDots"
            spacing: 6
            visible: root.isRecordingLoading
            anchors.verticalCenter: parent.verticalCenter

            Repeater {
                model: 3

                Rectangle {
                    required property int index
                    width: 8
                    height: 8
                    radius: 4
                    color: Colors.text_9
                    opacity: 0.2

                    SequentialAnimation on opacity {
                        running: root.isRecordingLoading
                        loops: Animation.Infinite
                        PauseAnimation { duration: index * 250 }
                        NumberAnimation { to: 1; duration: 200; easing.type: Easing.InOutQuad }
                        PauseAnimation { duration: 150 }
                        NumberAnimation { to: 0.2; duration: 200; easing.type: Easing.InOutQuad }
                        PauseAnimation { duration: (3 - index) * 250 }
                    }
                }
            }
        }

        Rectangle {
            objectName: "statusDot"
            width: 8
            height: 8
            radius: 4
            color: root.outlineColor
            opacity: 1.0
            visible: !root.isRecordingLoading
            anchors.verticalCenter: parent.verticalCenter

            SequentialAnimation on opacity {
                running: root.isRecording
                loops: Animation.Infinite
                NumberAnimation { from: 1.0; to: 0.15; duration: 750; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 0.15; to: 1.0; duration: 750; easing.type: Easing.InOutQuad }
            }
        }

        Text {
            objectName: "recordingLabel"
            visible: !root.isRecordingLoading
            anchors.verticalCenter: parent.verticalCenter
            font: Fonts.text_medium_2
            color: root.outlineColor
            textFormat: Text.PlainText
            text: root.showRecordingTime ? root.recTimeText : qsTr("REC")
            width: root.showRecordingTime ? 60 : 30
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        hoverEnabled: false
        onClicked: root.clicked()
        onEntered: root.hovered = true
        onExited: root.hovered = false
    }

    HVHoverHandler {
        id: hoverHandler
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
    }

    states: [
        State {
            name: "ready"
            when: root.canStartRecording
            PropertyChanges { target: root; color: "transparent"; width: 60; border.width: 1 }
        },
        State {
            name: "loading"
            when: root.isRecordingLoading
            PropertyChanges { target: root; color: Colors.system_warning_4; width: 60; border.width: 0 }
        },
        State {
            name: "recording"
            when: root.isRecording
            PropertyChanges {
                target: root
                color: Colors.system_warning_4
                width: root.enabled ? 94 : 60
                border.width: 0
                recTimeText: qsTr("00:00:00")
            }
        }
    ]

    transitions: Transition {
        ColorAnimation { easing.type: Easing.InOutQuad }
        NumberAnimation { property: "width"; duration: 10; easing.type: Easing.InOutQuad }
        NumberAnimation { property: "border.width"; duration: 400; easing.type: Easing.InOutQuad }
        PropertyAnimation { property: "recTimeText"; duration: 10; easing.type: Easing.InOutQuad }
    }
}
