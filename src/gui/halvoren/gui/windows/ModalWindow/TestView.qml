import QtQuick

// A plain rectangle to put into a modal frame by hand.
Rectangle {
    color: "lightgreen"
    width: 320
    height: 320
}
