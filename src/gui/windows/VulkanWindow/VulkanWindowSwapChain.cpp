// The swap chain's life: the device and its queues, the surface's formats, the chain made again with
// its images, passes, framebuffers and synchronisation, its release, and a lost device found on a fence.
#include "windows/VulkanWindow/VulkanWindowSwapChain.h"

#include <QVulkanFunctions>
#include <QVulkanInstance>
#include <QWindow>
#include <cstring>
#include <string>

#include "NativeWindowUtils.h"
#include "log/Logger.h"
#include "modules/Renderer/VulkanRenderHost.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "render/VulkanTools.h"
#include "windows/VulkanWindow/SwapChainRules.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {

// Packs the format into the low 32 bits and the colour space into the high 32, so one atomic can
// hold the pair. Format 97 with colour space 1000104002 (0x3B9C6042) becomes 0x3B9C604200000061.
// Each enum passes through uint32_t before it is widened, so a sign bit cannot spread into the
// other half. GetSurfaceFormat takes the value apart again and must keep the same layout.
uint64_t PackFormat(VkSurfaceFormatKHR format)
{
    return uint64_t(uint32_t(format.format)) | (uint64_t(uint32_t(format.colorSpace)) << 32);
}

} // namespace

VulkanWindowSwapChain::VulkanWindowSwapChain(QWindow& window, std::shared_ptr<VulkanContext> context)
    : window_(window), context_(std::move(context))
{
}

// Release destroys the chain's objects through device_, so a chain made on the old device has to
// be released before this call replaces it.
void VulkanWindowSwapChain::SetDevice(std::shared_ptr<Device> device)
{
    device_ = std::move(device);
    // Both queues are cleared before the null check, so without a device no handle of the previous
    // one stays behind.
    graphicsQueue_ = transferQueue_ = VK_NULL_HANDLE;
    if (!device_)
        return;
    // Both calls take queue 0 of their family. When the graphics and transfer families are the
    // same, both handles name the same queue, and submissions to it need common external
    // synchronisation.
    device_->deviceFunctions->vkGetDeviceQueue(device_->logicalDevice, device_->queueFamilyIndices.graphics, 0,
                                               &graphicsQueue_);
    device_->deviceFunctions->vkGetDeviceQueue(device_->logicalDevice, device_->queueFamilyIndices.transfer, 0,
                                               &transferQueue_);
}

// The default argument is evaluated where Check is called, so the logged file is the caller's, to
// match the line it passes. Any result other than VK_SUCCESS counts as a failure, including
// positive status codes such as VK_INCOMPLETE; a caller that accepts one must test for it first.
bool VulkanWindowSwapChain::Check(VkResult result, int line, const char* function, std::source_location where)
{
    if (result == VK_SUCCESS)
        return true;
    const char* file = where.file_name();
    // Only the part after the last slash is logged; a path without a slash is kept whole.
    if (const char* slash = std::strrchr(file, '/'))
        file = slash + 1;
    VulkanTools::LogVkResult(result, file, line, function);
    return false;
}

// False does not mean success: other errors are logged and also give false. Only
// VK_ERROR_DEVICE_LOST resets the context's device and returns true.
bool VulkanWindowSwapChain::CheckDeviceLost(VkResult result)
{
    if (result == VK_SUCCESS)
        return false;
    Check(result, __LINE__, "CheckDeviceLost");
    if (result != VK_ERROR_DEVICE_LOST)
        return false;
    LOG(Logger::Warning, "Render", "Device lost");
    context_->ResetDevice();
    return true;
}

// Returns true at once when nothing was submitted with the fence, so a fence that no submission
// will signal cannot block the thread for good. The caller sets inUse when it submits; this method
// clears it but does not reset the fence itself.
bool VulkanWindowSwapChain::WaitForFence(VkFence fence, bool& inUse, bool handleDeviceLoss)
{
    if (!inUse || fence == VK_NULL_HANDLE)
        return true;
    const VkResult result = device_->deviceFunctions->vkWaitForFences(device_->logicalDevice, 1, &fence, VK_TRUE, UINT64_MAX);
    // Cleared before the result is looked at, so a failed wait is not repeated on the same fence,
    // for example when Release comes by later.
    inUse = false;
    if (result != VK_SUCCESS) {
        if (handleDeviceLoss)
            CheckDeviceLost(result);
        return false;
    }
    return true;
}

