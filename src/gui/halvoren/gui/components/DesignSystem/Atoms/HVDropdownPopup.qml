import QtQuick
import QtQuick.Controls.Basic
import gui

// The self-closing popup of every dropdown, modal and popup tooltip. Its owner opens it (usually on
// hover) and binds `parentHovered`; once neither the popup, its content nor the owner is hovered at a
// tick of the closing check, and still not a moment later, it closes. Escape closes it while it is the
// window's front one (EscapeKey), unless it says otherwise.
Popup {
    id: popup

    property bool persistPopup: false
    property bool parentHovered: false
    // The control that opened it, when its own hover cannot be trusted (a row whose popup covers part of
    // it hears no leave): the pointer resting on it keeps the popup open, as `parentHovered` does.
    property Item owner: null
    // Accepted for owners; nothing here depends on it.
    property bool contentHoveringDisabled: false
    property int closingDelay: 1000
    // How long the pointer may be off both owner and popup before it closes: on its way from a row to
    // the popup beside it a hand cuts the corner over the next row, and a tick then closed it under it.
    property int leavingDelay: 500
    // Content without a bool `hovered` counts as not hovered. By default a plain panel, made only when
    // the owner gives no content of its own (as for the panel's default row).
    property Item popupContent: null
    readonly property bool hovered: backgroundHover.hovered || (popupContent !== null && popupContent.hovered === true)
    property bool closeOnPressOutside: false
    property bool closesOnEscape: true
    readonly property alias closingTimer: closingTimer

    clip: false
    // Not fully open (closed or fading): no hover and no cursor.
    enabled: opened
    closePolicy: closeOnPressOutside ? Popup.CloseOnPressOutside : Popup.NoAutoClose
    contentItem: popupContent

    background: Rectangle {
        color: Colors.dropdown_popup_background
        visible: true

        HoverHandler {
            id: backgroundHover
            enabled: popup.enabled
        }
    }

    // Opacity only: animating the scale can keep the polish pass looping on some platforms.
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: 75 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: 75 }
    }

    Timer {
        id: closingTimer

        // The pointer was away at the last tick: the next one, sooner, closes unless it is back.
        property bool leaving: false

        interval: leaving ? popup.leavingDelay : popup.closingDelay
        repeat: true
        running: false
        onTriggered: {
            const kept = popup.pointerOver() || popup.persistPopup || popup.parentHovered || popup.pointerOverOwner()
            if (!kept && leaving) {
                popup.close()
                return
            }
            leaving = !kept
            restart()
        }
    }

    // Whether the pointer is over the popup, for its closing check. On a screen the hover events do not
    // tell it: rows, swatches and lists take them themselves, so neither the content nor the background
    // beneath it hears of a pointer resting on them, and the background's handler, once hovered there,
    // may hear no leave. The pointer's place on the screen does; without one, the hover events.
    function pointerOver() {
        if (!ScreenWindows.hasPointer())
            return popup.hovered
        const frame = popup.background ? popup.background.parent : null
        if (!frame || !popup.visible)
            return false
        const pointer = ScreenWindows.pointerPosition()
        const local = frame.mapFromGlobal(pointer.x, pointer.y)
        return local.x >= 0 && local.y >= 0 && local.x < frame.width && local.y < frame.height
    }

    function pointerOverOwner() {
        if (!owner || !owner.visible || !ScreenWindows.hasPointer())
            return false
        const pointer = ScreenWindows.pointerPosition()
        const local = owner.mapFromGlobal(pointer.x, pointer.y)
        return local.x >= 0 && local.y >= 0 && local.x < owner.width && local.y < owner.height
    }

    Component {
        id: defaultContent

        HVDropdownBase {}
    }
    Component.onCompleted: {
        if (popupContent === null)
            popupContent = defaultContent.createObject(popup)
    }

    // A popup opened pinned never arms the check; unpinning it later does not arm it either.
    onOpened: {
        if (closesOnEscape)
            EscapeKey.opened(popup, popup.parent)
        closingTimer.leaving = false
        if (!persistPopup)
            closingTimer.start()
    }
    onClosed: {
        EscapeKey.closed(popup)
        closingTimer.stop()
        closingTimer.leaving = false
    }
}
