#pragma once

namespace Halvoren::RTC {

// A Y, U, V buffer's planes in memory someone else holds: the view only reads them. What keeps that
// memory alive (and how the kind converts) is the deriving class's business.
template <class Interface, typename Pixel>
class PlanarView : public Interface {
public:
    PlanarView(int width, int height, const Pixel* y, int stride_y, const Pixel* u, int stride_u, const Pixel* v,
               int stride_v)
        : width_(width), height_(height), y_(y), u_(u), v_(v), strideY_(stride_y), strideU_(stride_u),
          strideV_(stride_v)
    {
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    const Pixel* DataY() const override { return y_; }
    const Pixel* DataU() const override { return u_; }
    const Pixel* DataV() const override { return v_; }
    int StrideY() const override { return strideY_; }
    int StrideU() const override { return strideU_; }
    int StrideV() const override { return strideV_; }

private:
    const int width_;
    const int height_;
    const Pixel* const y_;
    const Pixel* const u_;
    const Pixel* const v_;
    const int strideY_;
    const int strideU_;
    const int strideV_;
};

} // namespace Halvoren::RTC
