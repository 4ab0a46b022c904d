pragma Singleton
import QtQuick

// Where a window's toasts may stand: the height along the window's foot that a screen keeps for
// controls a toast must not cover (the live room's tool bar while it shows). One per engine, so one
// per window.
QtObject {
    property real bottomClearance: 0
}
