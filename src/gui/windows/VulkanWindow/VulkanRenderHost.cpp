#include "windows/VulkanWindow/VulkanRenderHost.h"

#include <QVulkanFunctions>

void RenderHooks::RecordRenderPass(QVulkanDeviceFunctions* f, VkCommandBuffer* commands, uint32_t imageIndex,
                                   VkRenderPass pass, VkFramebuffer framebuffer, VkExtent2D extent, bool qmlReady)
{
    VkClearValue clear{};
    VkRenderPassBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = pass;
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, extent};
    begin.clearValueCount = 1;
    begin.pClearValues = &clear;
    f->vkCmdBeginRenderPass(*commands, &begin, VK_SUBPASS_CONTENTS_INLINE);
    for (int z = 0; z < kRenderLayerCount; ++z)
        Q_EMIT OnRenderPassRecording(imageIndex, commands, z);
    if (qmlReady)
        Q_EMIT OnRenderPassRecordingGui(imageIndex, commands);
    f->vkCmdEndRenderPass(*commands);
}

VkRenderPass CreateColourRenderPass(QVulkanDeviceFunctions* f, VkDevice device, VkFormat format, VkImageLayout finalLayout,
                                    const std::vector<VkSubpassDependency>& dependencies, VkResult* result)
{
    VkAttachmentDescription attachment{};
    attachment.format = format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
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
