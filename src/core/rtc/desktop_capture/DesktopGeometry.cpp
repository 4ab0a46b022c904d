#include "rtc/desktop_capture/DesktopGeometry.h"

#include <algorithm>

namespace Halvoren::RTC {

void DesktopRect::IntersectWith(const DesktopRect& rect)
{
    left_ = std::max(left_, rect.left_);
    top_ = std::max(top_, rect.top_);
    right_ = std::min(right_, rect.right_);
    bottom_ = std::min(bottom_, rect.bottom_);
    if (is_empty())
        *this = DesktopRect();
}

void DesktopRegion::AddRect(const DesktopRect& rect)
{
    if (rect.is_empty())
        return;
    // Blocks found left to right on one band join the previous rectangle.
    if (!rects_.empty()) {
        DesktopRect& last = rects_.back();
        if (last.top() == rect.top() && last.bottom() == rect.bottom() && last.right() == rect.left()) {
            last = DesktopRect::MakeLTRB(last.left(), last.top(), rect.right(), last.bottom());
            return;
        }
    }
    rects_.push_back(rect);
}

void DesktopRegion::IntersectWith(const DesktopRect& rect)
{
    for (DesktopRect& r : rects_)
        r.IntersectWith(rect);
    std::erase_if(rects_, [](const DesktopRect& r) { return r.is_empty(); });
}

void DesktopRegion::Translate(int32_t dx, int32_t dy)
{
    for (DesktopRect& r : rects_)
        r.Translate(dx, dy);
}

DesktopRect DesktopRegion::Bounds() const
{
    if (rects_.empty())
        return {};
    DesktopRect bounds = rects_.front();
    for (const DesktopRect& r : rects_)
        bounds = DesktopRect::MakeLTRB(std::min(bounds.left(), r.left()), std::min(bounds.top(), r.top()),
                                       std::max(bounds.right(), r.right()), std::max(bounds.bottom(), r.bottom()));
    return bounds;
}

} // namespace Halvoren::RTC
