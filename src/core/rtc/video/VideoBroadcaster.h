#pragma once

#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoSourceInterface.h"

#include <mutex>
#include <vector>

namespace Halvoren::RTC {

class I420Buffer;

// Fans one stream of frames out to many sinks, each with its own wants (black frames for a disabled
// track). Thread: OnFrame on the delivering thread, sink changes from any thread; mutex_ guards sinks_,
// current wants and the black buffer. Frames are delivered under the lock so that a removed sink is never
// called after RemoveSink returns.
class VideoBroadcaster : public VideoSourceInterface<VideoFrame>, public VideoSinkInterface<VideoFrame> {
public:
    VideoBroadcaster();
    ~VideoBroadcaster() override;

    void AddOrUpdateSink(VideoSinkInterface<VideoFrame>* sink, const VideoSinkWants& wants) override;
    void RemoveSink(VideoSinkInterface<VideoFrame>* sink) override;

    // Whether any sink is attached.
    bool frame_wanted() const;
    // The combined wants of all sinks (the strictest limits, rotation if any sink needs it).
    VideoSinkWants wants() const;

    void OnFrame(const VideoFrame& frame) override;
    void OnDiscardedFrame() override;
    void OnConstraintsChanged(const VideoTrackSourceConstraints& constraints) override;

private:
    struct SinkPair {
        VideoSinkInterface<VideoFrame>* sink;
        VideoSinkWants wants;
    };
    scoped_refptr<VideoFrameBuffer> BlackBuffer(int width, int height);
    VideoSinkWants CombinedWants() const;

    mutable std::recursive_mutex mutex_;
    std::vector<SinkPair> sinks_;
    scoped_refptr<I420Buffer> blackBuffer_;
    std::optional<VideoTrackSourceConstraints> lastConstraints_;
};

} // namespace Halvoren::RTC
