#pragma once

#include <QRegion>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <vector>
#include <vulkan/vulkan.h>

#include "colour/VideoColorCharacteristics.h"

class QWindow;
namespace Halvoren::Render {
class Device;
class VulkanContext;
} // namespace Halvoren::Render

// A window's swap chain: the device and queues it is drawn and presented with, the surface's formats,
// the chain made again (for a new size, surface or wish) with its images, passes, framebuffers and
// synchronisation, and its release; a lost device found on its fences resets the shared device.
// VulkanWindow owns it and its frame loop draws with it. Threads: GUI thread only; GetSurfaceFormat reads
// an atomic and may be called from any thread, and QueueTransfer may be called from any thread (each
// image's lock guards its queued transfer buffers).
class VulkanWindowSwapChain {
public:
    struct Image {
        VkImage image = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
        VkCommandBuffer renderCommandBuffer = VK_NULL_HANDLE;
        VkCommandBuffer transferCommandBuffer = VK_NULL_HANDLE;
        VkFence fence = VK_NULL_HANDLE;
        bool fenceInUse = false;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        // The image shows a whole frame of the current scene and chain: a later frame may draw only
        // what changed since (pending) over it, with a render buffer recorded for those parts.
        bool whole = false;
        QRegion pending;
        bool recordedParts = false;
    };
    struct SynchronizationFrame {
        VkFence fence = VK_NULL_HANDLE;
        bool fenceInUse = false;
        VkSemaphore imageAvailable = VK_NULL_HANDLE;
        VkSemaphore renderFinished = VK_NULL_HANDLE;
        VkSemaphore transferFinished = VK_NULL_HANDLE;
    };

    VulkanWindowSwapChain(QWindow& window, std::shared_ptr<Halvoren::Render::VulkanContext> context);

    // The device the chain is made on, and its queues; null drops both (the chain must be released).
    void SetDevice(std::shared_ptr<Halvoren::Render::Device> device);
    const std::shared_ptr<Halvoren::Render::Device>& GetDevice() const { return device_; }
    VkQueue* GetGraphicsQueue() { return &graphicsQueue_; }
    VkQueue* GetTransferQueue() { return &transferQueue_; }

    // Makes the chain's render passes (CreateRenderPasses, or what the window does instead); false when
    // they could not be made.
    void SetRenderPassMaker(std::function<bool()> make) { makeRenderPasses_ = std::move(make); }

    // The surface's formats the window can use, best last.
    std::vector<VkSurfaceFormatKHR> RefreshSupportedSurfaceFormats(VkSurfaceKHR surface, bool logged = true);
    // Asks the surface again, since what it offers may have changed since the chain was made.
    bool WishNeedsNewSwapChain(uint32_t bitDepth, const Halvoren::VideoColorCharacteristics& colour);
    // For the wished bit depth and colour. The frame drawn last must have been presented.
    void Recreate(uint32_t bitDepth, const Halvoren::VideoColorCharacteristics& colour);
    void Release();
    // The window's own passes: the one every frame records into, and a compatible one keeping what the
    // image holds (frames that draw only what changed). False when the first could not be made.
    bool CreateRenderPasses(const std::vector<VkSubpassDependency>& dependencies);
    static std::vector<VkSubpassDependency> RenderPassDependencies();

    VkSurfaceFormatKHR GetSurfaceFormat() const;
    VkSurfaceKHR GetSurface() const { return surface_; }
    VkSwapchainKHR* GetHandle() { return &swapChain_; }
    VkRenderPass* GetRenderPass() { return &renderPass_; }
    VkRenderPass GetPartsRenderPass() const { return partsRenderPass_; }
    VkExtent2D GetExtent() const { return swapChainExtent_; }
    // The window's device pixel ratio the extent was chosen for.
    qreal GetPixelRatio() const { return pixelRatio_; }
    uint32_t GetImageCount() const { return imageCount_; }
    uint32_t GetCreationCount() const { return swapChainCreations_; }
    bool HasChain() const { return swapChain_ != VK_NULL_HANDLE; }
    // The chain no longer fits (an image out of range, a failed recording, an out-of-date present):
    // the next frame makes it again.
    bool IsOutdated() const { return outdated_; }
    void MarkOutdated() { outdated_ = true; }

    std::vector<Image>& GetImages() { return images_; }
    std::vector<SynchronizationFrame>& GetFrames() { return frames_; }
    // The synchronisation frame the next present uses; the present moves it on.
    uint32_t& CurrentFrame() { return currentFrame_; }
    // Per image: its command buffers are to be recorded again.
    std::vector<bool>& ReRecord() { return reRecord_; }

    // A one-shot upload for the image's next frame; false (logged) for an image the chain does not have.
    bool QueueTransfer(VkCommandBuffer commandBuffer, uint32_t imageIndex);
    std::mutex& ImageLock(uint32_t imageIndex) { return *imageLocks_[imageIndex]; }
    // Under ImageLock.
    std::vector<VkCommandBuffer>& QueuedTransfers(uint32_t imageIndex) { return extraTransferBuffers_[imageIndex]; }
    bool HasQueuedTransfers();

    // Waits for a fence a submission will signal; a lost device found here is reset unless told not to.
    bool WaitForFence(VkFence fence, bool& inUse, bool handleDeviceLoss = true);
    // True for a lost device, after the shared device was reset (every window then rebuilds).
    bool CheckDeviceLost(VkResult result);
    // Logs a failure with the file of the caller's line.
    static bool Check(VkResult result, int line, const char* function,
                      std::source_location where = std::source_location::current());

private:
    QWindow& window_;
    std::shared_ptr<Halvoren::Render::VulkanContext> context_;
    std::shared_ptr<Halvoren::Render::Device> device_;
    VkQueue graphicsQueue_ = VK_NULL_HANDLE;
    VkQueue transferQueue_ = VK_NULL_HANDLE;
    std::function<bool()> makeRenderPasses_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    VkSwapchainKHR swapChain_ = VK_NULL_HANDLE;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    // Compatible with renderPass_, keeping what the image holds: frames that draw only what changed.
    VkRenderPass partsRenderPass_ = VK_NULL_HANDLE;
    std::vector<bool> reRecord_;
    bool outdated_ = true;
    std::atomic<uint64_t> selectedSurfaceFormat_{0}; // format in the low half, colour space in the high
    VkExtent2D swapChainExtent_{0xFFFFFFFFu, 0xFFFFFFFFu};
    qreal pixelRatio_ = 1.0;
    uint32_t imageCount_ = 0;
    std::vector<Image> images_;
    std::vector<SynchronizationFrame> frames_;
    uint32_t currentFrame_ = 0;
    std::vector<std::unique_ptr<std::mutex>> imageLocks_;
    std::vector<std::vector<VkCommandBuffer>> extraTransferBuffers_;
    uint32_t swapChainCreations_ = 0;
    // A surface offering no usable format is logged once per change, not on every frame.
    bool noFormatLogged_ = false;
};
