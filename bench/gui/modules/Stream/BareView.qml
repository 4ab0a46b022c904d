import gui

// A bare video view: the picture and its hole in the QML image, nothing else.
VideoFrame {
    VideoFrameRenderer {}
}
