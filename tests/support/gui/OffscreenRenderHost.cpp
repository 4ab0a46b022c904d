/*
 * Renders frames into images in memory instead of a window's swap chain, driving the same kind of
 * hooks, and hands the pixels back. A frame announces itself through the hooks, records the
 * image's command buffers again if they are marked, submits the uploads and then the pass, and
 * waits for the GPU. That wait is what allows each image's command buffers, semaphore and fence to
 * be reused by its next frame, and the target to be read straight afterwards. Requests for
 * preferred render settings are only written down, and the format stays the one given at
 * construction.
 */
#include "support/gui/OffscreenRenderHost.h"

#include <QVulkanFunctions>
#include <cstring>

#include "render/Buffer.h"
#include "render/Device.h"
#include "render/VulkanTools.h"
#include "windows/VulkanWindow/SwapChainRules.h"

using namespace Halvoren::Render;

namespace Halvoren::Test {

namespace {

// Four floats per pixel, so values outside 0 to 1 survive and nothing is rounded to eight bits.
// ReadPixels() copies texels straight into Pixel, whose layout must match this format.
constexpr VkFormat kFormat = VK_FORMAT_R32G32B32A32_SFLOAT;
// What a frame's pass reads or writes: vertex and index input, uniforms and images in the shaders, the target.
constexpr VkPipelineStageFlags kDrawStages = VK_PIPELINE_STAGE_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_VERTEX_SHADER_BIT
    | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;

} // namespace

// Creates the render pass before the images, since each framebuffer is made for that pass and for
// its own target's view.
OffscreenRenderHost::OffscreenRenderHost(std::shared_ptr<Device> device, VkExtent2D extent, uint32_t imageCount,
                                         VkColorSpaceKHR colorSpace)
    : device_(std::move(device)), extent_(extent), surfaceFormat_{kFormat, colorSpace}
{
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    // Where both families are the same, the two handles name one queue; the semaphore between the
    // two submits holds in either case.
    f->vkGetDeviceQueue(d, device_->queueFamilyIndices.graphics, 0, &graphicsQueue_);
    f->vkGetDeviceQueue(d, device_->queueFamilyIndices.transfer, 0, &transferQueue_);

    VkResult result = VK_SUCCESS;
    // The pass leaves the target in the transfer source layout, the one ReadPixels() names in its
    // copy. The two must change together.
    renderPass_ = CreateColourRenderPass(f, d, kFormat, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, *GetRenderPassDependencies(),
                                         &result);

    for (uint32_t i = 0; i < imageCount; ++i) {
        auto image = std::make_unique<Image>();
        bool recreated = false;
        image->target.CreateOrUpdateEmpty(extent_.width, extent_.height, device_, kFormat,
                                          VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, recreated);
        VkImageView view = image->target.GetImageView();
        VkFramebufferCreateInfo framebufferInfo{};
        framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        framebufferInfo.renderPass = renderPass_;
        framebufferInfo.attachmentCount = 1;
        framebufferInfo.pAttachments = &view;
        framebufferInfo.width = extent_.width;
        framebufferInfo.height = extent_.height;
        framebufferInfo.layers = 1;
        f->vkCreateFramebuffer(d, &framebufferInfo, nullptr, &image->framebuffer);
        VkSemaphoreCreateInfo semaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, nullptr, 0};
        f->vkCreateSemaphore(d, &semaphoreInfo, nullptr, &image->transferFinished);
        // Created unsignalled, because RenderFrame() submits with the fence first and resets it
        // only after waiting.
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO, nullptr, 0};
        f->vkCreateFence(d, &fenceInfo, nullptr, &image->fence);
        images_.push_back(std::move(image));
    }
    SetSwapChainShape({imageCount, extent_, 1.0});
}

// Always holds a value, so the constructor can dereference the result. The second dependency makes
// the pass's colour writes visible to the copy, which is why ReadPixels() has no image barrier of
// its own.
std::optional<std::vector<VkSubpassDependency>> OffscreenRenderHost::GetRenderPassDependencies() const
{
    // Earlier work on the queue (uploads recorded into the pass's own buffer, the last read-back)
    // before this pass, and the pass before the read-back.
    return std::vector<VkSubpassDependency>{
        {VK_SUBPASS_EXTERNAL, 0, VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
         kDrawStages, VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
         VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_UNIFORM_READ_BIT | VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT
             | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
         0},
        {0, VK_SUBPASS_EXTERNAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
         VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, 0},
    };
}