// On false the command buffer was not queued and stays with the caller. Valid indices run from 0
// to one below the number of locks: with three images, index 3 is dropped.
bool VulkanWindowSwapChain::QueueTransfer(VkCommandBuffer commandBuffer, uint32_t imageIndex)
{
    if (imageIndex >= imageLocks_.size()) {
        LOG(Logger::Warning, "Render", "Transfer for image %u of %zu dropped", imageIndex, imageLocks_.size());
        return false;
    }
    // The lock covers only this image's list, so uploads for different images do not hold each
    // other up.
    std::lock_guard lock(*imageLocks_[imageIndex]);
    extraTransferBuffers_[imageIndex].push_back(commandBuffer);
    return true;
}

// Takes the locks one after another, never two together. The answer is a snapshot: another thread
// may queue a transfer for an image already passed.
bool VulkanWindowSwapChain::HasQueuedTransfers()
{
    for (size_t i = 0; i < imageLocks_.size(); ++i) {
        std::lock_guard lock(*imageLocks_[i]);
        if (!extraTransferBuffers_[i].empty())
            return true;
    }
    return false;
}

bool VulkanWindowSwapChain::WishNeedsNewSwapChain(uint32_t bitDepth, const VideoColorCharacteristics& colour)
{
    // Runs the formats offered now against the one in use, with the same alpha and EDR inputs that
    // Recreate uses for its choice. The query is made with logging off, so asking often does not
    // fill the log with format lists.
    const bool needed = SwapChainRules::WishNeedsNewSwapChain(
        RefreshSupportedSurfaceFormats(surface_, false), GetSurfaceFormat(), bitDepth,
        window_.format().alphaBufferSize() > 0, colour, NativeWindowUtils::SupportsEDR(window_.winId()));
    if (!needed)
        LOG(Logger::Debug, "Render", "The surface has no better format for the wish; the swap chain stays");
    return needed;
}

// An empty list stands for a missing surface, device or entry point and for a failed query alike,
// and Recreate then finds no format to choose. The order that UsableSurfaceFormats returns is
// kept.
std::vector<VkSurfaceFormatKHR> VulkanWindowSwapChain::RefreshSupportedSurfaceFormats(VkSurfaceKHR surface, bool logged)
{
    if (surface == VK_NULL_HANDLE || !device_ || !context_->vkGetPhysicalDeviceSurfaceFormatsKHR)
        return {};
    // The usual two calls: the first asks for the count alone, the second fills an array of that
    // size.
    uint32_t count = 0;
    if (!Check(context_->vkGetPhysicalDeviceSurfaceFormatsKHR(device_->physicalDevice, surface, &count, nullptr), __LINE__,
               "RefreshSupportedSurfaceFormats"))
        return {};
    std::vector<VkSurfaceFormatKHR> formats(count);
    const VkResult result =
        context_->vkGetPhysicalDeviceSurfaceFormatsKHR(device_->physicalDevice, surface, &count, formats.data());
    // VK_INCOMPLETE means the list grew between the two calls; the entries that fitted are still
    // valid and are used. It is tested here because Check would log it as a failure.
    if (result != VK_SUCCESS && result != VK_INCOMPLETE) {
        Check(result, __LINE__, "RefreshSupportedSurfaceFormats");
        return {};
    }
    // The second call writes back how many entries it filled. If the list shrank from 5 to 4, the
    // fifth would otherwise remain as a zeroed format.
    formats.resize(count);
    auto describe = [](const std::vector<VkSurfaceFormatKHR>& list) {
        std::string text = "surface formats (" + std::to_string(list.size()) + "):";
        for (const VkSurfaceFormatKHR& f : list)
            text += " [" + VulkanTools::FormatToString(f.format) + " " + VulkanTools::ColorSpaceToString(f.colorSpace) + "]";
        return text;
    };
    if (logged)
        LOG(Logger::Debug, "Render", "%s: all %s", device_->properties.deviceName, describe(formats).c_str());
    formats = SwapChainRules::UsableSurfaceFormats(std::move(formats), window_.format().alphaBufferSize() > 0);
    if (logged)
        LOG(Logger::Info, "Render", "%s: supported %s", device_->properties.deviceName, describe(formats).c_str());
    return formats;
}

