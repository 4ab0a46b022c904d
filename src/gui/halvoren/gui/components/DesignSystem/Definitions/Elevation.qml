pragma Singleton
import QtQuick
import gui

// The colours are strings, alpha first, as the effects that read them expect.
QtObject {
    readonly property QtObject shadow_inner_blur: QtObject {
        readonly property QtObject box_shadow: QtObject {
            readonly property int horizontalOffset: 0
            readonly property int verticalOffset: 0
            readonly property real radius: 12.0
            readonly property string color: Colors.elevation_shadow
            readonly property string inset_color: Colors.elevation_inset
            readonly property int samples: 25
        }
        readonly property string backdrop_filter: "blur(30px);"
    }
}
