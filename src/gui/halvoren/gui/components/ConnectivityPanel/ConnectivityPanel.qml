import QtQuick
import QtQuick.Layouts
import gui

// A participant's connection and machine figures in two columns; "--" until they are known.
Item {
    id: root

    property var connectivityPanelController
    readonly property var c: connectivityPanelController

    function rate(value) {
        return value === -1 ? "--" : c.convertBpsToMbpsValue(value) + " Mbps"
    }
    function milliseconds(value) {
        return value === -1 ? "--" : value + " ms"
    }

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    width: row.implicitWidth
    height: row.implicitHeight

    component Figure: HVInactiveText {
        type: HVInactiveText.Type.ValueText
        maxLength: 200
    }

    RowLayout {
        id: row
        Layout.minimumWidth: 200
        width: Math.max(implicitWidth, 200)

        ColumnLayout {
            Layout.leftMargin: 10
            Layout.alignment: Qt.AlignTop
            spacing: 10
            Figure {
                objectName: "downloadFigure"
                headerText: "DOWNLOAD"
                footerText: root.c ? root.rate(root.c.downloadBitrate) : "--"
            }
            Figure {
                objectName: "roundTripFigure"
                headerText: "ROUND TRIP"
                footerText: root.c ? root.milliseconds(root.c.roundTripTime) : "--"
            }
            Figure {
                objectName: "cpuTypeFigure"
                headerText: "CPU TYPE"
                footerText: root.c ? root.c.cpuType : ""
                visible: footerText !== ""
            }
            Figure {
                objectName: "cpuUsageFigure"
                headerText: "CPU USAGE"
                footerText: root.c ? root.c.cpuAppUsage : ""
                visible: footerText !== ""
            }
            Figure {
                objectName: "platformFigure"
                headerText: "PLATFORM"
                footerText: root.c ? root.c.applicationVersion : ""
                visible: footerText !== ""
            }
        }

        ColumnLayout {
            Layout.leftMargin: 15
            Layout.rightMargin: 5
            Layout.alignment: Qt.AlignTop
            spacing: 10
            Figure {
                objectName: "uploadFigure"
                headerText: "UPLOAD"
                footerText: root.c ? root.rate(root.c.uploadBitrate) : "--"
            }
            Figure {
                objectName: "jitterFigure"
                headerText: "JITTER"
                footerText: root.c ? root.milliseconds(root.c.jitter) : "--"
            }
            Figure {
                objectName: "connectionFigure"
                headerText: "CONNECTION"
                footerText: root.c ? root.c.connectionType : ""
                visible: footerText !== ""
            }
            Figure {
                objectName: "cpuSystemUsageFigure"
                headerText: "CPU SYSTEM USAGE"
                footerText: root.c ? root.c.cpuSystemUsage : ""
                visible: footerText !== ""
            }
            Figure {
                objectName: "systemFigure"
                headerText: "SYSTEM"
                footerText: root.c ? root.c.operatingSystem + " " + root.c.platformVersion : ""
                visible: !!root.c && root.c.operatingSystem !== ""
            }
        }
    }
}
