import QtQuick
import QtQuick.Layouts
import gui

// Export and import of a source modal's saved settings.
RowLayout {
    id: loadSettings

    signal exportSettings()
    signal importSettings()

    Layout.fillWidth: true
    spacing: 8

    HVButtons.IconButton {
        objectName: "exportSettingsIcon"
        iconSource: IconSources.filled.export_frame
        iconWidth: 16
        iconHeight: 16
        onClicked: loadSettings.exportSettings()
    }
    Text {
        objectName: "exportSettingsText"
        text: "Export"
        color: Colors.text_1
        font: Fonts.text_semibold_2
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: loadSettings.exportSettings()
        }
    }
    HVButtons.IconButton {
        objectName: "importSettingsIcon"
        Layout.leftMargin: 16
        iconSource: IconSources.filled.import_frame
        iconWidth: 16
        iconHeight: 16
        onClicked: loadSettings.importSettings()
    }
    Text {
        objectName: "importSettingsText"
        text: "Import"
        color: Colors.text_1
        font: Fonts.text_semibold_2
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: loadSettings.importSettings()
        }
    }
    Item { Layout.fillWidth: true }
}
