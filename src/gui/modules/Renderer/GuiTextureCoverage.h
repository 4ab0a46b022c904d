#pragma once

#include <QRegion>
#include <cstdint>
#include <memory>
#include <optional>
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

// Where a window's interface texture holds anything, read back from the device once the scene
// stands still, so that frames drawn in parts composite the interface only there. GUI thread only.
class GuiTextureCoverage {
public:
    static constexpr int kCell = 8;

    // The texture's contents changed (a scene render, a new texture): the coverage is read again.
    void Invalidate() { region_.reset(); }
    const std::optional<QRegion>& Region() const { return region_; }
    // Reads the texture (in SHADER_READ_ONLY_OPTIMAL, idle on the queue) unless its coverage is known.
    // It is left in that layout. On a failure the coverage stays unknown (everything is composited).
    void ReadIfUnknown(const std::shared_ptr<Halvoren::Render::Device>& device, Halvoren::Render::Texture& texture,
                       VkQueue queue);
    void Release() { readback_.Destroy(); }

private:
    std::optional<QRegion> region_;
    Halvoren::Render::Buffer readback_;
};
