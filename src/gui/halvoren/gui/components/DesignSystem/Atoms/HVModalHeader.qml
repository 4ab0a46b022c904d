import QtQuick
import QtQuick.Layouts
import gui

// The title row of a modal. Its close button calls cancel() of the document that places it.
RowLayout {
    id: header

    property string title: ""
    property string titleIconPath: ""
    property bool closeEnabled: true
    // Plain unless the modal's own fixed text is marked up.
    property int textFormat: Text.PlainText

    height: 30
    spacing: 8
    Layout.fillWidth: true

    HVIcon {
        objectName: "titleIcon"
        width: 20
        height: 20
        source: header.titleIconPath
        visible: header.titleIconPath !== ""
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 12
        Layout.leftMargin: 15
    }

    HVLabel {
        objectName: "title"
        text: header.title
        textFormat: header.textFormat
        currentFont: Fonts.text_medium_1
        font: Fonts.text_medium_1
        color: Colors.background_light_100
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        horizontalAlignment: Text.AlignLeft
        Layout.alignment: Qt.AlignLeft
        Layout.fillWidth: true
        Layout.topMargin: 12
        Layout.leftMargin: header.titleIconPath !== "" ? 6 : 15
    }

    HVButtons.IconButton {
        objectName: "closeButton"
        enabled: header.closeEnabled
        iconSource: IconSources.filled.close_window
        iconWidth: 24
        iconHeight: 24
        noPadding: true
        Layout.alignment: Qt.AlignRight
        Layout.rightMargin: 9
        Layout.topMargin: 12
        onClicked: cancel()
    }
}
