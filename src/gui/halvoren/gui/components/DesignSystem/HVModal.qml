import QtQuick
import QtQuick.Layouts
import gui

// The dialog box of the interface: optional title row, a body (component or plain description) and up
// to three action buttons. It never closes itself: its user handles confirm and cancel and calls
// close(). Centred on `modalContainer`, else on its parent.
HVDropdownPopup {
    id: modal

    enum ModalSize {
        Narrow,
        Small,
        Regular,
        Wide,
        Auto
    }

    property var modalContainer: undefined
    property bool blockBackgroundInteraction: false
    property int modalSize: HVModal.ModalSize.Auto
    readonly property int modalSizeWidth: modalSize === HVModal.ModalSize.Narrow ? 243
        : modalSize === HVModal.ModalSize.Small ? 314
        : modalSize === HVModal.ModalSize.Regular ? 468
        : modalSize === HVModal.ModalSize.Wide ? 640
        : modalSize === HVModal.ModalSize.Auto ? Math.trunc(frame.implicitWidth) : 314
    property alias title: header.title
    // Title and description are plain text; a modal whose own fixed text is marked up (<b>, <br>) sets
    // Text.StyledText. Text from outside (a participant's name, say) is never marked up.
    property int textFormat: Text.PlainText
    property alias titleIconPath: header.titleIconPath
    // The title bar's close: on by default, for a dialog whose close would also decide something.
    property alias closeEnabled: header.closeEnabled
    property alias modalBody: bodyLoader.sourceComponent
    property alias description: descriptionText.text
    property var bodyItem: null
    property int sideMargin: 15
    property alias showConfirmButton: actions.showConfirmButton
    property alias showCancelButton: actions.showCancelButton
    property alias showCustomLeftButton: actions.showCustomLeftButton
    property alias confirmEnabled: actions.confirmEnabled
    property alias cancelEnabled: actions.cancelEnabled
    property alias confirmButtonText: actions.confirmButtonText
    property alias cancelButtonText: actions.cancelButtonText
    property alias leftActionButtonText: actions.leftActionButtonText

    signal confirm()
    signal cancel()
    signal leftAction()

    // Escape: as the title's close or the cancel button, where the dialog has one; else it only closes.
    function closeByEscape() {
        if ((title !== "" && closeEnabled) || (showCancelButton && cancelEnabled))
            cancel()
        else
            close()
    }

    persistPopup: true
    // The frame is the whole dialog: the popup's own padding would take its edges off the body,
    // which is laid out to the frame's full width and height.
    padding: 0
    modal: blockBackgroundInteraction
    focus: blockBackgroundInteraction
    implicitWidth: modalSizeWidth

    // What the person is asked goes into the log, one line, so a report shows what they agreed to.
    onOpened: console.info("Dialog shown: " + [title, description].filter(part => part !== "").join(" / ").replace(/\n/g, " "))

    x: {
        if (modalContainer && parent) {
            void (modalContainer.width + modalContainer.height + width + height + parent.width)
            return modalContainer.mapToItem(parent, modalContainer.width / 2 - width / 2, modalContainer.height / 2 - height / 2).x
        }
        return parent ? (parent.width - width) / 2 : 0
    }
    y: {
        if (modalContainer && parent) {
            void (modalContainer.width + modalContainer.height + width + height + parent.height)
            return modalContainer.mapToItem(parent, modalContainer.width / 2 - width / 2, modalContainer.height / 2 - height / 2).y
        }
        return parent ? (parent.height - height) / 2 : 0
    }

    popupContent: HVDropdownBase {
        id: frame
        objectName: "modalFrame"
        size: HVDropdownBase.Size.Medium
        theme: HVDropdownBase.Theme.Dark
        verticalPadding: 0
        horizontalPadding: 0
        // The body alone sets the width: the description wraps, and the title and actions follow.
        implicitWidth: bodyLoader.Layout.preferredWidth + 2 * modal.sideMargin
        implicitHeight: column.implicitHeight

        HVDragHandler {
            target: frame
        }

        dropdownItem: ColumnLayout {
            id: column

            HVModalHeader {
                id: header
                objectName: "modalHeader"
                textFormat: modal.textFormat
                visible: title !== ""
            }

            Loader {
                id: bodyLoader
                objectName: "bodyLoader"
                clip: false
                Layout.leftMargin: modal.sideMargin
                Layout.rightMargin: modal.sideMargin
                Layout.preferredWidth: item ? item.implicitWidth : 0
                Layout.preferredHeight: item ? item.implicitHeight : 0
                onLoaded: modal.bodyItem = item
            }

            Text {
                id: descriptionText
                objectName: "description"
                Layout.alignment: Qt.AlignLeft
                Layout.topMargin: 12
                Layout.leftMargin: modal.sideMargin
                Layout.rightMargin: modal.sideMargin
                Layout.fillWidth: true
                textFormat: modal.textFormat
                font: Fonts.text_regular_2
                color: Colors.background_light_100
                wrapMode: Text.Wrap
                visible: text !== ""
            }

            HVModalActions {
                id: actions
                objectName: "modalActions"
                Layout.fillWidth: true
                onConfirm: modal.confirm()
                onCancel: modal.cancel()
                onLeftAction: modal.leftAction()
            }
        }
    }
}