// Everything that can fail without touching the old chain comes first: surface, entry points,
// format, capabilities and extent. An early return up to there leaves the old chain and its
// objects in place. From vkCreateSwapchainKHR on the old chain is given up, whether or not the new
// one works out.
void VulkanWindowSwapChain::Recreate(uint32_t bitDepth, const VideoColorCharacteristics& colour)
{
    // Looked up each time, since the window may have a different surface than at the last call.
    surface_ = QVulkanInstance::surfaceForWindow(&window_);
    if (surface_ == VK_NULL_HANDLE || !device_)
        return;
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    // Lets all submitted work finish, so that nothing on the GPU still uses the images and buffers
    // about to be replaced.
    f->vkDeviceWaitIdle(d);
    if (!context_->vkGetPhysicalDeviceSurfaceFormatsKHR || !context_->vkGetPhysicalDeviceSurfaceCapabilitiesKHR)
        return;

    LOG(Logger::Debug, "Render", "Recreating swap chain");
    const bool windowAlpha = window_.format().alphaBufferSize() > 0;
    const auto chosen = SwapChainRules::BestSurfaceFormat(RefreshSupportedSurfaceFormats(surface_), bitDepth, windowAlpha,
                                                          colour, NativeWindowUtils::SupportsEDR(window_.winId()));
    if (!chosen) {
        // Retried when the surface or the wish changes, not logged again for every frame.
        if (!std::exchange(noFormatLogged_, true))
            LOG(Logger::Error, "Render", "The surface offers no usable format; no swap chain");
        return;
    }
    // A usable format was found, so a later lack of one is logged again.
    noFormatLogged_ = false;
    LOG(Logger::Info, "Render", "Selected surface format: %s %s", VulkanTools::FormatToString(chosen->format).c_str(),
        VulkanTools::ColorSpaceToString(chosen->colorSpace).c_str());

    // Queried afresh because the current extent and the allowed range follow the window.
    VkSurfaceCapabilitiesKHR capabilities{};
    if (!Check(context_->vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device_->physicalDevice, surface_, &capabilities),
               __LINE__, "RecreateSwapChain"))
        return;
    const qreal pixelRatio = window_.devicePixelRatio();
    const auto extent = SwapChainRules::Extent(capabilities, window_.size(), pixelRatio);
    if (!extent)
        return; // a zero-size surface keeps the chain it has
    // Extent and pixel ratio are stored as a pair, so that GetPixelRatio tells which ratio
    // GetExtent was worked out with.
    swapChainExtent_ = *extent;
    pixelRatio_ = pixelRatio;

    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = surface_;
    // This is a minimum; the driver may create more images, which is why the real count is read
    // back below.
    info.minImageCount = SwapChainRules::ImageCount(capabilities);
    info.imageFormat = chosen->format;
    info.imageColorSpace = chosen->colorSpace;
    info.imageExtent = *extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Identity is preferred. Where the surface does not support it, its current transform is
    // passed on, because a transform outside supportedTransforms is not allowed.
    info.preTransform = (capabilities.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
        ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
        : capabilities.currentTransform;
    info.compositeAlpha = SwapChainRules::CompositeAlpha(capabilities.supportedCompositeAlpha, windowAlpha,
                                                         VulkanTools::GetFormatBitDepth(chosen->format, true) > 0
                                                             && chosen->format != VK_FORMAT_B8G8R8_UNORM);
    // FIFO is the one present mode every Vulkan surface must support, so no query or fallback is
    // needed.
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    // Handing over the old chain lets the driver reuse its resources, but also retires it, even
    // when the creation fails. It still has to be destroyed by the application.
    info.oldSwapchain = swapChain_;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    const VkResult result = device_->vkCreateSwapchainKHR(d, &info, nullptr, &created);
    if (result != VK_SUCCESS)
        LOG(Logger::Error, "Render", "Failed to create swap chain: %d", int(result));
    // The old chain goes only after the creation call that names it, and before swapChain_ takes
    // the new handle: Release destroys whatever swapChain_ holds, so in the other order it would
    // destroy the new chain.
    if (swapChain_ != VK_NULL_HANDLE)
        Release();
    swapChain_ = created;
    if (created == VK_NULL_HANDLE)
        return;
    ++swapChainCreations_;
    // Must be stored before the passes are made, because CreateRenderPasses reads its attachment
    // format back through GetSurfaceFormat.
    selectedSurfaceFormat_.store(PackFormat(*chosen));
    outdated_ = false;

    uint32_t count = 0;
    Check(device_->vkGetSwapchainImagesKHR(d, swapChain_, &count, nullptr), __LINE__, "RecreateSwapChain");
    std::vector<VkImage> swapImages(count);
    Check(device_->vkGetSwapchainImagesKHR(d, swapChain_, &count, swapImages.data()), __LINE__, "RecreateSwapChain");
    imageCount_ = count;
    // The passes come before the loop below, which needs renderPass_ for each framebuffer. A maker
    // that was set replaces the default passes.
    const bool passMade = makeRenderPasses_ ? makeRenderPasses_() : CreateRenderPasses(RenderPassDependencies());

    // Fresh entries have whole set to false, so no image of the new chain counts as holding an
    // earlier frame.
    images_.assign(count, Image{});
    bool complete = passMade;
    for (uint32_t i = 0; i < count; ++i) {
        Image& image = images_[i];
        image.image = swapImages[i];
        VkImageViewCreateInfo viewInfo{};
        viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        viewInfo.image = image.image;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = chosen->format;
        viewInfo.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B,
                               VK_COMPONENT_SWIZZLE_A};
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // The &= does not short-circuit: after a failure the remaining objects are still
        // attempted, and the one that failed stays null, which Release skips.
        complete &= Check(f->vkCreateImageView(d, &viewInfo, nullptr, &image.view), __LINE__, "RecreateSwapChain");
        // Created signalled, in step with fenceInUse starting as false: no submission is pending
        // on it yet.
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO, nullptr, VK_FENCE_CREATE_SIGNALED_BIT};
        complete &= Check(f->vkCreateFence(d, &fenceInfo, nullptr, &image.fence), __LINE__, "RecreateSwapChain");
        // Without a view or a pass there is nothing to build a framebuffer from, so the call is
        // left out instead of being given null handles.
        if (image.view && renderPass_) {
            VkFramebufferCreateInfo framebufferInfo{};
            framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
            framebufferInfo.renderPass = renderPass_;
            framebufferInfo.attachmentCount = 1;
            framebufferInfo.pAttachments = &image.view;
            framebufferInfo.width = extent->width;
            framebufferInfo.height = extent->height;
            framebufferInfo.layers = 1;
            complete &= Check(f->vkCreateFramebuffer(d, &framebufferInfo, nullptr, &image.framebuffer), __LINE__,
                              "RecreateSwapChain");
        }
    }
    // Back to 0, because the new frames_ may be shorter: an index of 3 from a four-image chain
    // would lie outside a chain of three.
    currentFrame_ = 0;
    frames_.assign(count, SynchronizationFrame{});
    for (SynchronizationFrame& frame : frames_) {
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO, nullptr, VK_FENCE_CREATE_SIGNALED_BIT};
        VkSemaphoreCreateInfo semaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, nullptr, 0};
        complete &= Check(f->vkCreateFence(d, &fenceInfo, nullptr, &frame.fence), __LINE__, "RecreateSwapChain");
        for (VkSemaphore* semaphore : {&frame.imageAvailable, &frame.renderFinished, &frame.transferFinished})
            complete &= Check(f->vkCreateSemaphore(d, &semaphoreInfo, nullptr, semaphore), __LINE__, "RecreateSwapChain");
    }
    // The mutexes sit behind unique_ptr because std::mutex can be neither copied nor moved, which
    // a growing vector would require.
    imageLocks_.clear();
    for (uint32_t i = 0; i < count; ++i)
        imageLocks_.push_back(std::make_unique<std::mutex>());
    extraTransferBuffers_.assign(count, {});
    // Release freed the old command buffers, and recordings refer to framebuffers of one chain, so
    // every image starts out needing a recording.
    reRecord_.assign(count, true);
    if (!complete || count == 0) {
        // Drawing on null handles would crash the driver: drop the chain, and the next frame tries again.
        LOG(Logger::Error, "Render", "Swap chain incomplete; retrying on the next frame");
        Release();
        return;
    }
    // Reported only for a complete chain, with the extent the images really have.
    NativeWindowUtils::UpdateDrawableSize(window_.winId(), QSize(int(extent->width), int(extent->height)));
}

