import QtQuick
import QtQuick.Layouts
import gui

// What the KLT software needs to stream into this room, each value in a box to copy. The key stays
// masked until revealed; a masked key has no copy button.
Rectangle {
    id: content

    property KLTModalController controller: null
    property bool isStreamKeyHidden: true
    property string hiddenStreamKey: "************************************"
    property string anchor_css: "'color:" + Colors.text_1 + "; text-decoration: underline; font-weight: bold;'"

    color: Colors.transparent

    component TextLine: Column {
        property alias text: lineText.text
        Item { width: 1; height: 2 }
        Text {
            id: lineText
            textFormat: Text.PlainText
            font: Fonts.text_medium_1
            color: Colors.text_1
            verticalAlignment: Text.AlignBottom
        }
    }

    component InstructionLine: Flow {
        property string beginning_text: ""
        property string beginning_text_2: ""
        property string anchor_html_middle_text: ""
        property string final_text: ""
        width: 400
        TextLine { text: parent.beginning_text }
        TextLine { text: parent.beginning_text_2 }
        Text {
            text: parent.anchor_html_middle_text
            textFormat: Text.RichText
            font.pixelSize: 16
            color: Colors.text_1
            onLinkActivated: link => Qt.openUrlExternally(link)
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
        TextLine { text: parent.final_text }
    }

    component TextBoxLabel: HVLabel {
        currentFont: Fonts.text_medium_1
        font.pixelSize: 14
        color: Colors.background_light_40
    }

    component CopyableTextBox: Rectangle {
        id: box
        property string text: ""
        property bool showCopyButton: true
        Layout.fillWidth: true
        Layout.preferredHeight: 42
        border.width: 1
        border.color: Colors.background_light_10
        radius: 3
        color: Colors.transparent

        RowLayout {
            anchors.fill: parent
            spacing: 0
            Text {
                objectName: "boxText"
                Layout.leftMargin: 9
                Layout.fillWidth: true
                text: box.text
                textFormat: Text.PlainText
                font: Fonts.text_regular_1
                color: Colors.text_1
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            HVButtons.IconButton {
                objectName: "copyButton"
                visible: box.showCopyButton
                iconSource: IconSources.outline.link
                iconWidth: 22
                iconHeight: 22
                colorNormal: Colors.text_1
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                onClicked: {
                    // The whole value, not what the box shows of it.
                    copier.text = box.text
                    copier.selectAll()
                    copier.copy()
                    if (content.controller)
                        content.controller.showCopyToast()
                }
            }
        }
    }

    TextEdit {
        id: copier
        visible: false
        textFormat: TextEdit.PlainText
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 500
            Layout.topMargin: 15
            Layout.preferredHeight: 110
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            InstructionLine { beginning_text: "Use these keys to tell KLT which room to stream to." }
            InstructionLine {
                beginning_text: "Step 1: "
                anchor_html_middle_text: "<a href=\"" + (content.controller ? content.controller.downloadUrl : "")
                    + "\" style=" + content.anchor_css + ">Download</a>"
                final_text: " and install KLT."
            }
            InstructionLine {
                beginning_text: "Step 2: Copy and paste these keys into "
                beginning_text_2: "the Settings window in KLT. To learn how, "
                anchor_html_middle_text: "<a href=\"" + (content.controller ? content.controller.helpUrl : "")
                    + "\" style=" + content.anchor_css + ">click here</a>."
            }
        }

        TextBoxLabel { text: "Server name"; Layout.topMargin: 30 }
        CopyableTextBox {
            objectName: "serverNameBox"
            text: content.controller ? content.controller.serverName : ""
        }
        TextBoxLabel { text: "Server room"; Layout.topMargin: 15 }
        CopyableTextBox {
            objectName: "serverRoomBox"
            text: content.controller ? content.controller.serverRoom : ""
        }
        TextBoxLabel { text: "Stream key"; Layout.topMargin: 15 }
        CopyableTextBox {
            objectName: "streamKeyBox"
            text: content.isStreamKeyHidden ? content.hiddenStreamKey : (content.controller ? content.controller.streamKey : "")
            showCopyButton: !content.isStreamKeyHidden
        }
        Item { Layout.fillHeight: true }
    }
}
