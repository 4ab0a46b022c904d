import QtQuick
import QtQuick.Layouts
import gui

// A titled option field of the source modals: the title above a combo box of option items ("name",
// "value"). The owner binds currentIndex and writes back on activation.
ColumnLayout {
    id: root

    property alias model: box.model
    property alias currentIndex: box.currentIndex
    property alias textRole: box.textRole
    property alias valueRole: box.valueRole
    property alias comboBox: box
    property string title: ""
    property bool isEnabled: true

    signal activated(int index)

    spacing: 6

    HVLabel {
        text: root.title
        color: Colors.text_1
        font: Fonts.small_medium
        Layout.fillWidth: true
    }

    HVComboBox {
        id: box
        Layout.fillWidth: true
        Layout.preferredHeight: 28
        smallLayout: true
        enabled: root.isEnabled
        onActivated: index => root.activated(index)
    }
}
