import QtQuick
import QtQuick.Layouts
import gui

// A sentence and a link. Both are our own marked-up text; activating the link opens it in the
// desktop's handler, or only emits linkActivated() when the owner handles links itself.
RowLayout {
    id: root

    property string content: "This is a link URL example: "
    property string link: "<a href=\"https://example.invalid/\" style=\"color:" + Colors.text_1 + ";\">example link</a>"
    property bool overrideLinkHandling: false

    signal linkActivated()

    spacing: 0

    Text {
        objectName: "contentText"
        Layout.alignment: Qt.AlignLeft
        textFormat: Text.RichText
        elide: Text.ElideRight
        color: Colors.text_1
        text: root.content
    }

    Text {
        id: linkText
        objectName: "linkText"
        Layout.alignment: Qt.AlignLeft
        textFormat: Text.RichText
        elide: Text.ElideRight
        color: Colors.text_1
        text: root.link
        onLinkActivated: function(link) {
            if (root.overrideLinkHandling)
                root.linkActivated()
            else
                Qt.openUrlExternally(link)
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
}
