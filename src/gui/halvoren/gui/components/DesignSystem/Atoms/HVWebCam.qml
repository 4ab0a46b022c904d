import QtQuick
import QtQuick.Layouts
import gui

// A camera frame that keeps 4:3 or 16:9 inside a layout.
Item {
    id: root

    enum Size {
        Small,
        Regular
    }
    enum Ratio {
        Short,
        Large
    }

    property int size: HVWebCam.Size.Regular
    property int ratio: HVWebCam.Ratio.Large
    property real aimedRatio: ratio === HVWebCam.Ratio.Short ? 4 / 3 : 16 / 9
    property int webCamHeight: 120
    readonly property bool smallSize: size === HVWebCam.Size.Small

    Layout.fillHeight: true
    Layout.fillWidth: true
    Layout.minimumHeight: smallSize ? 120 : 195
    Layout.maximumHeight: smallSize ? 195 : Number.POSITIVE_INFINITY
    Layout.preferredHeight: webCamHeight
    Layout.minimumWidth: Layout.minimumHeight * aimedRatio
    Layout.maximumWidth: Layout.maximumHeight * aimedRatio
    Layout.preferredWidth: webCamHeight * aimedRatio

    Rectangle {
        objectName: "webCamFrame"
        height: root.height
        width: height * root.aimedRatio

        VideoFrameRenderer {}
    }
}