// Handles are set to null, or their structs reset, once destroyed, so a second call finds nothing
// to destroy twice. The device must still be set. Recreate calls this for the old chain and again
// for a new one that came out incomplete, so each handle is tested before use.
void VulkanWindowSwapChain::Release()
{
    if (!device_ || !device_->deviceFunctions)
        return;
    LOG(Logger::Debug, "Render", "Releasing swap chain");
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    // Vulkan forbids destroying objects that pending work still uses, so the device is idle before
    // the first destroy call.
    f->vkDeviceWaitIdle(d);
    if (renderPass_)
        f->vkDestroyRenderPass(d, renderPass_, nullptr);
    renderPass_ = VK_NULL_HANDLE;
    if (partsRenderPass_)
        f->vkDestroyRenderPass(d, partsRenderPass_, nullptr);
    partsRenderPass_ = VK_NULL_HANDLE;
    for (SynchronizationFrame& frame : frames_) {
        // On a lost device these waits fail too; the loss is being handled already.
        if (frame.fence) {
            WaitForFence(frame.fence, frame.fenceInUse, false);
            f->vkDestroyFence(d, frame.fence, nullptr);
        }
        for (VkSemaphore* semaphore : {&frame.imageAvailable, &frame.renderFinished, &frame.transferFinished}) {
            if (*semaphore)
                f->vkDestroySemaphore(d, *semaphore, nullptr);
            *semaphore = VK_NULL_HANDLE;
        }
        frame = SynchronizationFrame{};
    }
    // The framebuffer refers to the view, and the view to the swap chain's image, so they go in
    // that order. The VkImage itself is not destroyed here, as it belongs to the swap chain.
    for (Image& image : images_) {
        if (image.fence) {
            WaitForFence(image.fence, image.fenceInUse, false);
            f->vkDestroyFence(d, image.fence, nullptr);
        }
        if (image.framebuffer)
            f->vkDestroyFramebuffer(d, image.framebuffer, nullptr);
        if (image.view)
            f->vkDestroyImageView(d, image.view, nullptr);
        // Each buffer goes back to the pool it came from: render buffers to commandPool, transfer
        // buffers to transferCommandPool.
        if (image.renderCommandBuffer)
            f->vkFreeCommandBuffers(d, device_->commandPool, 1, &image.renderCommandBuffer);
        if (image.transferCommandBuffer)
            f->vkFreeCommandBuffers(d, device_->transferCommandPool, 1, &image.transferCommandBuffer);
        image = Image{};
    }
    // Last, after the views of its images are gone.
    if (swapChain_)
        device_->vkDestroySwapchainKHR(d, swapChain_, nullptr);
    swapChain_ = VK_NULL_HANDLE;
}

