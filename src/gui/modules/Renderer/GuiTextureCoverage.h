#pragma once

#include <QRegion>
#include <cstdint>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <vector>
#include <vulkan/vulkan.h>

#include "render/Buffer.h"

namespace Halvoren::Render {
class Device;
class Texture;
} // namespace Halvoren::Render

// The cells of a premultiplied RGBA8 image that hold anything: a cell is in the region when a pixel
// within one pixel of it is not fully transparent (all four bytes 0), so that a filtered sample at
// its edge is covered too. Transparent pixels add nothing to the "over" composite.
QRegion CoveredCells(const uint8_t* rgba, int width, int height, qsizetype stride, int cell);

// Rectangles that cover the region in at most mostDraws draws: neighbours are joined into their bounds
// while that costs fewer pixels than a draw (drawCost), and always beyond mostDraws. A software
// driver's fixed cost for each draw outweighs thousands of pixels.
std::vector<QRect> FewDraws(const QRegion& region, int mostDraws, qint64 drawCost);

// Where a window's interface texture holds anything, read back from the device once the scene
// stands still, so that frames drawn in parts composite the interface only there. GUI thread only.
class GuiTextureCoverage {
public:
    static constexpr int kCell = 8;
    // lavapipe spends about as much on a draw of its own as on blending a few thousand pixels.
    static constexpr int kMostDraws = 4;
    static constexpr qint64 kDrawCost = 16384;

    // The texture's contents changed (a scene render, a new texture): the coverage is read again.
    void Invalidate()
    {
        region_.reset();
        draws_.clear();
    }
    bool Known() const { return region_.has_value(); }
    // The draws that composite the interface inside a part (FewDraws), kept while the coverage holds:
    // the parts are the same views' places frame after frame. Only while Known().
    const std::vector<QRect>& DrawsIn(const QRect& part);
    // Reads the texture (in SHADER_READ_ONLY_OPTIMAL, idle on the queue) unless its coverage is known.
    // It is left in that layout. On a failure the coverage stays unknown (everything is composited).
    void ReadIfUnknown(const std::shared_ptr<Halvoren::Render::Device>& device, Halvoren::Render::Texture& texture,
                       VkQueue queue);
    void Release() { readback_.Destroy(); }
    // How many times the texture was read back.
    uint64_t ReadCount() const { return reads_; }

private:
    std::optional<QRegion> region_;
    std::map<std::tuple<int, int, int, int>, std::vector<QRect>> draws_; // by part: x, y, width, height
    Halvoren::Render::Buffer readback_;
    uint64_t reads_ = 0;
};
