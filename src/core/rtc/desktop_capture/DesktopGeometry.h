#pragma once

#include <cstdint>
#include <vector>

namespace Halvoren::RTC {

struct DesktopVector {
    int32_t x = 0;
    int32_t y = 0;
    bool equals(const DesktopVector& other) const { return x == other.x && y == other.y; }
    bool operator==(const DesktopVector&) const = default;
};

struct DesktopSize {
    int32_t width_ = 0;
    int32_t height_ = 0;
    constexpr DesktopSize() = default;
    constexpr DesktopSize(int32_t width, int32_t height) : width_(width), height_(height) {}
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool is_empty() const { return width_ <= 0 || height_ <= 0; }
    bool equals(const DesktopSize& other) const { return width_ == other.width_ && height_ == other.height_; }
    bool operator==(const DesktopSize&) const = default;
};

// Left and top inclusive, right and bottom exclusive.
class DesktopRect {
public:
    constexpr DesktopRect() = default;
    static DesktopRect MakeSize(const DesktopSize& size) { return DesktopRect(0, 0, size.width(), size.height()); }
    static DesktopRect MakeXYWH(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        return DesktopRect(x, y, x + width, y + height);
    }
    static DesktopRect MakeLTRB(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        return DesktopRect(left, top, right, bottom);
    }

    int32_t left() const { return left_; }
    int32_t top() const { return top_; }
    int32_t right() const { return right_; }
    int32_t bottom() const { return bottom_; }
    int32_t width() const { return right_ - left_; }
    int32_t height() const { return bottom_ - top_; }
    DesktopVector top_left() const { return {left_, top_}; }
    DesktopSize size() const { return {width(), height()}; }
    bool is_empty() const { return left_ >= right_ || top_ >= bottom_; }
    bool Contains(const DesktopRect& rect) const
    {
        return rect.left_ >= left_ && rect.right_ <= right_ && rect.top_ >= top_ && rect.bottom_ <= bottom_;
    }
    bool ContainsPoint(const DesktopVector& point) const
    {
        return point.x >= left_ && point.x < right_ && point.y >= top_ && point.y < bottom_;
    }
    void IntersectWith(const DesktopRect& rect);
    void Translate(int32_t dx, int32_t dy)
    {
        left_ += dx;
        right_ += dx;
        top_ += dy;
        bottom_ += dy;
    }
    bool equals(const DesktopRect& other) const { return *this == other; }
    bool operator==(const DesktopRect&) const = default;

private:
    constexpr DesktopRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom)
    {
    }
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
};

// A set of rectangles (not merged beyond joining neighbours on one row of blocks; consumers only ask
// for the rectangles and for emptiness).
class DesktopRegion {
public:
    DesktopRegion() = default;
    explicit DesktopRegion(const DesktopRect& rect) { AddRect(rect); }

    void Clear() { rects_.clear(); }
    bool is_empty() const { return rects_.empty(); }
    void SetRect(const DesktopRect& rect)
    {
        Clear();
        AddRect(rect);
    }
    void AddRect(const DesktopRect& rect);
    void IntersectWith(const DesktopRect& rect);
    void Translate(int32_t dx, int32_t dy);
    // The smallest rectangle holding the whole region (empty for an empty region).
    DesktopRect Bounds() const;
    const std::vector<DesktopRect>& rects() const { return rects_; }

private:
    std::vector<DesktopRect> rects_;
};

} // namespace Halvoren::RTC