std::vector<VkSubpassDependency> VulkanWindowSwapChain::RenderPassDependencies()
{
    // The image's layout change waits for the semaphore the submission waited on at this stage (the
    // acquire's, or the uploads' that waited for it), not for the top of the pipe.
    const VkSubpassDependency dependency{VK_SUBPASS_EXTERNAL,
                                         0,
                                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                         0,
                                         VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                                         0};
    return std::vector<VkSubpassDependency>{dependency};
}

// Only the first pass decides the result; a failure of the second is logged and leaves
// partsRenderPass_ null. Both end in the present layout, so no further barrier is needed before
// presenting, and they share format and dependencies.
bool VulkanWindowSwapChain::CreateRenderPasses(const std::vector<VkSubpassDependency>& dependencies)
{
    VkResult result = VK_SUCCESS;
    renderPass_ = CreateColourRenderPass(device_->deviceFunctions, device_->logicalDevice, GetSurfaceFormat().format,
                                         VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, dependencies, &result);
    if (!Check(result, __LINE__, "CreateDefaultRenderPass"))
        return false;
    // Without it every frame is drawn whole.
    VkResult partsResult = VK_SUCCESS;
    partsRenderPass_ = CreateColourRenderPass(device_->deviceFunctions, device_->logicalDevice, GetSurfaceFormat().format,
                                              VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, dependencies, &partsResult,
                                              true);
    Check(partsResult, __LINE__, "CreateDefaultRenderPass");
    return true;
}

VkSurfaceFormatKHR VulkanWindowSwapChain::GetSurfaceFormat() const
{
    // Loaded once, so both halves come from the same choice even while another thread stores a new
    // one. Before the first chain the value is 0, which reads as VK_FORMAT_UNDEFINED.
    const uint64_t packed = selectedSurfaceFormat_.load();
    return {VkFormat(uint32_t(packed)), VkColorSpaceKHR(uint32_t(packed >> 32))};
}
