#include "rtc/desktop_capture/DesktopFrame.h"

#include <algorithm>
#include <cstring>

namespace Halvoren::RTC {

DesktopFrame::DesktopFrame(DesktopSize size, int stride, uint8_t* data) : size_(size), stride_(stride), data_(data) {}

DesktopFrame::~DesktopFrame() = default;

void DesktopFrame::CopyPixelsFrom(const DesktopFrame& source, const DesktopVector& sourcePos,
                                  const DesktopRect& destRect)
{
    DesktopRect dest = destRect;
    dest.IntersectWith(DesktopRect::MakeSize(size_));
    // Clip to the source as well, keeping the two positions in step.
    DesktopRect sourceRect = DesktopRect::MakeXYWH(sourcePos.x + (dest.left() - destRect.left()),
                                                   sourcePos.y + (dest.top() - destRect.top()), dest.width(),
                                                   dest.height());
    const DesktopRect unclipped = sourceRect;
    sourceRect.IntersectWith(DesktopRect::MakeSize(source.size()));
    if (sourceRect.is_empty())
        return;
    dest = DesktopRect::MakeXYWH(dest.left() + (sourceRect.left() - unclipped.left()),
                                 dest.top() + (sourceRect.top() - unclipped.top()), sourceRect.width(),
                                 sourceRect.height());
    const size_t rowBytes = size_t(dest.width()) * kBytesPerPixel;
    for (int row = 0; row < dest.height(); ++row)
        std::memcpy(GetFrameDataAtPos({dest.left(), dest.top() + row}),
                    source.GetFrameDataAtPos({sourceRect.left(), sourceRect.top() + row}), rowBytes);
}

void DesktopFrame::CopyFrameInfoFrom(const DesktopFrame& other)
{
    top_left_ = other.top_left_;
    dpi_ = other.dpi_;
    updatedRegion_ = other.updatedRegion_;
    captureTimeMs_ = other.captureTimeMs_;
    capturerId_ = other.capturerId_;
    pixelFormat_ = other.pixelFormat_;
    mayContainCursor_ = other.mayContainCursor_;
}

BasicDesktopFrame::BasicDesktopFrame(DesktopSize size, std::unique_ptr<uint8_t[]> pixels)
    : DesktopFrame(size, size.width() * kBytesPerPixel, pixels.get()), pixels_(std::move(pixels))
{
}

BasicDesktopFrame::~BasicDesktopFrame() = default;

std::unique_ptr<BasicDesktopFrame> BasicDesktopFrame::Create(DesktopSize size)
{
    // X11 limits a drawable to 32767 on a side; anything larger is not a screen or window.
    if (size.is_empty() || size.width() > 32767 || size.height() > 32767)
        return nullptr;
    auto pixels = std::make_unique_for_overwrite<uint8_t[]>(size_t(size.width()) * size.height() * kBytesPerPixel);
    return std::unique_ptr<BasicDesktopFrame>(new BasicDesktopFrame(size, std::move(pixels)));
}

std::unique_ptr<DesktopFrame> BasicDesktopFrame::CopyOf(const DesktopFrame& frame)
{
    auto copy = Create(frame.size());
    if (!copy)
        return nullptr;
    copy->CopyPixelsFrom(frame, {}, DesktopRect::MakeSize(frame.size()));
    copy->CopyFrameInfoFrom(frame);
    return copy;
}

DesktopRegion DifferingBlocks(const DesktopFrame& previous, const DesktopFrame& current)
{
    constexpr int kBlock = 32;
    DesktopRegion region;
    if (!previous.size().equals(current.size())) {
        region.SetRect(DesktopRect::MakeSize(current.size()));
        return region;
    }
    const int width = current.size().width();
    const int height = current.size().height();
    for (int top = 0; top < height; top += kBlock) {
        const int bottom = std::min(top + kBlock, height);
        for (int left = 0; left < width; left += kBlock) {
            const int right = std::min(left + kBlock, width);
            const size_t rowBytes = size_t(right - left) * DesktopFrame::kBytesPerPixel;
            for (int row = top; row < bottom; ++row) {
                if (std::memcmp(previous.GetFrameDataAtPos({left, row}), current.GetFrameDataAtPos({left, row}),
                                rowBytes)
                    != 0) {
                    region.AddRect(DesktopRect::MakeLTRB(left, top, right, bottom));
                    break;
                }
            }
        }
    }
    return region;
}

} // namespace Halvoren::RTC
