import QtQuick
import QtQuick.Layouts
import gui

// The stream button's menu: every way to send a stream into the room. The room's rights and features
// decide which rows show; a row of a kind already streamed is off unless the room allows parallel
// streams. Rows only open the source's modal or panel, or stop the stream, through the controller;
// the two apps that need a link ask the tool bar for its link modals.
HVDropdownPopup {
    id: dropdown

    property var controller: null
    readonly property var access: controller ? controller.roomAccess : null
    readonly property bool parallel: !!access && access.isParallelStreamsEnabled === true
    readonly property bool canStartApp: !!controller && controller.canStartRemoteApp === true
    readonly property bool anyApp: !!access && (access.isAppSyncSketchEnabled || access.isAppFlowProductionTrackingEnabled
        || access.isAppDisguiseCloudEnabled || access.isAppIconikEnabled || access.isAppMediaSiloEnabled
        || access.isAppFrameioEnabled || access.isAppBoxHubsEnabled) === true

    // The tool bar re-emits the first as its own `openSidePanel` and opens the link modals.
    signal openDAMSidePanel(bool open, string integrationType)
    signal openRemoteFrameIOStartModal()
    signal openRemoteBoxHubsStartModal()

    // One stream per kind unless parallel streams are allowed.
    function allows(capturing) {
        return capturing !== true || parallel
    }
    function has(feature) {
        return !!access && access[feature] === true
    }

    // The kinds of row, declared here: the rows themselves are made when the menu first opens.
    component Row: HVDropdownItem {
        Layout.fillWidth: true
        theme: HVDropdownItem.Theme.Light
        buttonColor: enabled ? Colors.text_1 : Colors.text_disabled_1
    }

    component AppRow: Row {
        property string title
        // The tool bar's link modal, asked for by this signal, of an app that starts from a
        // pasted link.
        property var askLink: null
        style: HVDropdownItem.Style.Icon
        buttonIcon: IconSources.filled.halvoren_suites
        isColorImage: true
        customIconWidth: 32
        customIconHeight: 16
        enabled: dropdown.canStartApp
        onClicked: {
            dropdown.close()
            if (askLink)
                askLink()
            else
                dropdown.controller.startRemoteWebApp(title, dropdown.controller.remoteAppAddress(title))
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: Colors.text_6
        opacity: 0.34
    }

    width: 290

    popupContent: HVDeferredContent {
        popup: dropdown
        sourceComponent: HVDropdownBase {
            size: HVDropdownBase.Size.Medium
            theme: HVDropdownBase.Theme.Light
            implicitWidth: 290
            dropdownItem: ColumnLayout {
                spacing: 0

                Row {
                    objectName: "kltRow"
                    buttonText: "KLT stream keys"
                    onClicked: { dropdown.close(); dropdown.controller.showKltStreamSettingsModal() }
                }
                Divider {}
                AppRow {
                    objectName: "syncSketchRow"
                    visible: dropdown.has("isAppSyncSketchEnabled")
                    buttonText: "Stream SyncSketch"
                    title: "SyncSketch"
                }
                AppRow {
                    objectName: "flowRow"
                    visible: dropdown.has("isAppFlowProductionTrackingEnabled")
                    buttonText: "Stream Flow Production Tracking"
                    title: "Flow Production Tracking"
                }
                AppRow {
                    objectName: "disguiseRow"
                    visible: dropdown.has("isAppDisguiseCloudEnabled")
                    buttonText: "Stream Disguise Drive"
                    title: "Disguise"
                }
                AppRow {
                    objectName: "iconikRow"
                    visible: dropdown.has("isAppIconikEnabled")
                    buttonText: "Stream Iconik"
                    title: "Iconik"
                }
                AppRow {
                    objectName: "mediaSiloRow"
                    visible: dropdown.has("isAppMediaSiloEnabled")
                    buttonText: "Stream MediaSilo"
                    title: "MediaSilo"
                }
                AppRow {
                    objectName: "frameIoRow"
                    visible: dropdown.has("isAppFrameioEnabled")
                    buttonText: "Stream Frame.io"
                    askLink: dropdown.openRemoteFrameIOStartModal
                }
                AppRow {
                    objectName: "boxHubsRow"
                    visible: dropdown.has("isAppBoxHubsEnabled")
                    buttonText: "Stream Box Hubs"
                    askLink: dropdown.openRemoteBoxHubsStartModal
                }
                Divider {
                    objectName: "appsDivider"
                    visible: dropdown.anyApp
                }
                Row {
                    objectName: "boxFileRow"
                    readonly property bool streaming: !!dropdown.controller && dropdown.controller.isCapturingBox === true
                    visible: dropdown.has("isRoomDamEnabled")
                    buttonText: streaming ? "Stop streaming Box file" : "Stream Box file"
                    buttonColor: streaming ? Colors.system_warning_5 : Colors.text_1
                    onClicked: {
                        dropdown.close()
                        if (streaming)
                            dropdown.controller.stopDAMStream()
                        else
                            dropdown.openDAMSidePanel(true, "Box")
                    }
                }
                Row {
                    objectName: "frameIoFileRow"
                    readonly property bool streaming: !!dropdown.controller && dropdown.controller.isCapturingFrameIO === true
                    visible: !!dropdown.controller && dropdown.controller.isFrameFeatureEnabled === true
                    buttonText: streaming ? "Stop streaming Frame.io file" : "Stream Frame.io file"
                    buttonColor: streaming ? Colors.system_warning_5 : Colors.text_1
                    onClicked: {
                        dropdown.close()
                        if (streaming)
                            dropdown.controller.stopDAMStream()
                        else
                            dropdown.openDAMSidePanel(true, "FrameIO")
                    }
                }
                Row {
                    objectName: "avidRow"
                    visible: !!dropdown.controller && dropdown.controller.ovlEnabled === true
                    enabled: dropdown.allows(dropdown.controller && dropdown.controller.isCapturingOVL) && dropdown.has("isOVLAvidEnabled")
                    buttonText: "Stream Avid Media Composer"
                    buttonChip: IconSources.chips.beta
                    buttonChipAspectRatio: 37 / 15
                    onClicked: { dropdown.close(); dropdown.controller.showOVLStreamModal(1) }
                }
                Row {
                    objectName: "premiereRow"
                    visible: !!dropdown.controller && dropdown.controller.ovlEnabled === true
                    enabled: dropdown.allows(dropdown.controller && dropdown.controller.isCapturingOVL) && dropdown.has("isOVLPremiereProEnabled")
                    buttonText: "Stream Premiere Pro"
                    buttonChip: IconSources.chips.beta
                    buttonChipAspectRatio: 37 / 15
                    onClicked: { dropdown.close(); dropdown.controller.showOVLStreamModal(2) }
                }
                Row {
                    objectName: "deckLinkRow"
                    enabled: dropdown.allows(dropdown.controller && dropdown.controller.isCapturingDeckLink)
                    buttonText: "Stream DeckLink"
                    onClicked: { dropdown.close(); dropdown.controller.showDeckLinkStreamModal() }
                }
                Row {
                    objectName: "elgatoRow"
                    visible: !!dropdown.controller && dropdown.controller.elgatoEnabled === true
                    enabled: dropdown.allows(dropdown.controller && dropdown.controller.isCapturingElgato)
                    buttonText: "Stream Elgato"
                    onClicked: { dropdown.close(); dropdown.controller.showElgatoStreamModal() }
                }
                Row {
                    objectName: "deviceRow"
                    enabled: dropdown.allows(dropdown.controller && dropdown.controller.isCapturingDevice)
                    buttonText: "Stream other devices"
                    onClicked: { dropdown.close(); dropdown.controller.showDeviceStreamModal() }
                }
                Row {
                    objectName: "ndiRow"
                    enabled: dropdown.allows(dropdown.controller && dropdown.controller.isCapturingNDI)
                    buttonText: "Stream NDI"
                    onClicked: { dropdown.close(); dropdown.controller.showNDIStreamModal() }
                }
                Row {
                    objectName: "urlRow"
                    enabled: dropdown.allows(dropdown.controller && dropdown.controller.isCapturingURL)
                    buttonText: "Stream URL"
                    onClicked: { dropdown.close(); dropdown.controller.showURLStreamModal() }
                }
                Row {
                    objectName: "fileRow"
                    enabled: dropdown.allows(dropdown.controller && dropdown.controller.isCapturingFile)
                    buttonText: "Stream file"
                    onClicked: { dropdown.close(); dropdown.controller.showFileStreamModal() }
                }
                Row {
                    objectName: "screenShareRow"
                    enabled: dropdown.allows(dropdown.controller && dropdown.controller.isCapturingScreenShare)
                    buttonText: "Screenshare"
                    onClicked: { dropdown.close(); dropdown.controller.showScreenShareModal() }
                }
                Divider {
                    visible: dropdown.has("isRoomDamEnabled")
                }
                Row {
                    objectName: "streamPanelRow"
                    visible: dropdown.has("isRoomDamEnabled")
                    type: HVDropdownItem.Type.PrimaryAction
                    buttonIcon: IconSources.filled.stream_start
                    buttonText: "Open stream panel"
                    onClicked: { dropdown.close(); dropdown.openDAMSidePanel(true, "Box") }
                }
            }
        }
    }
}
