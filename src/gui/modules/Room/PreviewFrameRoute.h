#pragma once

#include <string>

#include "room/VideoRoomDelegate.h"

// Where a stream's frames go when they are not a tile's: a preview of what a source sends. The room
// asks its routes, in the order they were added, when the core wires a stream, before it gives the
// stream's frames to the stream's item.
// Threads: RouteFor runs where the core wires the stream; the function it returns runs on a media
// thread, only while the room holds on to itself (its owner keeps the route as long as the room).
class PreviewFrameRoute {
public:
    virtual ~PreviewFrameRoute() = default;
    // The way for this stream's frames; empty when the stream is not this route's.
    virtual Halvoren::VideoRoomDelegate::VideoFrameCallback RouteFor(const std::string& streamId) = 0;
};
