import QtQuick
import QtQuick.Layouts
import gui

// A read-only caption over a value, such as a user's e-mail address.
GridLayout {
    id: root

    enum Type {
        None,
        ValueText
    }

    property int type: HVInactiveText.Type.None
    property int maxLength: parent ? parent.width : 0
    property string headerText: "Inactive Text"
    property string footerText: "Inactive Text"
    property font headerTextFont: Fonts.overline_medium
    property font footerTextFont: Fonts.small_medium

    columns: 1
    Layout.topMargin: 9
    Layout.bottomMargin: 6
    Layout.leftMargin: 9
    Layout.rightMargin: 6

    Text {
        objectName: "headerText"
        text: root.headerText
        textFormat: Text.PlainText
        font: root.headerTextFont
        color: Colors.text_7
    }

    HVTextElide {
        objectName: "footerText"
        Layout.topMargin: -1
        maxNameLength: root.maxLength
        text: root.footerText
        elide: Text.ElideRight
        font: root.footerTextFont
        color: root.type === HVInactiveText.Type.ValueText ? Colors.text_1 : Colors.text_7
    }
}
