import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import gui

// The frame of every screen before a room: the animated panel on the left, the screen's header and
// body on the right; the whole frame scrolls when the window is too low for it.
Rectangle {
    id: landingViewBackground

    property Component headerContent: null
    property Component bodyContent: null

    anchors.fill: parent
    color: Colors.background_theme_dark

    Flickable {
        id: flickableContainer
        objectName: "landingFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: landingViewContent.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: HVScrollBar {
            id: scrollBar
            objectName: "landingScrollBar"
            frame: landingViewBackground
            stepSize: 0.025
            isScrollBarNeeded: landingViewBackground.height < landingViewContent.height
        }

        WheelHandler {
            objectName: "landingWheel"
            target: null
            onWheel: function(wheel) { scrollBar.scrollElements(wheel) }
        }

        RowLayout {
            id: landingViewContent
            objectName: "landingViewContent"
            width: flickableContainer.width
            height: Math.max(flickableContainer.height, implicitHeight)
            spacing: 48

            LandingImageView {
                objectName: "landingImage"
                Layout.topMargin: 48
                Layout.bottomMargin: 48
                Layout.fillWidth: true
                Layout.preferredWidth: landingViewContent.width - content.width - 96
                Layout.preferredHeight: landingViewContent.width - content.width - 96
            }

            ColumnLayout {
                id: content
                objectName: "landingContent"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 48
                Layout.rightMargin: 96
                Layout.bottomMargin: 48
                Layout.minimumWidth: 600
                Layout.fillHeight: true
                spacing: 48

                Loader {
                    id: headerLoader
                    objectName: "headerLoader"
                    Layout.fillWidth: true
                    asynchronous: false
                    sourceComponent: landingViewBackground.headerContent
                }
                Loader {
                    id: bodyLoader
                    objectName: "bodyLoader"
                    Layout.fillWidth: true
                    asynchronous: false
                    sourceComponent: landingViewBackground.bodyContent
                }
                Item {
                    Layout.fillHeight: true
                }
            }
        }
    }
}
