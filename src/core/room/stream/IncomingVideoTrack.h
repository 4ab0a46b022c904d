#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "colour/VideoColorCharacteristics.h"
#include "room/SDP.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoSinkInterface.h"

namespace Halvoren {
class VideoFrameBuffer;
}

namespace Halvoren::Stream {

// One remote stream's video: each decoded frame becomes a VideoFrameBuffer with the right colours and
// goes to the GUI's frame callback. OnFrame runs on the decoding thread; everything else on the Qt
// thread. colorLock guards broadcastColor and frameColor, held only to copy or compare them.
class IncomingVideoTrack : public RTC::VideoSinkInterface<RTC::VideoFrame> {
public:
    using FrameCallback = std::function<void(const std::shared_ptr<VideoFrameBuffer>&)>;

    // videoAllowed is the subscription's video switch, shared with the stream manager; null allows.
    IncomingVideoTrack(RTC::scoped_refptr<RTC::VideoTrackInterface> track, VideoCodec codec, FrameCallback frameCallback,
                       std::shared_ptr<const std::atomic<bool>> videoAllowed = nullptr);
    ~IncomingVideoTrack() override;

    void SetEnabled(bool on);
    void SetVideoDisableOverride(bool value);
    void SetBroadcastColorCharacteristics(const VideoColorCharacteristics& colour);
    void ShutDown();
    void OnFrame(const RTC::VideoFrame& frame) override;

    bool IsRequested() const { return requested_; }
    VideoCodec GetCodec() const { return codec_; }

private:
    RTC::scoped_refptr<RTC::VideoTrackInterface> track_;
    FrameCallback frameCallback_;
    VideoCodec codec_;
    std::shared_ptr<const std::atomic<bool>> videoAllowed_;
    VideoColorCharacteristics broadcastColor_ = VideoColorCharacteristics::BT709();
    VideoColorCharacteristics frameColor_;
    bool requested_ = true;
    bool disableOverride_ = false;
    // Decoding thread only: the first frame is logged.
    bool frameSeen_ = false;
    std::mutex colorLock_;
};

} // namespace Halvoren::Stream
