/*
 * Finds out where a texture holds visible pixels and turns that into a short list of rectangles to
 * draw. ReadIfUnknown copies the texture into a host-visible buffer and CoveredCells reduces the
 * bytes to a region of grid cells. DrawsIn then cuts that region to one part, lets FewDraws merge
 * the pieces and keeps the result for the next request. Invalidate drops both the region and the
 * kept lists, after which the texture has to be read again.
 */
#include "modules/Renderer/GuiTextureCoverage.h"

#include <QVulkanFunctions>
#include <algorithm>
#include <cstring>
#include <limits>

#include "log/Logger.h"
#include "render/Device.h"
#include "render/Texture.h"
#include "render/VulkanTools.h"

using namespace Halvoren;
using namespace Halvoren::Render;

QRegion CoveredCells(const uint8_t* rgba, int width, int height, qsizetype stride, int cell)
{
    QRegion covered;
    if (!rgba || width <= 0 || height <= 0 || cell <= 0)
        return covered;
    // Tests a half-open pixel range, x1 and y1 excluded. Comparing the four bytes as one word with
    // zero gives the same answer in either byte order.
    const auto anyPixel = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(rgba + y * stride);
            if (std::any_of(row + x0, row + x1, [](uint32_t pixel) { return pixel != 0; }))
                return true;
        }
        return false;
    };
    for (int y = 0; y < height; y += cell) {
        // Cells of a row join into runs: the region stays a few rectangles a band.
        int runStart = -1;
        // The loop takes one step past the right edge, where inside is false, so that a run
        // reaching the edge is closed too. With width 20 and cell 8, x goes 0, 8, 16, 24; if the
        // last two cells are covered, the step at 24 adds a rectangle from 8 that is min(24, 20) -
        // 8 = 12 wide.
        for (int x = 0;; x += cell) {
            const bool inside = x < width
                && anyPixel(std::max(0, x - 1), std::max(0, y - 1), std::min(width, x + cell + 1),
                            std::min(height, y + cell + 1));
            if (inside && runStart < 0)
                runStart = x;
            if (!inside && runStart >= 0) {
                covered |= QRect(runStart, y, std::min(x, width) - runStart, std::min(cell, height - y));
                runStart = -1;
            }
            if (x >= width)
                break;
        }
    }
    return covered;
}

std::vector<QRect> FewDraws(const QRegion& region, int mostDraws, qint64 drawCost)
{
    std::vector<QRect> rects(region.begin(), region.end());
    const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
    // The rectangles of a region do not overlap: what joining two adds is their bounds' area beyond theirs.
    while (rects.size() > 1) {
        size_t bestA = 0, bestB = 1;
        qint64 bestExtra = std::numeric_limits<qint64>::max();
        for (size_t a = 0; a < rects.size(); ++a)
            for (size_t b = a + 1; b < rects.size(); ++b) {
                // Two 8x8 cells with an 8 pixel gap between them have bounds of 24x8 = 192 pixels,
                // so joining them adds 192 - 128 = 64.
                const qint64 extra = area(rects[a] | rects[b]) - area(rects[a]) - area(rects[b]);
                if (extra < bestExtra) {
                    bestExtra = extra;
                    bestA = a;
                    bestB = b;
                }
            }
        // Both conditions must hold to stop: a cheap join is made even when the count is already
        // low, and a costly one is made while there are too many rectangles.
        if (bestExtra >= drawCost && int(rects.size()) <= mostDraws)
            break;
        rects[bestA] |= rects[bestB];
        // bestB is greater than bestA, so the erase does not shift the rectangle just enlarged.
        rects.erase(rects.begin() + qsizetype(bestB));
    }
    return rects;
}

const std::vector<QRect>& GuiTextureCoverage::DrawsIn(const QRect& part)
{
    const auto key = std::make_tuple(part.x(), part.y(), part.width(), part.height());
    auto it = draws_.find(key);
    if (it == draws_.end()) {
        // Views move rarely; a window whose parts keep changing does not keep them all.
        if (draws_.size() > 64)
            draws_.clear();
        it = draws_.emplace(key, FewDraws(region_.value_or(QRegion()) & part, kMostDraws, kDrawCost)).first;
    }
    // The reference points into the map. Adding other parts leaves it valid; Invalidate or the
    // clearing above ends it.
    return it->second;
}

void GuiTextureCoverage::ReadIfUnknown(const std::shared_ptr<Device>& device, Texture& texture, VkQueue queue)
{
    if (region_ || !device || texture.GetImage() == VK_NULL_HANDLE
        || texture.GetLayout() != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL)
        return;
    const uint32_t width = texture.GetWidth();
    const uint32_t height = texture.GetHeight();
    // The cast comes first so that the product is computed in 64 bits.
    const VkDeviceSize size = VkDeviceSize(width) * height * 4;
    if (size == 0)
        return;
    // The buffer is kept between reads and replaced only when the texture has outgrown it.
    if (readback_.buffer == VK_NULL_HANDLE || readback_.size < size) {
        readback_.Destroy();
        readback_.Create(device, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                         VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, size);
        if (readback_.buffer == VK_NULL_HANDLE)
            return;
    }
    QVulkanDeviceFunctions* f = device->deviceFunctions;
    // Frames still in flight sample the texture whose layout changes here.
    f->vkQueueWaitIdle(queue);
    VkCommandBuffer commands = device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true);
    if (commands == VK_NULL_HANDLE)
        return;
    texture.RecordSetLayout(commands, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkBufferImageCopy copy{};
    // The zeroed row length in the copy means tightly packed rows, which is why CoveredCells is
    // given a stride of width * 4.
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {width, height, 1};
    f->vkCmdCopyImageToBuffer(commands, texture.GetImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback_.buffer, 1,
                              &copy);
    VulkanTools::InsertBufferToHostBarrier(device.get(), commands, readback_.buffer);
    texture.RecordSetLayout(commands, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    // Returning here leaves region_ empty, so a later call tries the read again.
    if (device->FlushCommandBuffer(commands, queue, true) != VK_SUCCESS || readback_.Map() != VK_SUCCESS) {
        LOG(Logger::Warning, "Render", "The interface's coverage could not be read: it is composited whole");
        return;
    }
    region_ = CoveredCells(static_cast<const uint8_t*>(readback_.mapped), int(width), int(height), qsizetype(width) * 4,
                           kCell);
    readback_.UnMap();
    ++reads_;
    LOG(Logger::Debug, "Render", "Interface coverage read: %d rectangles", int(region_->rectCount()));
}
