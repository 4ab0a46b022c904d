.pragma library

// The detached thumbnails window's size limits and geometry, from the screen's available area S, the
// thumbnails' minimum content size C and, in the grid, the height of three rows of minimum thumbnails.
// Layouts: 0 horizontal, 1 vertical, 2 grid. 12 and 42 are the container's side margins and its top
// plus bottom margins.

var Horizontal = 0
var Vertical = 1
var Grid = 2

// With min above max the result is max.
function clamp(min, value, max) {
    return Math.min(Math.max(value, min), max)
}

function minWindowSize(screen, content, maxContentHeight, layout) {
    return {
        width: Math.min(screen.width, content.width + 12),
        height: Math.min(screen.height, (layout === Grid ? maxContentHeight : content.height) + 42)
    }
}

// A horizontal strip cannot change height, a vertical one cannot change width.
function maxWindowSize(screen, minimum, layout) {
    return {
        width: layout === Vertical ? Math.min(screen.width, minimum.width) : Math.max(screen.width, minimum.width),
        height: layout === Horizontal ? Math.min(screen.height, minimum.height)
                                      : Math.max(screen.height, minimum.height)
    }
}

// Halves round upwards.
function roundHalfUp(value) {
    return Math.floor(value + 0.5)
}

// The window's next geometry: its limits, then its size kept to the minimum's aspect ratio within them,
// shrunk about its centre and kept on the screen's available area.
function nextGeometry(window, screen, content, maxContentHeight, layout) {
    const minimum = minWindowSize(screen, content, maxContentHeight, layout)
    const maximum = maxWindowSize(screen, minimum, layout)
    const ratio = minimum.width / minimum.height
    const width = Math.min(window.width, Math.max(minimum.width, roundHalfUp(window.height * ratio)))
    const height = Math.min(window.height, Math.max(minimum.height, roundHalfUp(window.width / ratio)))
    const offsetX = width - window.width
    const offsetY = height - window.height
    const newWidth = clamp(minimum.width, width, maximum.width)
    const newHeight = clamp(minimum.height, height, maximum.height)
    return {
        minimumWidth: minimum.width, minimumHeight: minimum.height,
        maximumWidth: maximum.width, maximumHeight: maximum.height,
        width: newWidth,
        height: newHeight,
        x: clamp(screen.x, window.x - offsetX / 2, screen.x + screen.width - newWidth),
        y: clamp(screen.y, window.y - offsetY / 2, screen.y + screen.height - newHeight)
    }
}

// The window's edges under a point of it, as Qt.Edges flags (0: none), within a band of that many
// pixels. Only the edges along which the window can change size count: top and bottom in the grid and
// the column, left and right in the grid and the strip.
function edgesAt(x, y, size, limits, layout, band) {
    let edges = 0
    if (limits.minimumHeight < limits.maximumHeight && (layout === Grid || layout === Vertical)) {
        if (y <= band)
            edges |= Qt.TopEdge
        if (y >= size.height - band)
            edges |= Qt.BottomEdge
    }
    if (limits.minimumWidth < limits.maximumWidth && (layout === Grid || layout === Horizontal)) {
        if (x <= band)
            edges |= Qt.LeftEdge
        if (x >= size.width - band)
            edges |= Qt.RightEdge
    }
    return edges
}

// The pointer's shape over those edges: a corner's diagonal first, then a side's.
function cursorFor(edges) {
    const top = edges & Qt.TopEdge, bottom = edges & Qt.BottomEdge
    const left = edges & Qt.LeftEdge, right = edges & Qt.RightEdge
    if ((top && left) || (bottom && right))
        return Qt.SizeFDiagCursor
    if ((bottom && left) || (top && right))
        return Qt.SizeBDiagCursor
    if (left || right)
        return Qt.SizeHorCursor
    if (top || bottom)
        return Qt.SizeVerCursor
    return Qt.ArrowCursor
}

// The geometry a window had when the drag began, its held edges moved by the pointer's offset, each
// size kept within the window's limits; the edges not held stay where they were.
function resizedGeometry(start, dx, dy, edges, limits) {
    let x = start.x, y = start.y, width = start.width, height = start.height
    if (edges & Qt.RightEdge)
        width = clamp(limits.minimumWidth, start.width + dx, limits.maximumWidth)
    else if (edges & Qt.LeftEdge) {
        width = clamp(limits.minimumWidth, start.width - dx, limits.maximumWidth)
        x = start.x + start.width - width
    }
    if (edges & Qt.BottomEdge)
        height = clamp(limits.minimumHeight, start.height + dy, limits.maximumHeight)
    else if (edges & Qt.TopEdge) {
        height = clamp(limits.minimumHeight, start.height - dy, limits.maximumHeight)
        y = start.y + start.height - height
    }
    return { x: x, y: y, width: width, height: height }
}
