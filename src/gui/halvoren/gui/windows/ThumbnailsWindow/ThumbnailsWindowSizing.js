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
