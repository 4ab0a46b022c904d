/*
 * Shares a screen or window that the user picks in the desktop's own dialog, reading it from
 * PipeWire through a GStreamer pipeline. Starting, stopping and watching for the end run on
 * controlThread_, which is where source_, pipeline_, streamFd_ and audio_ are changed. Frames
 * arrive on GStreamer's streaming thread in OnNewSample, and desktop audio on the audio capture's
 * own thread. generation_ rises with each accepted start and each stop, so queued or delayed work
 * that carries an older number knows it is stale.
 */
#include "capture/screen/HVPortalScreenCapturer.h"

#include "capture/StreamUtils.h"
#include "capture/screen/DesktopAudioCapture.h"
#include "capture/screen/ScreenCaptureUtils.h"
#include "capture/screen/ScreenCastPortal.h"
#include "config/Configuration.h"
#include "log/Logger.h"
#include "rtc/base/Thread.h"
#include "rtc/base/Units.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <unistd.h>

#include <string>

namespace Halvoren {

namespace {

constexpr const char* kCategory = "ScreenCapture";
constexpr const char* kRestoreTokenKey = "ScreenCastRestoreToken";

} // namespace

HVPortalScreenCapturer::HVPortalScreenCapturer(SourceFactory factory)
    : factory_(std::move(factory)), controlThread_(RTC::Thread::Create())
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    controlThread_->SetName("screen-capture-portal");
    controlThread_->Start();
}

HVPortalScreenCapturer::~HVPortalScreenCapturer()
{
    StopCapture();
    controlThread_->Stop();
}

std::unique_ptr<ScreenCastSource> HVPortalScreenCapturer::MakeSource() const
{
    return factory_ ? factory_() : std::make_unique<ScreenCastPortal>();
}

void HVPortalScreenCapturer::List(uint32_t sourceType, const char* name, ListCompletion completion)
{
    // The source is made here and moved into the task, which therefore does not need this object.
    // It is separate from source_, so listing leaves a running share alone.
    RunList([source = MakeSource(), sourceType, name, completion = std::move(completion)] {
        const uint32_t types = source->AvailableSourceTypes();
        if (!types) {
            completion({}, "The desktop has no ScreenCast portal");
            return;
        }
        // Holds one entry at most, since the real choice is made in the desktop's dialog. A portal
        // that lacks the wanted type gives an empty list without an error.
        SourceList sources;
        if (types & sourceType)
            sources.emplace_back(kChosenSource, name);
        completion(std::move(sources), {});
    });
}

void HVPortalScreenCapturer::AvailableScreens(ListCompletion completion)
{
    List(ScreenCastSource::kMonitor, "Screen chosen on the desktop", std::move(completion));
}

void HVPortalScreenCapturer::AvailableWindows(ListCompletion completion)
{
    List(ScreenCastSource::kWindow, "Window chosen on the desktop", std::move(completion));
}

void HVPortalScreenCapturer::StartCapture(const ScreenshareSettings& settings)
{
    if (settings.params.sourceType != 0 && settings.params.sourceType != 1)
        return;
    // If this start is number 5 and a stop makes the counter 6 before the task runs, the task
    // compares 5 with 6 and returns. An unsupported source type has already returned above,
    // leaving a running capture untouched.
    const uint64_t generation = ++generation_;
    cancelled_ = false;
    controlThread_->PostTask([this, generation, settings] { StartOnControlThread(generation, settings); });
}

void HVPortalScreenCapturer::StopCapture()
{
    // Before the stop reaches the control thread: a start still queued there sees it is stale, and one
    // waiting for the desktop's answer stops waiting.
    ++generation_;
    cancelled_ = true;
    // Blocks until the pipeline is down, so it must not be called from a frame handler: the
    // control thread would wait for the streaming thread, which would be waiting here.
    controlThread_->BlockingCall([this] { StopOnControlThread(); });
}

