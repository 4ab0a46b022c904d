#pragma once

#include "rtc/desktop_capture/DesktopGeometry.h"

#include <cstdint>
#include <memory>

namespace Halvoren::RTC {

// Four-character pixel format codes, first character in the least significant byte.
constexpr uint32_t MakeDesktopFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Which capturer made a frame.
namespace DesktopCapturerId {
constexpr uint32_t kUnknown = 0;
constexpr uint32_t kX11CapturerLinux = MakeDesktopFourCC('X', '1', '1', ' ');
} // namespace DesktopCapturerId

// A captured picture: 4 bytes a pixel, bytes B, G, R, A in memory (alpha undefined unless a cursor was
// drawn), rows `stride` bytes apart. Owned by whoever holds the unique_ptr; not shared between threads.
class DesktopFrame {
public:
    static constexpr int kBytesPerPixel = 4;
    static constexpr uint32_t kPixelFormatARGB = MakeDesktopFourCC('A', 'R', 'G', 'B');

    virtual ~DesktopFrame();
    DesktopFrame(const DesktopFrame&) = delete;
    DesktopFrame& operator=(const DesktopFrame&) = delete;

    const DesktopSize& size() const { return size_; }
    int stride() const { return stride_; }
    uint8_t* data() const { return data_; }
    uint8_t* GetFrameDataAtPos(const DesktopVector& pos) const
    {
        return data_ + size_t(stride_) * pos.y + size_t(kBytesPerPixel) * pos.x;
    }
    // The capturers here make kPixelFormatARGB only; a frame handed in from elsewhere may carry a
    // packed 10-bit code ("XR30", "XB30").
    uint32_t pixel_format() const { return pixelFormat_; }
    void set_pixel_format(uint32_t code) { pixelFormat_ = code; }

    // Where the frame's top left corner lies on the desktop.
    DesktopRect rect() const { return DesktopRect::MakeXYWH(top_left_.x, top_left_.y, size_.width(), size_.height()); }
    const DesktopVector& top_left() const { return top_left_; }
    void set_top_left(const DesktopVector& top_left) { top_left_ = top_left; }

    // Dots per inch of the screen the frame came from.
    const DesktopVector& dpi() const { return dpi_; }
    void set_dpi(const DesktopVector& dpi) { dpi_ = dpi; }

    // The part that changed since the capturer's previous frame, in frame coordinates.
    const DesktopRegion& updated_region() const { return updatedRegion_; }
    DesktopRegion* mutable_updated_region() { return &updatedRegion_; }

    // How long the capture took.
    int64_t capture_time_ms() const { return captureTimeMs_; }
    void set_capture_time_ms(int64_t ms) { captureTimeMs_ = ms; }

    uint32_t capturer_id() const { return capturerId_; }
    void set_capturer_id(uint32_t id) { capturerId_ = id; }

    // Set once a cursor composer has drawn the pointer into the pixels.
    bool may_contain_cursor() const { return mayContainCursor_; }
    void set_may_contain_cursor(bool value) { mayContainCursor_ = value; }

    // Copies the rectangle from another frame of the same layout (clipped to both frames).
    void CopyPixelsFrom(const DesktopFrame& source, const DesktopVector& sourcePos, const DesktopRect& destRect);
    void CopyFrameInfoFrom(const DesktopFrame& other);

protected:
    DesktopFrame(DesktopSize size, int stride, uint8_t* data);

private:
    const DesktopSize size_;
    const int stride_;
    uint8_t* const data_;
    DesktopVector top_left_;
    DesktopVector dpi_;
    DesktopRegion updatedRegion_;
    int64_t captureTimeMs_ = 0;
    uint32_t capturerId_ = DesktopCapturerId::kUnknown;
    bool mayContainCursor_ = false;
    uint32_t pixelFormat_ = kPixelFormatARGB;
};

// A frame that owns its pixels (rows packed, stride = width × 4).
class BasicDesktopFrame final : public DesktopFrame {
public:
    // Null for an empty or impossible size.
    static std::unique_ptr<BasicDesktopFrame> Create(DesktopSize size);
    // Pixels, position, DPI, region, times and flags; null when the size is impossible.
    static std::unique_ptr<DesktopFrame> CopyOf(const DesktopFrame& frame);
    ~BasicDesktopFrame() override;

private:
    BasicDesktopFrame(DesktopSize size, std::unique_ptr<uint8_t[]> pixels);

    std::unique_ptr<uint8_t[]> pixels_;
};

// The blocks (32 × 32) whose pixels differ between two frames of one size.
DesktopRegion DifferingBlocks(const DesktopFrame& previous, const DesktopFrame& current);

} // namespace Halvoren::RTC