OffscreenRenderHost::~OffscreenRenderHost()
{
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    // Vulkan forbids destroying objects the GPU still uses, and a frame that failed between its
    // two submits has not been waited for.
    f->vkDeviceWaitIdle(d);
    for (auto& image : images_) {
        f->vkDestroyFramebuffer(d, image->framebuffer, nullptr);
        f->vkDestroySemaphore(d, image->transferFinished, nullptr);
        f->vkDestroyFence(d, image->fence, nullptr);
        // Each command buffer must go back to the pool it came from: uploads to the transfer pool,
        // the pass to the general one.
        if (image->transfer)
            f->vkFreeCommandBuffers(d, device_->transferCommandPool, 1, &image->transfer);
        if (image->render)
            f->vkFreeCommandBuffers(d, device_->commandPool, 1, &image->render);
    }
    // The targets go after the framebuffers that refer to their views.
    images_.clear();
    f->vkDestroyRenderPass(d, renderPass_, nullptr);
}

// Replaces both command buffers of an image. The old ones may be freed only when the GPU has
// finished with them, which the fence wait of the image's last frame ensures.
bool OffscreenRenderHost::Record(uint32_t imageIndex)
{
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    Image& image = *images_[imageIndex];
    // Cleared before the hooks run, so a request for recording made inside one of them stands and
    // the next frame records again.
    image.reRecord = false;
    if (image.transfer)
        f->vkFreeCommandBuffers(d, device_->transferCommandPool, 1, &image.transfer);
    image.transfer = device_->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, device_->transferCommandPool, true);
    if (!image.transfer)
        return false;
    // Listeners must be connected directly: a queued one would run after the buffer has been
    // ended.
    Q_EMIT GetRenderHooks()->OnTransferRecording(imageIndex, &image.transfer);
    f->vkEndCommandBuffer(image.transfer);

    if (image.render)
        f->vkFreeCommandBuffers(d, device_->commandPool, 1, &image.render);
    image.render = device_->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true);
    if (!image.render)
        return false;
    GetRenderHooks()->RecordRenderPass(f, &image.render, imageIndex, renderPass_, image.framebuffer, extent_, qmlReady_);
    return f->vkEndCommandBuffer(image.render) == VK_SUCCESS;
}

// Renders one frame and returns true once the GPU has finished it, so ReadPixels() may follow at
// once. An image index out of range, a failed recording, submit or wait gives false.
bool OffscreenRenderHost::RenderFrame(uint32_t imageIndex, bool isRenderPassUpdated)
{
    if (imageIndex >= images_.size())
        return false;
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    Image& image = *images_[imageIndex];
    Q_EMIT GetRenderHooks()->WillRecreateSwapChainIfNeeded();
    Q_EMIT GetRenderHooks()->WillRender(imageIndex, isRenderPassUpdated);
    // Tested after both signals, so a listener that asks for a recording in WillRender gets it in
    // this same frame.
    if (image.reRecord && !Record(imageIndex))
        return false;

    // Taking the list empties it, so each added upload is submitted once. With two added, three
    // buffers go out, the image's own last; the next frame without additions submits one.
    std::vector<VkCommandBuffer> transfers = std::exchange(image.extraTransfers, {});
    transfers.push_back(image.transfer);
    lastTransferSubmitCount_ = static_cast<uint32_t>(transfers.size());
    VkSubmitInfo transferSubmit{};
    transferSubmit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    transferSubmit.commandBufferCount = lastTransferSubmitCount_;
    transferSubmit.pCommandBuffers = transfers.data();
    transferSubmit.signalSemaphoreCount = 1;
    // The pass waits for this signal in every frame, so the upload submit takes place even when no
    // listener recorded anything.
    transferSubmit.pSignalSemaphores = &image.transferFinished;
    if (f->vkQueueSubmit(transferQueue_, 1, &transferSubmit, VK_NULL_HANDLE) != VK_SUCCESS)
        return false;

    // The pass may begin earlier but is held at these stages until the uploads are done, so no
    // shader reads a half-written image.
    const VkPipelineStageFlags waitStage = kDrawStages;
    VkSubmitInfo renderSubmit{};
    renderSubmit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    renderSubmit.waitSemaphoreCount = 1;
    renderSubmit.pWaitSemaphores = &image.transferFinished;
    renderSubmit.pWaitDstStageMask = &waitStage;
    renderSubmit.commandBufferCount = 1;
    renderSubmit.pCommandBuffers = &image.render;
    if (f->vkQueueSubmit(graphicsQueue_, 1, &renderSubmit, image.fence) != VK_SUCCESS)
        return false;
    // However long the software driver takes (its first draws compile the pipelines): a frame given up
    // on would leave its fence and command buffers in use for the next one. A driver that never ends
    // one is the test's time-out.
    if (f->vkWaitForFences(d, 1, &image.fence, VK_TRUE, UINT64_MAX) != VK_SUCCESS)
        return false;
    // A fence must be unsignalled when it is submitted again.
    f->vkResetFences(d, 1, &image.fence);
    return true;
}