bool HVPortalScreenCapturer::IsCapturing()
{
    // Asked on the thread that sets pipeline_, so it waits behind a start still in progress. It
    // stays true after the desktop ends the stream, until a stop or a new start clears the
    // pipeline.
    return controlThread_->BlockingCall([this] { return pipeline_ != nullptr; });
}

void HVPortalScreenCapturer::StartOnControlThread(uint64_t generation, const ScreenshareSettings& settings)
{
    if (generation != generation_)
        return;
    StopOnControlThread();
    cancelled_ = false;
    const bool window = settings.params.sourceType == 1;
    source_ = MakeSource();
    std::string error;
    const std::string token = Configuration::GetPropertyString(kRestoreTokenKey, "");
    auto stream = source_->Open(window ? ScreenCastSource::kWindow : ScreenCastSource::kMonitor,
                                !settings.params.hideCursor, token, cancelled_, error);
    // Open can last as long as the user takes to choose, so the generation is compared again. A
    // stream that comes too late still brings a descriptor, which is closed here because streamFd_
    // does not hold it yet.
    if (!stream || generation != generation_) {
        if (stream)
            ::close(stream->fd);
        else
            LOG(Logger::Error, kCategory, "Failed to start the portal's screen share: %s", error.c_str());
        CloseSource();
        return;
    }
    // A token is good for one restore: the portal hands a new one each time.
    if (!stream->restoreToken.empty())
        Configuration::SetPropertyString(kRestoreTokenKey, stream->restoreToken);

    // The box is set before the pipeline exists, because OnNewSample reads it on the streaming
    // thread.
    int boxWidth = 0, boxHeight = 0;
    StreamUtils::GetDimensionsForResolution(settings.params.video.resolution, boxWidth, boxHeight);
    boxWidth_ = boxWidth;
    boxHeight_ = boxHeight;
    endReported_ = false;
    // pipewiresrc connects on a duplicate; ours is closed once the pipeline has stopped. BGRx, as X11
    // delivers too (the alpha byte is not read): from a desktop's usual BGRx the conversion passes through.
    streamFd_ = stream->fd;
    // Descriptor 23 and node 57 give "pipewiresrc fd=23 path=57 ...". With max-buffers=2 and
    // drop=true a slow handler loses the oldest frames instead of holding up the source, and
    // sync=false hands frames over on arrival rather than by the clock.
    const std::string description = "pipewiresrc fd=" + std::to_string(stream->fd) + " path="
                                    + std::to_string(stream->node)
                                    + " always-copy=true ! videoconvert ! video/x-raw,format=BGRx ! "
                                      "appsink name=sink max-buffers=2 drop=true sync=false";
    GError* parseError = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &parseError);
    // gst_parse_launch can return a pipeline and an error together, so both are checked and both
    // are released.
    if (!pipeline || parseError) {
        LOG(Logger::Error, kCategory, "Failed to read the portal's stream: %s",
            parseError && parseError->message ? parseError->message : "no pipeline");
        if (parseError)
            g_error_free(parseError);
        if (pipeline)
            gst_object_unref(pipeline);
        CloseStreamFd();
        CloseSource();
        return;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* s, gpointer self) {
        return GstFlowReturn(OnNewSample(s, self));
    };
    callbacks.eos = &HVPortalScreenCapturer::OnEndOfStream;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_object_unref(sink);
    // A stream whose other end went (the desktop ended it) fails on GStreamer's thread: read there.
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer self) {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                GError* failure = nullptr;
                gst_message_parse_error(message, &failure, nullptr);
                LOG(Logger::Info, kCategory, "The portal's stream failed: %s",
                    failure && failure->message ? failure->message : "unknown error");
                if (failure)
                    g_error_free(failure);
                OnEndOfStream(nullptr, self);
            }
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
    // A change that is still under way does not count as a failure; if it fails later, the error
    // reaches the bus handler above. pipeline_ is set only after this check, so the failure path
    // releases the local pointer itself.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        LOG(Logger::Error, kCategory, "Failed to start reading the portal's stream");
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        CloseStreamFd();
        CloseSource();
        return;
    }
    pipeline_ = pipeline;
    WatchForEnd(generation);
    LOG(Logger::Info, kCategory, "Sharing the desktop's %s through the portal (PipeWire node %u, %dx%d)",
        window ? "window" : "screen", stream->node, stream->width, stream->height);
    if (settings.params.captureDesktopAudio) {
        audio_ = std::make_unique<DesktopAudioCapture>();
        // The result is not checked: without desktop audio the video share goes on. The handler is
        // fetched anew for each block.
        audio_->Start([this](const std::vector<uint8_t*>& planes, int format, int rate, int channels, uint64_t mask,
                             int frames, int64_t timeUs) {
            if (auto handler = OnAudioSegment())
                handler(planes, format, rate, channels, mask, frames, timeUs);
        });
    }
}

