import QtQuick
import QtQuick.Controls
import gui

// The output actions of one stream as a drop-down below its parent: tone mapping, an Apple TV, a
// DeckLink output. Every effect is an operation of the stream's controller; each row closes the
// drop-down after it. The host sets streamController (the StreamController of the tile).
HVDropdownPopup {
    id: dropdown

    property var streamController: null
    readonly property var c: streamController
    readonly property bool mayAttachDevice: !!c && !!c.roomAccess && !!c.roomAccess.userCanAttachDevice

    y: parent ? parent.height : 0
    x: 16 - width / 2

    popupContent: HVDropdownBase {
        size: HVDropdownBase.Size.Small
        theme: HVDropdownBase.Theme.Light

        dropdownItem: Column {
            spacing: 0

            HVDropdownItem {
                objectName: "toneMappingRow"
                type: HVDropdownItem.Type.MenuItem
                style: HVDropdownItem.Style.Icon
                size: HVDropdownItem.Size.Small
                visible: !!dropdown.c && !!dropdown.c.toneMappingAvailable
                buttonIcon: IconSources.filled.tone_map
                buttonText: dropdown.c && dropdown.c.toneMappingEnabled ? qsTr("Disable tone mapping")
                                                                         : qsTr("Enable tone mapping")
                buttonColor: Colors.text_1
                onClicked: {
                    dropdown.c.toneMappingEnabled = !dropdown.c.toneMappingEnabled
                    dropdown.close()
                }
            }

            HVDropdownItem {
                id: appleTvRow
                objectName: "appleTvRow"
                type: HVDropdownItem.Type.MenuItem
                style: HVDropdownItem.Style.Icon
                size: HVDropdownItem.Size.Small
                enabled: dropdown.mayAttachDevice
                buttonIcon: IconSources.filled.apple
                buttonText: qsTr("Output to Apple TV")
                onClicked: {
                    dropdown.c.showAppleTvLoginModal()
                    dropdown.close()
                }

                // A disabled row hears no pointer: the hint has its own hover area over it.
                HoverHandler {
                    id: appleTvHover
                    enabled: !appleTvRow.enabled
                }

                ToolTip {
                    objectName: "appleTvHint"
                    visible: appleTvHover.hovered
                    delay: 500
                    contentItem: Text {
                        text: qsTr("You must be on the room's invite list to connect your Apple TV")
                        font: Fonts.overline_medium
                        color: Colors.text_7
                    }
                    background: Rectangle {
                        color: Colors.background_theme_light
                        radius: 3
                    }
                }
            }

            HVDropdownItem {
                objectName: "deckLinkRow"
                type: HVDropdownItem.Type.MenuItem
                style: HVDropdownItem.Style.Icon
                size: HVDropdownItem.Size.Small
                visible: !!dropdown.c && !!dropdown.c.isPublisher
                readonly property bool active: !!dropdown.c && !!dropdown.c.isDeckLinkOutputActive
                buttonIcon: IconSources.filled.decklink
                buttonText: active ? qsTr("Stop DeckLink Output") : qsTr("Output to DeckLink")
                buttonColor: active ? Colors.system_warning_5 : Colors.text_1
                onClicked: {
                    if (active)
                        dropdown.c.stopDeckLinkOutput()
                    else
                        dropdown.c.startDeckLinkOutput()
                    dropdown.close()
                }
            }
        }
    }
}
