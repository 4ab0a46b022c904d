import QtQuick
import gui

// A dark area with the loading wheel, laid over a screen while it loads.
Rectangle {
    anchors.fill: parent
    color: Colors.background_theme_dark

    HVLoadingWheel {
        equidistant: true
    }
}