// Posts one look, which posts the next. The chain ends when the share is stopped, replaced by a
// newer start or reported as ended, so two starts never leave two chains running for long.
void HVPortalScreenCapturer::WatchForEnd(uint64_t generation)
{
    // Four looks a second: the desktop's own stop shows in the share within a quarter of a second.
    controlThread_->PostDelayedTask(
        [this, generation] {
            if (generation != generation_ || !source_ || !pipeline_)
                return;
            if (source_->HasEnded()) {
                OnEndOfStream(nullptr, this);
                return;
            }
            WatchForEnd(generation);
        },
        RTC::TimeDelta::Millis(250));
}

// Also clears the way for a new start, and does nothing when nothing runs. Audio goes first
// because its callback uses this object; the descriptor is closed after the pipeline that was
// given it, and the portal session last.
void HVPortalScreenCapturer::StopOnControlThread()
{
    if (audio_) {
        audio_->Stop();
        audio_.reset();
    }
    if (pipeline_) {
        // Waits for the streaming thread: no frame handler runs after this.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
    }
    CloseStreamFd();
    if (source_) {
        CloseSource();
        LOG(Logger::Info, kCategory, "The portal's screen share ended");
    }
}

void HVPortalScreenCapturer::CloseStreamFd()
{
    if (streamFd_ >= 0)
        ::close(streamFd_);
    // Forgetting the number keeps a second call from closing a descriptor that the system has
    // since given to something else.
    streamFd_ = -1;
}

void HVPortalScreenCapturer::CloseSource()
{
    if (source_)
        source_->Close();
    source_.reset();
}

// Returns GST_FLOW_OK even when a frame cannot be used, so that frame is skipped and the stream
// goes on.
int HVPortalScreenCapturer::OnNewSample(GstAppSink* sink, void* data)
{
    auto* self = static_cast<HVPortalScreenCapturer*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoFrame frame;
    auto handler = self->OnVideoFrame();
    // Mapping is the last condition, so the unmap below runs only for a frame that was mapped. The
    // pixels are valid until then, and the stride is passed along because rows may be longer than
    // width * 4 bytes.
    if (handler && buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        && gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        const auto* pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        ScreenCaptureUtils::DeliverBGRAInBox(handler, pixels,
                                             GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), GST_VIDEO_FRAME_WIDTH(&frame),
                                             GST_VIDEO_FRAME_HEIGHT(&frame), self->boxWidth_, self->boxHeight_,
                                             self->scratch_);
        gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Reached from the appsink's end of stream, a pipeline error or WatchForEnd, possibly on different
// threads; the atomic exchange lets just the first one through. It only reports: the pipeline
// stays until StopCapture or a new start takes it down.
void HVPortalScreenCapturer::OnEndOfStream(GstAppSink*, void* data)
{
    auto* self = static_cast<HVPortalScreenCapturer*>(data);
    // The desktop ended the stream (its own stop, or the shared window went): said once.
    if (self->endReported_.exchange(true))
        return;
    LOG(Logger::Info, kCategory, "The desktop ended the portal's stream");
    if (auto handler = self->OnWindowClosed())
        handler();
}

} // namespace Halvoren