// Returns the rows without padding, pixel x,y at y * width + x: in a target 4 wide, pixel 1,1 is
// element 5. Empty on a bad index or a failure. The image must have been rendered before, as only
// the pass brings it into the layout the copy expects.
std::vector<OffscreenRenderHost::Pixel> OffscreenRenderHost::ReadPixels(uint32_t imageIndex)
{
    std::vector<Pixel> pixels;
    if (imageIndex >= images_.size())
        return pixels;
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    Buffer readback;
    readback.Create(device_, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                    VkDeviceSize(extent_.width) * extent_.height * sizeof(Pixel));
    VkCommandBuffer commands = device_->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true);
    // The zero row length and image height left here mean tightly packed rows, which the single
    // memcpy below relies on.
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {extent_.width, extent_.height, 1};
    f->vkCmdCopyImageToBuffer(commands, images_[imageIndex]->target.GetImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                              readback.buffer, 1, &region);
    // Host-coherent memory alone is not enough: the copy's writes also need a barrier to the host
    // before the CPU reads them.
    VulkanTools::InsertBufferToHostBarrier(device_.get(), commands, readback.buffer);
    if (device_->FlushCommandBuffer(commands, graphicsQueue_, true) != VK_SUCCESS || readback.Map() != VK_SUCCESS)
        return pixels;
    pixels.resize(size_t(extent_.width) * extent_.height);
    std::memcpy(pixels.data(), readback.mapped, pixels.size() * sizeof(Pixel));
    readback.UnMap();
    return pixels;
}

VideoFrameFormat OffscreenRenderHost::GetRenderFrameFormat() const
{
    return RenderUtils::GetVideoFrameFormat(surfaceFormat_, false);
}

Halvoren::VideoColorCharacteristics OffscreenRenderHost::GetRenderColorCharacteristics() const
{
    return RenderUtils::GetColorCharacteristicsForFormat(surfaceFormat_);
}

// Keeps each request in order of arrival and changes nothing else, so the reported frame format
// stays as it was.
void OffscreenRenderHost::UpdatePreferredRenderSettings(VideoFrameController* controller,
                                                        const WindowRenderSettings& settings)
{
    settingsRequests_.emplace_back(controller, settings);
}

// Comes from the swap chain rules and not from surfaceFormat_, so the answer does not depend on
// this host's own target.
std::vector<VideoFrameFormat> OffscreenRenderHost::GetSupportedFrameFormats() const
{
    return SwapChainRules::SupportedFrameFormats();
}

VideoFrameFormat OffscreenRenderHost::GetBestFrameFormat(const Halvoren::VideoColorCharacteristics& colour) const
{
    return SwapChainRules::BestFrameFormat(colour);
}

// The buffer goes out with the next frame of that image, ahead of the image's own uploads, so it
// must be ended and stay alive until that frame is done. This host never frees it. An index out of
// range is ignored.
void OffscreenRenderHost::AddToTransferQueueBeforeRender(VkCommandBuffer commandBuffer, uint32_t imageIndex)
{
    if (imageIndex < images_.size())
        images_[imageIndex]->extraTransfers.push_back(commandBuffer);
}

// Only marks the images; the recording happens in each one's next RenderFrame(). A negative index
// marks all: with three images, -1 marks 0, 1 and 2, while 1 marks only the second and 5 none.
void OffscreenRenderHost::RequestRenderPassRecording(int imageIndex)
{
    for (size_t i = 0; i < images_.size(); ++i) {
        if (imageIndex < 0 || size_t(imageIndex) == i)
            images_[i]->reRecord = true;
    }
}

} // namespace Halvoren::Test
