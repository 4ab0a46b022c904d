import QtQuick
import QtQuick.Layouts
import gui

// The modal that publishes a camera or capture device: the form beside the live preview.
DeviceStreamModalController {
    id: deviceModalController
    objectName: "deviceModalController"

    enum DeviceStreamSpecialization {
        Generic = 0,
        Elgato
    }
    readonly property bool isElgato: specialization === DeviceStreamModal.DeviceStreamSpecialization.Elgato

    function open() {
        baseStreamModal.open()
    }

    Component.onDestruction: baseStreamModal.close()

    StreamModal {
        id: baseStreamModal
        objectName: "deviceStreamModal"
        title: deviceModalController.isElgato ? "Stream Elgato" : "Stream Device"
        modalContainer: deviceModalController.parent
        controller: deviceModalController
        modalBody: Item {
            implicitWidth: 760
            implicitHeight: deviceModalController.isElgato ? 660 : 520
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 16
                DeviceStreamModalContent {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.alignment: Qt.AlignLeft
                    controller: deviceModalController
                }
                SourcePreview {
                    objectName: "sourcePreview"
                    isDevice: true
                    Layout.preferredWidth: 280
                    Layout.alignment: Qt.AlignTop
                }
            }
        }
    }
}
