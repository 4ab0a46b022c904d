import QtQuick

// The least form of the stream-only room's play bar: it only reports whether the pointer is over it.
// The playback controls come with the playback screen, which also asks the bar below to stay up
// (lockButtonBar) while a control is in use.
Item {
    id: playBar

    readonly property bool hovered: hover.hovered

    signal lockButtonBar(bool lock)

    height: 0

    HoverHandler {
        id: hover
    }
}
