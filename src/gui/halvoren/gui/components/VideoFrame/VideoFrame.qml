import gui

// A video view: documents set the view's properties on it and put a VideoFrameRenderer over it.
VideoFrameController {
}
