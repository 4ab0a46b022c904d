// Screen and window capture on X11: screens are read from the root window (through XShm where the
// server offers it, GetImage otherwise), windows from their Composite pixmap, which holds the window's own
// pixels even where other windows cover it.
#include "rtc/desktop_capture/DesktopCaptureOptions.h"
#include "rtc/desktop_capture/DesktopCapturer.h"
#include "rtc/desktop_capture/DesktopFrame.h"
#include "rtc/desktop_capture/DesktopWindowList.h"
#include "rtc/desktop_capture/DesktopXDisplay.h"
#include "rtc/base/TimeUtils.h"

#include "log/Logger.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace Halvoren::RTC {

namespace {

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply* reply)
{
    return {reply, &std::free};
}

// Errors of requests we did not check land in the event queue; nothing here reads events, so drop
// them before they pile up.
void DropQueuedEvents(xcb_connection_t* c)
{
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c))
        std::free(event);
}

// Reads a drawable's pixels into a new frame. Thread: the capturer's.
class XImageReader {
public:
    XImageReader(std::shared_ptr<DesktopXDisplay> display, bool useShm)
        : display_(std::move(display)), useShm_(useShm && display_->hasShm())
    {
    }
    ~XImageReader() { ReleaseSegment(); }

    // Null when the server refused (the drawable went away or the rectangle left it).
    std::unique_ptr<DesktopFrame> Read(uint32_t drawable, const DesktopRect& rect)
    {
        auto frame = BasicDesktopFrame::Create(rect.size());
        if (!frame)
            return nullptr;
        const size_t rowBytes = size_t(rect.width()) * DesktopFrame::kBytesPerPixel;
        const size_t bytes = rowBytes * rect.height();
        xcb_connection_t* c = display_->connection();
        if (useShm_ && EnsureSegment(bytes)) {
            xcb_generic_error_t* error = nullptr;
            auto reply = Owned(xcb_shm_get_image_reply(
                c,
                xcb_shm_get_image(c, drawable, rect.left(), rect.top(), rect.width(), rect.height(), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
                &error));
            std::free(error);
            if (!reply)
                return nullptr;
            std::memcpy(frame->data(), shmData_, bytes);
            return frame;
        }
        xcb_generic_error_t* error = nullptr;
        auto reply = Owned(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, rect.left(), rect.top(), rect.width(),
                          rect.height(), ~0u),
            &error));
        std::free(error);
        if (!reply)
            return nullptr;
        if (size_t(xcb_get_image_data_length(reply.get())) < bytes) {
            LOG(Logger::Warning, "DesktopCapture", "X image shorter than %dx%d", rect.width(), rect.height());
            return nullptr;
        }
        std::memcpy(frame->data(), xcb_get_image_data(reply.get()), bytes);
        return frame;
    }

private:
    bool EnsureSegment(size_t bytes)
    {
        if (shmData_ && bytes <= shmSize_)
            return true;
        ReleaseSegment();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return FallBack("shmget failed");
        void* data = shmat(id, nullptr, 0);
        if (data == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return FallBack("shmat failed");
        }
        xcb_connection_t* c = display_->connection();
        const uint32_t segment = xcb_generate_id(c);
        xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, false));
        // Once the server holds it, the segment can be marked for removal: it goes when both detach.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            shmdt(data);
            return FallBack("the X server cannot attach our segment");
        }
        segment_ = segment;
        shmData_ = data;
        shmSize_ = bytes;
        return true;
    }

    bool FallBack(const char* why)
    {
        LOG(Logger::Warning, "DesktopCapture", "Shared memory capture unavailable (%s); using GetImage", why);
        useShm_ = false;
        return false;
    }

    void ReleaseSegment()
    {
        if (!shmData_)
            return;
        xcb_connection_t* c = display_->connection();
        std::free(xcb_request_check(c, xcb_shm_detach_checked(c, segment_)));
        shmdt(shmData_);
        shmData_ = nullptr;
        shmSize_ = 0;
    }

    const std::shared_ptr<DesktopXDisplay> display_;
    bool useShm_;
    uint32_t segment_ = 0;
    void* shmData_ = nullptr;
    size_t shmSize_ = 0;
};

// The parts both capturers share: reading, frame details and the updated region.
class X11CapturerBase : public DesktopCapturer {
public:
    explicit X11CapturerBase(const DesktopCaptureOptions& options)
        : display_(options.x_display()), reader_(display_, options.use_shared_memory()),
          detectUpdatedRegion_(options.detect_updated_region())
    {
    }

