/*
 * Records a frame's render pass by emitting signals whose listeners add the draws, gathers the
 * rectangles that changed between frames, and creates the one-attachment pass to record into.
 * Damage piles up in AddDamage until TakeDamage hands it over and starts afresh. When
 * RecordRenderPass redraws parts, part_ holds the current one during the emission, and ClipScissor
 * reads it to cut a listener's scissor down.
 */
#include "modules/Renderer/VulkanRenderHost.h"

#include <QRect>
#include <QVulkanFunctions>
#include <utility>

// An empty list of parts means the whole image here, while an empty list from TakeDamage means
// that no change was reported.
void RenderHooks::RecordRenderPass(QVulkanDeviceFunctions* f, VkCommandBuffer* commands, uint32_t imageIndex,
                                   VkRenderPass pass, VkFramebuffer framebuffer, VkExtent2D extent, bool qmlReady,
                                   const std::vector<VkRect2D>& parts)
{
    VkClearValue clear{};
    VkRenderPassBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = pass;
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, extent};
    if (!parts.empty()) {
        // The parts' bounds: what lies outside is neither loaded nor stored.
        QRect bounds;
        // A default QRect is null and uniting with it yields the other rectangle, so the origin is
        // not drawn in. Parts of 20x20 at (10,10) and 30x10 at (100,50) give 120x50 at (10,10).
        for (const VkRect2D& part : parts)
            bounds |= QRect(part.offset.x, part.offset.y, int(part.extent.width), int(part.extent.height));
        begin.renderArea = {{bounds.x(), bounds.y()}, {uint32_t(bounds.width()), uint32_t(bounds.height())}};
    }
    begin.clearValueCount = 1;
    begin.pClearValues = &clear;
    f->vkCmdBeginRenderPass(*commands, &begin, VK_SUBPASS_CONTENTS_INLINE);
    const auto draw = [&] {
        for (int z = 0; z < kRenderLayerCount; ++z)
            Q_EMIT OnRenderPassRecording(imageIndex, commands, z);
        if (qmlReady)
            Q_EMIT OnRenderPassRecordingGui(imageIndex, commands);
    };
    if (parts.empty())
        draw();
    // The parts do not overlap and each draw is clipped to its own, so all are cleared by one command
    // before any draw, rather than by one between each part's draws.
    if (!parts.empty()) {
        // A pass that keeps its contents ignores the clear value given at its begin, so the parts
        // need this explicit clear to transparent.
        const VkClearAttachment attachment{VK_IMAGE_ASPECT_COLOR_BIT, 0, clear};
        std::vector<VkClearRect> rects;
        for (const VkRect2D& part : parts)
            rects.push_back({part, 0, 1});
        f->vkCmdClearAttachments(*commands, 1, &attachment, uint32_t(rects.size()), rects.data());
    }
    for (const VkRect2D& part : parts) {
        part_ = part;
        draw();
    }
    // Left set, the last part would go on clipping scissors in the next recording of a whole
    // image.
    part_.reset();
    f->vkCmdEndRenderPass(*commands);
}

bool RenderHooks::ClipScissor(VkRect2D& scissor) const
{
    if (!part_)
        return true;
    // A 100x100 scissor at (0,0) against a 50x50 part at (80,90) leaves 20x10 at (80,90). With no
    // overlap the caller's scissor is left untouched.
    const QRect clipped = QRect(scissor.offset.x, scissor.offset.y, int(scissor.extent.width), int(scissor.extent.height))
        & QRect(part_->offset.x, part_->offset.y, int(part_->extent.width), int(part_->extent.height));
    if (clipped.isEmpty())
        return false;
    scissor = {{clipped.x(), clipped.y()}, {uint32_t(clipped.width()), uint32_t(clipped.height())}};
    return true;
}

void RenderHooks::AddDamage(const VkRect2D& rect)
{
    if (rect.extent.width > 0 && rect.extent.height > 0)
        damage_.push_back(rect);
}

std::optional<std::vector<VkRect2D>> RenderHooks::TakeDamage()
{
    // Both members are reset before either return, so rectangles gathered beside a DamageAll are
    // dropped with it and do not leak into the next frame.
    std::vector<VkRect2D> damage = std::exchange(damage_, {});
    if (std::exchange(damagedAll_, false))
        return std::nullopt;
    return damage;
}

VkRenderPass CreateColourRenderPass(QVulkanDeviceFunctions* f, VkDevice device, VkFormat format, VkImageLayout finalLayout,
                                    const std::vector<VkSubpassDependency>& dependencies, VkResult* result,
                                    bool keepContents)
{
    VkAttachmentDescription attachment{};
    attachment.format = format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    attachment.loadOp = keepContents ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // Loading needs the layout the image is really in; UNDEFINED lets the driver discard the old
    // pixels, which is fine just before a clear.
    attachment.initialLayout = keepContents ? finalLayout : VK_IMAGE_LAYOUT_UNDEFINED;
    attachment.finalLayout = finalLayout;
    VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colorRef;
    VkRenderPassCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = 1;
    info.pAttachments = &attachment;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = uint32_t(dependencies.size());
    info.pDependencies = dependencies.data();
    VkRenderPass pass = VK_NULL_HANDLE;
    *result = f->vkCreateRenderPass(device, &info, nullptr, &pass);
    return *result == VK_SUCCESS ? pass : VK_NULL_HANDLE;
}
