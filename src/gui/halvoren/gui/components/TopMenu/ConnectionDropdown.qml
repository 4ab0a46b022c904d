import QtQuick
import QtQuick.Layouts
import gui

// The connection menu: this participant's connection and machine figures, each "--" while there are
// no statistics; an unmeasured round trip or jitter reads "--" too. Its button pins it open with a click.
HVDropdownPopup {
    id: dropdown

    property var connectivityController: null
    readonly property var c: connectivityController

    function figure(text) {
        return c ? text : "--"
    }
    function milliseconds(value) {
        return value === -1 ? "--" : value + " ms"
    }

    width: figures.implicitWidth + 40
    height: figures.implicitHeight + 40

    component Figure: HVInactiveText {
        type: HVInactiveText.Type.ValueText
        maxLength: 200
    }

    popupContent: HVDropdownBase {
        size: HVDropdownBase.Size.Medium
        theme: HVDropdownBase.Theme.Dark
        dropdownItem: RowLayout {
            id: figures
            objectName: "topMenuConnectivityFigures"

            ColumnLayout {
                Layout.topMargin: 3
                Layout.bottomMargin: 3
                Layout.leftMargin: 9
                Layout.rightMargin: 9
                Layout.alignment: Qt.AlignTop
                spacing: 10
                Figure {
                    objectName: "downloadFigure"
                    headerText: "Download"
                    footerText: dropdown.figure(dropdown.c && dropdown.c.convertBpsToMbpsValue(dropdown.c.downloadBitrate) + " Mbps")
                }
                Figure {
                    objectName: "roundTripFigure"
                    headerText: "Round Trip"
                    footerText: dropdown.figure(dropdown.c && dropdown.milliseconds(dropdown.c.roundTripTime))
                }
                Figure {
                    objectName: "cpuTypeFigure"
                    headerText: "CPU type"
                    footerText: dropdown.figure(dropdown.c && dropdown.c.cpuType)
                }
                Figure {
                    objectName: "cpuUsageFigure"
                    headerText: "CPU Usage"
                    footerText: dropdown.figure(dropdown.c && dropdown.c.cpuAppUsage)
                }
                Figure {
                    objectName: "platformFigure"
                    headerText: "PLATFORM"
                    footerText: dropdown.figure(dropdown.c && dropdown.c.applicationVersion)
                }
            }

            ColumnLayout {
                Layout.leftMargin: 9
                Layout.rightMargin: 9
                Layout.alignment: Qt.AlignTop
                spacing: 10
                Figure {
                    objectName: "uploadFigure"
                    headerText: "Upload"
                    footerText: dropdown.figure(dropdown.c && dropdown.c.convertBpsToMbpsValue(dropdown.c.uploadBitrate) + " Mbps")
                }
                Figure {
                    objectName: "jitterFigure"
                    headerText: "Jitter"
                    footerText: dropdown.figure(dropdown.c && dropdown.milliseconds(dropdown.c.jitter))
                }
                Figure {
                    objectName: "connectionFigure"
                    headerText: "Connection"
                    footerText: dropdown.figure(dropdown.c && dropdown.c.connectionType)
                }
                Figure {
                    objectName: "cpuSystemUsageFigure"
                    headerText: "CPU System Usage"
                    footerText: dropdown.figure(dropdown.c && dropdown.c.cpuSystemUsage)
                }
                Figure {
                    objectName: "systemFigure"
                    headerText: "System"
                    footerText: dropdown.figure(dropdown.c && dropdown.c.operatingSystem + " " + dropdown.c.platformVersion)
                }
            }
        }
    }
}