    void Start(Callback* callback) override { callback_ = callback; }

protected:
    void Deliver(Result result, std::unique_ptr<DesktopFrame> frame, int64_t startedUs)
    {
        DropQueuedEvents(display_->connection());
        if (!callback_)
            return;
        if (result != Result::SUCCESS || !frame) {
            previous_.reset();
            callback_->OnCaptureResult(result == Result::SUCCESS ? Result::ERROR_TEMPORARY : result, nullptr);
            return;
        }
        frame->set_dpi({display_->dpiX(), display_->dpiY()});
        frame->set_capturer_id(DesktopCapturerId::kX11CapturerLinux);
        if (detectUpdatedRegion_) {
            const DesktopRect whole = DesktopRect::MakeSize(frame->size());
            // The copy of the last frame is kept and overwritten: a fresh allocation per frame costs
            // more in page faults than the comparison itself.
            if (previous_ && previous_->size().equals(frame->size())) {
                *frame->mutable_updated_region() = DifferingBlocks(*previous_, *frame);
            } else {
                previous_ = BasicDesktopFrame::Create(frame->size());
                frame->mutable_updated_region()->SetRect(whole);
            }
            if (previous_)
                previous_->CopyPixelsFrom(*frame, {}, whole);
        } else {
            frame->mutable_updated_region()->SetRect(DesktopRect::MakeSize(frame->size()));
        }
        frame->set_capture_time_ms((TimeMicros() - startedUs) / 1000);
        callback_->OnCaptureResult(Result::SUCCESS, std::move(frame));
    }

    bool SupportedDepth(int depth, const char* what)
    {
        if (display_->IsBgraDepth(depth))
            return true;
        LOG(Logger::Error, "DesktopCapture", "Cannot capture %s: depth %d is not 32-bit BGRA", what, depth);
        return false;
    }

    const std::shared_ptr<DesktopXDisplay> display_;
    XImageReader reader_;
    Callback* callback_ = nullptr;

private:
    const bool detectUpdatedRegion_;
    std::unique_ptr<DesktopFrame> previous_;
};

// Thread: all calls on the capture thread.
class ScreenCapturerX11 final : public X11CapturerBase {
public:
    using X11CapturerBase::X11CapturerBase;

    bool GetSourceList(SourceList* sources) override
    {
        sources->clear();
        for (const Monitor& monitor : Monitors())
            sources->push_back({monitor.id, monitor.name, 0, monitor.id});
        if (sources->empty())
            sources->push_back({kFullDesktopScreenId, "Screen 1", 0, 0});
        return true;
    }

    bool SelectSource(SourceId id) override
    {
        if (id == kFullDesktopScreenId) {
            selected_ = id;
            return true;
        }
        for (const Monitor& monitor : Monitors())
            if (monitor.id == id) {
                selected_ = id;
                return true;
            }
        return false;
    }

    void CaptureFrame() override
    {
        const int64_t startedUs = TimeMicros();
        if (callback_)
            callback_->OnFrameCaptureStart();
        xcb_connection_t* c = display_->connection();
        auto root = Owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, display_->root()), nullptr));
        if (!root) {
            Deliver(Result::ERROR_TEMPORARY, nullptr, startedUs);
            return;
        }
        if (!SupportedDepth(root->depth, "the screen")) {
            Deliver(Result::ERROR_PERMANENT, nullptr, startedUs);
            return;
        }
        // The root follows mode changes; the monitor may have gone with one.
        DesktopRect rect = DesktopRect::MakeXYWH(0, 0, root->width, root->height);
        if (selected_ != kFullDesktopScreenId) {
            bool found = false;
            for (const Monitor& monitor : Monitors())
                if (monitor.id == selected_) {
                    rect.IntersectWith(monitor.rect);
                    found = true;
                }
            if (!found) {
                LOG(Logger::Warning, "DesktopCapture", "Screen %ld is gone", long(selected_));
                Deliver(Result::ERROR_PERMANENT, nullptr, startedUs);
                return;
            }
        }
        auto frame = rect.is_empty() ? nullptr : reader_.Read(display_->root(), rect);
        const Result result = frame ? Result::SUCCESS : Result::ERROR_TEMPORARY;
        if (frame)
            frame->set_top_left(rect.top_left());
        Deliver(result, std::move(frame), startedUs);
    }

private:
    struct Monitor {
        SourceId id;
        std::string name;
        DesktopRect rect;
    };

    // The active RandR monitors, each named by its first output (the ID the display list uses).
    std::vector<Monitor> Monitors()
    {
        std::vector<Monitor> monitors;
        if (!display_->hasRandR())
            return monitors;
        xcb_connection_t* c = display_->connection();
        auto reply = Owned(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, display_->root(), 1), nullptr));
        if (!reply)
            return monitors;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* info = it.data;
            if (xcb_randr_monitor_info_outputs_length(info) < 1)
                continue;
            Monitor monitor{SourceId(xcb_randr_monitor_info_outputs(info)[0]), {},
                            DesktopRect::MakeXYWH(info->x, info->y, info->width, info->height)};
            if (auto name = Owned(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, info->name), nullptr)))
                monitor.name.assign(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
            if (monitor.name.empty())
                monitor.name = "Screen " + std::to_string(monitors.size() + 1);
            monitors.push_back(std::move(monitor));
        }
        return monitors;
    }

    SourceId selected_ = kFullDesktopScreenId;
};

// Thread: all calls on the capture thread.
class WindowCapturerX11 final : public X11CapturerBase {
public:
    using X11CapturerBase::X11CapturerBase;
    ~WindowCapturerX11() override { Unredirect(); }

