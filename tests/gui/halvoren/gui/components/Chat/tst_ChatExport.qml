import QtQuick
import QtTest
import gui

// The download modal over a stand-in of the panel's controller: it opens on today, the format is
// the controller's and lasts across openings, DOWNLOAD hands the range and the format on and starts
// over, CANCEL starts over.
Item {
    id: root
    width: 600
    height: 600

    QtObject {
        id: controller
        property string fileExtension: "txt"
        property var itemsListModel: QtObject {
            property var chatState: QtObject { property bool isLoading: false }
        }
    }

    Component {
        id: modalComponent
        ChatExportConfirmationModal {
            modalContainer: root
            chatsController: controller
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "ChatExport"
        when: windowShown

        function test_theFlow() {
            controller.fileExtension = "txt"
            const modal = createTemporaryObject(modalComponent, root)
            const downloads = createTemporaryObject(spyComponent, root, { target: modal, signalName: "download" })
            modal.open()
            tryVerify(() => modal.opened && modal.bodyItem !== null)
            const today = Qt.formatDate(new Date(), "M/d/yy")
            compare(findChild(modal.bodyItem.startBox, "dateText").text, today)
            compare(findChild(modal.bodyItem.endBox, "dateText").text, today)
            verify(findChild(modal.bodyItem, "txtRadio").checked)

            mouseClick(findChild(modal.bodyItem, "csvRadio"))
            compare(controller.fileExtension, "csv")
            // The box's click moves the one calendar into its popup.
            mouseClick(modal.bodyItem.endBox)
            compare(modal.sharedCalendar.parent.parent !== null, true)
            tryVerify(() => modal.bodyItem.endBox.popup.opened)
            const first = new Date(2026, 11, 7)
            const last = new Date(2026, 11, 9)
            modal.sharedCalendar.select(first)
            modal.sharedCalendar.select(last)
            compare(findChild(modal.bodyItem.startBox, "dateText").text, "12/7/26")
            compare(findChild(modal.bodyItem.endBox, "dateText").text, "12/9/26")

            modal.confirm()
            compare(downloads.count, 1)
            compare(downloads.signalArguments[0][0].getTime(), first.getTime())
            compare(downloads.signalArguments[0][1].getTime(), last.getTime())
            compare(downloads.signalArguments[0][2], "csv")
            compare(findChild(modal.bodyItem.startBox, "dateText").text, today, "started over")

            modal.sharedCalendar.select(first)
            modal.cancel()
            compare(findChild(modal.bodyItem.startBox, "dateText").text, today)
            verify(!modal.opened)
            modal.open()
            tryVerify(() => modal.opened)
            verify(findChild(modal.bodyItem, "csvRadio").checked, "the format lasts")
        }

        function test_downloadWaitsForTheChat() {
            const modal = createTemporaryObject(modalComponent, root)
            controller.itemsListModel.chatState.isLoading = true
            verify(!modal.confirmEnabled)
            controller.itemsListModel.chatState.isLoading = false
            verify(modal.confirmEnabled)
        }
    }
}
