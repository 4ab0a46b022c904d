import QtQuick

// An object its owner seldom needs, such as the question a rare click asks or a side panel's content:
// made the first time it is taken and kept from then on. A tile holds several such questions, and
// making them with every tile was a third of what a tile cost.
Loader {
    active: false

    // The object, made now if it was not yet.
    function take() {
        active = true
        return item
    }
}