    bool GetSourceList(SourceList* sources) override { return GetWindowList(*display_, sources, true, true); }

    bool SelectSource(SourceId id) override
    {
        xcb_connection_t* c = display_->connection();
        if (id <= 0 || id > SourceId(UINT32_MAX)
            || !Owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, uint32_t(id)), nullptr)))
            return false;
        Unredirect();
        window_ = uint32_t(id);
        // Automatic redirection keeps the window on screen as before and gives it a pixmap of its own.
        if (display_->hasComposite()) {
            if (xcb_generic_error_t* error = xcb_request_check(
                    c, xcb_composite_redirect_window_checked(c, window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC)))
                std::free(error);
            else
                redirected_ = true;
        }
        return true;
    }

    bool FocusOnSelectedSource() override
    {
        if (!window_)
            return false;
        xcb_connection_t* c = display_->connection();
        // Ask the window manager to activate it (source 2: a pager, i.e. on the user's behalf), and raise
        // it ourselves for a desktop without one.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window_;
        message.type = display_->Atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, false, display_->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_configure_window_checked(c, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above));
        std::free(error);
        return !error;
    }

    void CaptureFrame() override
    {
        const int64_t startedUs = TimeMicros();
        if (callback_)
            callback_->OnFrameCaptureStart();
        if (!window_) {
            Deliver(Result::ERROR_PERMANENT, nullptr, startedUs);
            return;
        }
        const WindowState state = State();
        if (state != WindowState::Viewable) {
            Deliver(state == WindowState::Gone ? Result::ERROR_PERMANENT : Result::ERROR_TEMPORARY, nullptr, startedUs);
            return;
        }
        xcb_connection_t* c = display_->connection();
        uint32_t drawable = window_;
        uint32_t pixmap = 0;
        if (redirected_) {
            pixmap = xcb_generate_id(c);
            if (xcb_generic_error_t* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window_, pixmap))) {
                std::free(error);
                // It went away or was unmapped since we looked.
                Deliver(State() == WindowState::Gone ? Result::ERROR_PERMANENT : Result::ERROR_TEMPORARY, nullptr,
                        startedUs);
                return;
            }
            drawable = pixmap;
        }
        std::unique_ptr<DesktopFrame> frame;
        Result result = Result::ERROR_TEMPORARY;
        if (auto geometry = Owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, drawable), nullptr))) {
            if (!SupportedDepth(geometry->depth, "the window")) {
                result = Result::ERROR_PERMANENT;
            } else {
                frame = reader_.Read(drawable, DesktopRect::MakeXYWH(0, 0, geometry->width, geometry->height));
                if (frame) {
                    result = Result::SUCCESS;
                    if (auto position = Owned(xcb_translate_coordinates_reply(
                            c, xcb_translate_coordinates(c, window_, display_->root(), 0, 0), nullptr)))
                        frame->set_top_left({position->dst_x, position->dst_y});
                }
            }
        }
        if (pixmap)
            xcb_free_pixmap(c, pixmap);
        if (!frame && result == Result::ERROR_TEMPORARY && State() == WindowState::Gone)
            result = Result::ERROR_PERMANENT;
        Deliver(result, std::move(frame), startedUs);
    }

private:
    enum class WindowState { Gone, Hidden, Viewable };

    WindowState State()
    {
        xcb_connection_t* c = display_->connection();
        auto attributes = Owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window_), nullptr));
        if (!attributes)
            return WindowState::Gone;
        return attributes->map_state == XCB_MAP_STATE_VIEWABLE ? WindowState::Viewable : WindowState::Hidden;
    }

    void Unredirect()
    {
        if (!redirected_)
            return;
        xcb_connection_t* c = display_->connection();
        // The window may be gone already; the error is expected then.
        std::free(xcb_request_check(c, xcb_composite_unredirect_window_checked(c, window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
        redirected_ = false;
    }

    uint32_t window_ = 0;
    bool redirected_ = false;
};

} // namespace

// The defaults of a capturer with no sources to list, select or focus.
DesktopCapturer::~DesktopCapturer() = default;

bool DesktopCapturer::GetSourceList(SourceList*)
{
    return false;
}

bool DesktopCapturer::SelectSource(SourceId)
{
    return false;
}

bool DesktopCapturer::FocusOnSelectedSource()
{
    return false;
}

std::unique_ptr<DesktopCapturer> DesktopCapturer::CreateScreenCapturer(const DesktopCaptureOptions& options)
{
    if (!options.x_display())
        return nullptr;
    return std::make_unique<ScreenCapturerX11>(options);
}

std::unique_ptr<DesktopCapturer> DesktopCapturer::CreateWindowCapturer(const DesktopCaptureOptions& options)
{
    if (!options.x_display())
        return nullptr;
    return std::make_unique<WindowCapturerX11>(options);
}

DesktopCaptureOptions DesktopCaptureOptions::CreateDefault()
{
    DesktopCaptureOptions options;
    options.set_x_display(DesktopXDisplay::Create());
    return options;
}

} // namespace Halvoren::RTC
