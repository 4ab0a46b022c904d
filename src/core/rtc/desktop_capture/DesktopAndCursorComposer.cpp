#include "rtc/desktop_capture/DesktopAndCursorComposer.h"

#include "rtc/desktop_capture/DesktopCaptureOptions.h"
#include "rtc/desktop_capture/DesktopFrame.h"
#include "rtc/desktop_capture/DesktopXDisplay.h"

#include "log/Logger.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>

namespace Halvoren::RTC {

DesktopAndCursorComposer::DesktopAndCursorComposer(std::unique_ptr<DesktopCapturer> capturer,
                                                   const DesktopCaptureOptions& options)
    : capturer_(std::move(capturer)), display_(options.x_display())
{
}

DesktopAndCursorComposer::~DesktopAndCursorComposer() = default;

void DesktopAndCursorComposer::Start(DesktopCapturer::Callback* callback)
{
    callback_ = callback;
    if (capturer_)
        capturer_->Start(this);
}

void DesktopAndCursorComposer::CaptureFrame()
{
    if (capturer_)
        capturer_->CaptureFrame();
    else if (callback_)
        callback_->OnCaptureResult(Result::ERROR_PERMANENT, nullptr);
}

bool DesktopAndCursorComposer::GetSourceList(SourceList* sources)
{
    return capturer_ && capturer_->GetSourceList(sources);
}

bool DesktopAndCursorComposer::SelectSource(SourceId id)
{
    return capturer_ && capturer_->SelectSource(id);
}

bool DesktopAndCursorComposer::FocusOnSelectedSource()
{
    return capturer_ && capturer_->FocusOnSelectedSource();
}

void DesktopAndCursorComposer::OnFrameCaptureStart()
{
    if (callback_)
        callback_->OnFrameCaptureStart();
}

void DesktopAndCursorComposer::OnCaptureResult(Result result, std::unique_ptr<DesktopFrame> frame)
{
    if (frame)
        DrawCursor(*frame);
    if (callback_)
        callback_->OnCaptureResult(result, std::move(frame));
}

void DesktopAndCursorComposer::DrawCursor(DesktopFrame& frame)
{
    if (!display_ || !display_->hasXFixes())
        return;
    xcb_connection_t* c = display_->connection();
    std::unique_ptr<xcb_xfixes_get_cursor_image_reply_t, decltype(&std::free)> cursor(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr), &std::free);
    if (!cursor)
        return;
    const int width = cursor->width;
    const int height = cursor->height;
    if (xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get()) < width * height) {
        LOG(Logger::Warning, "DesktopCapture", "Cursor image shorter than %dx%d", width, height);
        return;
    }
    const uint32_t* image = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    // The pointer position is on the root; the frame may start elsewhere on it.
    DesktopRect where = DesktopRect::MakeXYWH(cursor->x - cursor->xhot - frame.top_left().x,
                                              cursor->y - cursor->yhot - frame.top_left().y, width, height);
    const DesktopRect unclipped = where;
    where.IntersectWith(DesktopRect::MakeSize(frame.size()));
    if (where.is_empty())
        return;
    for (int row = where.top(); row < where.bottom(); ++row) {
        const uint32_t* source = image + size_t(row - unclipped.top()) * width + (where.left() - unclipped.left());
        uint8_t* target = frame.GetFrameDataAtPos({where.left(), row});
        for (int col = 0; col < where.width(); ++col, target += DesktopFrame::kBytesPerPixel) {
            // XFixes hands premultiplied ARGB: over = cursor + target × (1 − alpha), saturated in case a
            // cursor's colour exceeds its alpha.
            const uint32_t pixel = source[col];
            const uint32_t keep = 255 - (pixel >> 24);
            for (int channel = 0; channel < 3; ++channel) {
                const uint32_t over = ((pixel >> (8 * channel)) & 0xff) + (target[channel] * keep + 127) / 255;
                target[channel] = uint8_t(std::min(over, 255u));
            }
        }
    }
    frame.set_may_contain_cursor(true);
    frame.mutable_updated_region()->AddRect(where);
}

} // namespace Halvoren::RTC

