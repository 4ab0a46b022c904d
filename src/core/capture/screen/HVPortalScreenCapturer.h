#pragma once

#include "capture/screen/HVScreenCapturer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstAppSink GstAppSink;

namespace Halvoren {

namespace RTC {
class Thread;
}

class DesktopAudioCapture;
class ScreenCastSource;

// The capturer the facade takes in a Wayland session: the desktop's ScreenCast portal, whose own
// picker chooses the screen or window, and its PipeWire stream read by GStreamer's pipewiresrc (the
// source is set on it for tests). The
// lists hold one entry a source type the portal offers (what it stands for is chosen at the start);
// the portal's restore token is kept (the setting ScreenCastRestoreToken), so the next share does not
// ask again. Frames are scaled into the box of the share's resolution, as the X11 capturer's are; the
// desktop's sound comes from the PulseAudio monitor when asked. The desktop's end of the share (the
// portal's session closed, or a stream failure GStreamer reports) counts as the shared window's closing.
// Threads: Start, Stop and the lists from any thread (a list runs on a thread of its own); starts and
// stops run on controlThread_, frames on GStreamer's streaming thread. After Stop returns no frame
// handler runs (the pipeline is stopped on controlThread_ first). generation_ makes a stop cancel a
// start still waiting on that thread (cancelled_ ends a wait for the desktop's answer). The members
// below controlThread_ are touched only on it, scratch_ only by the streaming thread.
class HVPortalScreenCapturer : public HVScreenCapturer {
public:
    using SourceFactory = std::function<std::unique_ptr<ScreenCastSource>()>;

    // On the desktop's ScreenCast portal, or on the source the factory makes (tests).
    explicit HVPortalScreenCapturer(SourceFactory factory = {});
    ~HVPortalScreenCapturer() override;

    // The source id of the lists' entries.
    static constexpr int kChosenSource = 0;

    void AvailableScreens(ListCompletion completion) override;
    void AvailableWindows(ListCompletion completion) override;
    void StartCapture(const ScreenshareSettings& settings) override;
    void StopCapture() override;
    // Whether a capture runs (its start done and not stopped), after every start and stop asked for
    // before this call.
    bool IsCapturing();

private:
    void List(uint32_t sourceType, const char* name, ListCompletion completion);
    std::unique_ptr<ScreenCastSource> MakeSource() const;
    void StartOnControlThread(uint64_t generation, const ScreenshareSettings& settings);
    void StopOnControlThread();
    // Asks the source now and then whether the other side ended the share, while it runs.
    void WatchForEnd(uint64_t generation);
    void CloseSource();
    void CloseStreamFd();
    static int OnNewSample(GstAppSink* sink, void* self);
    static void OnEndOfStream(GstAppSink* sink, void* self);

    std::atomic<uint64_t> generation_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<int> boxWidth_{0};
    std::atomic<int> boxHeight_{0};
    std::atomic<bool> endReported_{false};
    const SourceFactory factory_;
    std::unique_ptr<RTC::Thread> controlThread_;

    std::unique_ptr<ScreenCastSource> source_;
    GstElement* pipeline_ = nullptr;
    int streamFd_ = -1;
    std::unique_ptr<DesktopAudioCapture> audio_;
    std::vector<uint8_t> scratch_;
};

} // namespace Halvoren
