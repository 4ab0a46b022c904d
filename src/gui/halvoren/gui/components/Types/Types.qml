import QtQuick

// The same values as the room model's room mode.
Item {
    enum RoomMode {
        Conference = 0,
        StreamOnly,
        ViewOnly,
        Recording
    }
}
