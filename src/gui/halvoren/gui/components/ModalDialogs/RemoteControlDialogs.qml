import QtQuick
import gui

// The dialogs about control of this computer's shared screen: a viewer's request, which the user
// accepts or denies (the title row's close denies too), and the notices of control granted and taken
// back. Centred on the main window; they do not block it.
RemoteControlDialogController {
    id: controller
    objectName: "remoteControlDialogs"
    anchors.fill: parent

    Item {
        objectName: "permissionRequestModal"
        readonly property alias modal: requestModal
        function open(name) {
            requestModal.userName = name
            requestModal.open()
        }
        function close() { requestModal.close() }

        HVModal {
            id: requestModal
            property string userName: ""
            modalContainer: controller
            modalSize: HVModal.ModalSize.Small
            title: "Remote control request"
            description: userName + " has requested control of your keyboard and pointer in this share."
            confirmButtonText: "ACCEPT"
            cancelButtonText: "DENY"
            showCancelButton: true
            onConfirm: {
                close()
                controller.acceptPermissionRequest()
            }
            onCancel: {
                close()
                controller.denyPermissionRequest()
            }
        }
    }

    Item {
        objectName: "permissionGrantModal"
        readonly property alias modal: grantModal
        function open() { grantModal.open() }
        function close() { grantModal.close() }

        HVModal {
            id: grantModal
            modalContainer: controller
            modalSize: HVModal.ModalSize.Small
            title: "Remote control request"
            description: "Your request to control the cursor for this stream has been granted."
            confirmButtonText: "OK"
            showCancelButton: false
            onConfirm: close()
            onCancel: close()
        }
    }

    Item {
        objectName: "permissionRevokeModal"
        readonly property alias modal: revokeModal
        function open() { revokeModal.open() }
        function close() { revokeModal.close() }

        HVModal {
            id: revokeModal
            modalContainer: controller
            modalSize: HVModal.ModalSize.Small
            title: "Remote control ended"
            description: "The stream owner has taken back control."
            confirmButtonText: "OK"
            showCancelButton: false
            onConfirm: close()
            onCancel: close()
        }
    }
}
