#pragma once

#include <optional>

namespace Halvoren::RTC {

struct VideoTrackSourceConstraints {
    std::optional<double> min_fps;
    std::optional<double> max_fps;
};

// Receives frames on the source's delivery thread; OnFrame must not block for long.
template <typename VideoFrameT>
class VideoSinkInterface {
public:
    virtual ~VideoSinkInterface() = default;
    virtual void OnFrame(const VideoFrameT& frame) = 0;
    // A frame was dropped before delivery (e.g. by the frame-rate limit).
    virtual void OnDiscardedFrame() {}
    virtual void OnConstraintsChanged(const VideoTrackSourceConstraints&) {}
};

} // namespace Halvoren::RTC
