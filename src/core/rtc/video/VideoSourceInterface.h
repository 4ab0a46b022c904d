#pragma once

#include "rtc/video/VideoSinkInterface.h"

#include <climits>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

// What a sink asks of the frames it receives; the source serves the union of all its sinks' wants.
struct VideoSinkWants {
    struct FrameSize {
        int width = 0;
        int height = 0;
        bool operator==(const FrameSize&) const = default;
    };

    // The sink cannot rotate: the source applies rotation before delivery.
    bool rotation_applied = false;
    // Replace the content with black frames of the same size (a disabled track).
    bool black_frames = false;
    int max_pixel_count = INT_MAX;
    std::optional<int> target_pixel_count;
    int max_framerate_fps = INT_MAX;
    // Width and height must be multiples of this.
    int resolution_alignment = 1;
    std::vector<FrameSize> resolutions;
    bool is_active = true;
    std::optional<FrameSize> requested_resolution;
};

template <typename VideoFrameT>
class VideoSourceInterface {
public:
    virtual ~VideoSourceInterface() = default;
    // Adds the sink, or updates its wants when it is already attached.
    virtual void AddOrUpdateSink(VideoSinkInterface<VideoFrameT>* sink, const VideoSinkWants& wants) = 0;
    // After RemoveSink returns the sink receives no further frame.
    virtual void RemoveSink(VideoSinkInterface<VideoFrameT>* sink) = 0;
    // Asks for the last frame again (e.g. for a new sink of a static picture).
    virtual void RequestRefreshFrame() {}
};

} // namespace Halvoren::RTC
