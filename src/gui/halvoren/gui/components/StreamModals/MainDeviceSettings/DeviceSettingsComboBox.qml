import QtQuick
import QtQuick.Layouts
import gui

// The common look of the panel's device pickers, by layout: roomy in the lobby, compact in the modal.
// The pickers are made inside MainDeviceSettings, which hands itself over as their panel.
HVComboBox {
    id: base

    // The panel this picker sits in; on its own it shows the lobby's look without a handler.
    property var panel: null
    readonly property var settingsView: panel ? panel : standalone

    QtObject {
        id: standalone
        property var handler: null
        property int noneIndex: -1
        property bool isSmallLayout: false
        property bool isConferenceMode: true
        property bool isStreamOnlyMode: false
        property bool isViewOnlyMode: false
        property var iconNamespace: IconSources.outline
        property var previewMicButton: null
        property var previewCamButton: null
        property bool micOn: false
    }

    Layout.column: settingsView.isSmallLayout ? 0 : 1
    Layout.fillWidth: true
    Layout.maximumWidth: settingsView.isSmallLayout ? 300 : 465
    Layout.alignment: Qt.AlignHCenter
    textRole: "name"
    valueRole: "id"
    font: settingsView.isSmallLayout ? Fonts.text_regular_2 : Fonts.heading_regular_6
    smallLayout: settingsView.isSmallLayout
    arrowSize: settingsView.isSmallLayout ? 10 : 16
    iconSize: settingsView.isSmallLayout ? 12 : 24
    entryBackgroundSelectedColor: Colors.background_light_5
    popoutBackgroundColor: settingsView.isSmallLayout ? Colors.background_theme_dark_stroke : Colors.background_dark_100
    popupHorizontalPadding: settingsView.isSmallLayout ? 0 : 2
    entryVerticalPadding: settingsView.isSmallLayout ? 8 : 14
    showIconMargin: settingsView.isSmallLayout ? 42 : 72
    firstEntryMargin: settingsView.isSmallLayout ? 15 : 33
    mouseAreaEnabled: true
    keepPopupOpen: true
}
