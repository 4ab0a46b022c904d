/*
 * Turns a target's place in logical pixels into the viewport and scissor of a Vulkan draw in
 * physical pixels, and decides whether the fill behind a frame can be left out. MakeVideoFrameDraw
 * serves the frame and its background alike, and FrameHidesBackground compares two such draws by
 * the pixels they cover. It is plain arithmetic on the arguments, with no state kept.
 */
#include "modules/Renderer/VideoFrameRenderPass.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

template<typename Size>
int MaxTargetSize(const VideoFrameRenderPassRecordingParameters& parameters, Size size)
{
    int largest = 0;
    for (const auto& target : parameters.targets)
        largest = std::max(largest, static_cast<int>(size(target)));
    // The fraction is dropped from each size before the ratio is applied: widths 100.7 and 80 at
    // ratio 1.5 give 100 * 1.5 = 150. Without targets the result is 0.
    return static_cast<int>(float(largest) * parameters.devicePixelRatio);
}

// The pixels [first, last) along one axis whose centres lie in [from, to) and in the scissor's span.
std::pair<long, long> CoveredPixels(float from, float to, int32_t scissorFrom, uint32_t scissorSize)
{
    // Pixel n has its centre at n + 0.5, so the first one at or after from is ceil(from - 0.5):
    // 10.5 gives pixel 10 and 10.6 gives 11.
    const long first = std::max<long>(std::lround(std::ceil(double(from) - 0.5)), scissorFrom);
    const long last = std::min<long>(std::lround(std::ceil(double(to) - 0.5)), long(scissorFrom) + long(scissorSize));
    return {first, std::max(first, last)};
}

bool Covers(std::pair<long, long> outer, std::pair<long, long> inner)
{
    return inner.first == inner.second || (outer.first <= inner.first && outer.second >= inner.second);
}

} // namespace

int VideoFrameRenderPassRecordingParameters::GetMaxTargetWidth() const
{
    return MaxTargetSize(*this, [](const auto& target) { return target.width; });
}

int VideoFrameRenderPassRecordingParameters::GetMaxTargetHeight() const
{
    return MaxTargetSize(*this, [](const auto& target) { return target.height; });
}

QRectF PhysicalTargetRect(const VideoFrameRenderPassRecordingTargetParameters& target, float devicePixelRatio)
{
    return {target.x * devicePixelRatio, target.y * devicePixelRatio, target.width * devicePixelRatio,
            target.height * devicePixelRatio};
}

std::optional<VideoFrameDraw> MakeVideoFrameDraw(const QRectF& viewportRect,
                                                 const VideoFrameRenderPassRecordingTargetParameters& target,
                                                 float devicePixelRatio)
{
    if (viewportRect.width() <= 0 || viewportRect.height() <= 0)
        return std::nullopt;
    const QRectF rect = PhysicalTargetRect(target, devicePixelRatio);
    // std::round rounds halves away from zero.
    long x = std::lround(rect.x() + target.clipX * devicePixelRatio);
    long y = std::lround(rect.y() + target.clipY * devicePixelRatio);
    long width = std::lround(target.clipWidth * devicePixelRatio);
    long height = std::lround(target.clipHeight * devicePixelRatio);
    // Vulkan allows no negative scissor offset, so the part left of the window comes off the
    // width: x = -30 with width 100 becomes x = 0 with width 70.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (width <= 0 || height <= 0)
        return std::nullopt;
    VideoFrameDraw draw;
    // The viewport is not cut along with the scissor: it sets the picture's scale, and a smaller
    // one would squeeze it.
    draw.viewport = {float(viewportRect.x()), float(viewportRect.y()), float(viewportRect.width()),
                     float(viewportRect.height()), 0.0f, 1.0f};
    draw.scissor = {{int32_t(x), int32_t(y)}, {uint32_t(width), uint32_t(height)}};
    return draw;
}

bool FrameHidesBackground(const VideoFrameDraw& frame, const VideoFrameDraw& background)
{
    const auto span = [](const VideoFrameDraw& draw, bool horizontal) {
        return horizontal ? CoveredPixels(draw.viewport.x, draw.viewport.x + draw.viewport.width, draw.scissor.offset.x,
                                          draw.scissor.extent.width)
                          : CoveredPixels(draw.viewport.y, draw.viewport.y + draw.viewport.height, draw.scissor.offset.y,
                                          draw.scissor.extent.height);
    };
    const auto backgroundX = span(background, true), backgroundY = span(background, false);
    // Nothing of the background would be drawn at all.
    if (backgroundX.first == backgroundX.second || backgroundY.first == backgroundY.second)
        return true;
    // A frame from y 218.75 to 781.25 covers rows 219 to 780, so over a background of rows 0 to
    // 999 it leaves bars and the answer is false.
    return Covers(span(frame, true), backgroundX) && Covers(span(frame, false), backgroundY);
}
