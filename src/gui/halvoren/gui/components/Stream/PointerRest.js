.pragma library

// Where the pointer rested when a click took away what lay under it (a stream stopped from its title
// bar, say): the tiles close up, and what they bring under that pointer takes no click until the
// pointer has moved, so that a second click at the same place stops nothing more. Screen coordinates;
// null once the pointer has moved since.
var restingAt = null

function moved(point) {
    if (restingAt !== null && (point.x !== restingAt.x || point.y !== restingAt.y))
        restingAt = null
}

// Whether a click at the point is taken; a click taken leaves the pointer resting there.
function take(point) {
    if (restingAt !== null && point.x === restingAt.x && point.y === restingAt.y)
        return false
    restingAt = { x: point.x, y: point.y }
    return true
}
