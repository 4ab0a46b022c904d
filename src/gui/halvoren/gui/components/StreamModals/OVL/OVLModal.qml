import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import gui

// The editor-input modal: the settings form in a scrolling column beside the source's live preview.
OVLModalController {
    id: ovlModalController
    objectName: "ovlModalController"

    enum OVLSpecialization { Generic = 0, Avid = 1, PremierePro = 2 }

    function open() {
        baseStreamModal.open()
    }

    Component.onDestruction: baseStreamModal.close()

    StreamModal {
        id: baseStreamModal
        objectName: "ovlStreamModal"
        title: ovlModalController.specialization === OVLModal.OVLSpecialization.Avid
               ? "Stream Avid Media Composer (OVL)"
               : ovlModalController.specialization === OVLModal.OVLSpecialization.PremierePro
                 ? "Stream Premiere Pro (OVL)" : "Stream OVL"
        modalContainer: ovlModalController.parent
        controller: ovlModalController
        modalBody: Item {
            implicitWidth: 780
            implicitHeight: 640
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 16
                Flickable {
                    id: area
                    objectName: "settingsArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    contentWidth: width
                    contentHeight: settings.implicitHeight
                    ScrollBar.vertical: HVScrollBar {
                        id: scrollBar
                        frame: area
                        isScrollBarNeeded: area.height < settings.implicitHeight
                    }
                    WheelHandler { onWheel: (wheel) => scrollBar.scrollElements(wheel) }
                    OVLSettings {
                        id: settings
                        width: area.width - 12
                    }
                }
                SourcePreview {
                    objectName: "sourcePreview"
                    isOVL: true
                    Layout.preferredWidth: 280
                    Layout.alignment: Qt.AlignTop
                }
            }
        }
    }
}
