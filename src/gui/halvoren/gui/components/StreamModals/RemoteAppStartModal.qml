import QtQuick
import QtQuick.Layouts
import gui

// The dialog in which a link to a remote application is pasted: the host says what a confirm does and
// closes it through closeModal(), which empties the field for the next opening.
HVModal {
    id: modal

    property string url: ""
    property string descriptionText: ""

    function closeModal() {
        if (modal.bodyItem && modal.bodyItem.reset)
            modal.bodyItem.reset()
        close()
    }

    modalContainer: typeof liveRoom !== "undefined" ? liveRoom : undefined
    implicitWidth: 550
    modalSize: HVModal.ModalSize.Auto
    confirmButtonText: "STREAM"
    showCancelButton: true
    cancelButtonText: "CANCEL"
    onCancel: closeModal()

    modalBody: Component {
        ColumnLayout {
            spacing: 5
            Layout.preferredWidth: 480

            function reset() {
                urlInput.text = ""
                urlInput.focus = false
            }

            Text {
                Layout.topMargin: 10
                Layout.bottomMargin: 5
                Layout.rightMargin: 10
                text: modal.descriptionText
                textFormat: Text.PlainText
                font.family: Fonts.heading_regular_4.family
                font.pixelSize: 16
                lineHeight: 1.5
                color: Colors.text_8
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                Layout.rightMargin: 10
                text: "ACCESS LINK"
                font.family: Fonts.heading_regular_7.family
                font.pixelSize: 10
                color: Colors.text_6
            }
            Rectangle {
                Layout.preferredWidth: 452
                Layout.preferredHeight: 34
                Layout.rightMargin: 10
                color: Colors.background_dark_40
                border.width: 1
                border.color: Colors.background_light_20
                radius: 4
                TextInput {
                    id: urlInput
                    objectName: "remoteAppUrlInput"
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    clip: true
                    font: Fonts.small_medium
                    color: Colors.gradient_4_color_1
                    verticalAlignment: TextInput.AlignVCenter
                    maximumLength: 80
                    selectByMouse: true
                    onTextChanged: modal.url = text
                }
            }
        }
    }
}
