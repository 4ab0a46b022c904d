#pragma once

#include <mutex>
#include <set>
#include <string>

#include "colour/VideoColorCharacteristics.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoSinkInterface.h"

namespace Halvoren::Stream {

// Told when a local stream's frames change colour.
class VideoColorCharacteristicsUpdateListener {
public:
    virtual ~VideoColorCharacteristicsUpdateListener() = default;
    virtual void OnVideoColorCharacteristicsChanged(const std::string& streamId,
                                                    const VideoColorCharacteristics& characteristics) = 0;
};

// Watches a local stream's frames and reports each change of their colour to its listeners; a
// frame without colour makes the next coloured one count as a change. OnFrame on the video thread;
// listeners come and go from the colour broadcaster's thread. mutex_ guards the listeners and the
// last colour, and is held while the listeners are told, so a listener that has been removed is
// never called afterwards.
class VideoColorCharacteristicsSink : public RTC::VideoSinkInterface<RTC::VideoFrame> {
public:
    explicit VideoColorCharacteristicsSink(std::string streamId) : streamId_(std::move(streamId)) {}

    void AddListener(VideoColorCharacteristicsUpdateListener* listener);
    void RemoveListener(VideoColorCharacteristicsUpdateListener* listener);
    const std::string& GetStreamID() const { return streamId_; }

    void OnFrame(const RTC::VideoFrame& frame) override;

private:
    const std::string streamId_;
    std::mutex mutex_;
    std::set<VideoColorCharacteristicsUpdateListener*> listeners_;
    VideoColorCharacteristics last_;
    bool hasLast_ = false;
};

} // namespace Halvoren::Stream
