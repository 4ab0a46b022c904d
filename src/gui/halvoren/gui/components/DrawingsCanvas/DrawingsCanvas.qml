import gui

// The drawings over one stream; the placing document names it, sizes it and says when it shows.
DrawingsCanvasController {
    id: controller
}
