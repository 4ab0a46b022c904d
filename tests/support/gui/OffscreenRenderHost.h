#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "modules/Renderer/VulkanRenderHost.h"
#include "render/Texture.h"

namespace Halvoren::Test {

// A render host without a window: each "swap-chain image" is an RGBA float image that frames render into
// and tests read back. A frame runs the window's order (hooks, one-shot and own transfer buffers in one
// submission, the pass waiting for them only when they were submitted) and waits for the GPU, so a test
// reads exactly what the frame drew. GUI thread only.
class OffscreenRenderHost : public VulkanRenderHost {
public:
    using Pixel = std::array<float, 4>;

    // The colour space stands for the surface's: it only decides the render colour characteristics (the
    // image is float whatever it is), so any colour space can be tried on lavapipe.
    OffscreenRenderHost(std::shared_ptr<Halvoren::Render::Device> device, VkExtent2D extent, uint32_t imageCount = 1,
                        VkColorSpaceKHR colorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR);
    ~OffscreenRenderHost() override;

    // One frame into the image. isRenderPassUpdated is passed to WillRender (a listener then rebuilds
    // its pipelines and asks for re-recording). False when a Vulkan call failed.
    bool RenderFrame(uint32_t imageIndex, bool isRenderPassUpdated = false);
    // The image's pixels, row by row from the top.
    std::vector<Pixel> ReadPixels(uint32_t imageIndex);
    // Whether OnRenderPassRecordingGui is emitted, as a window does once its QML is ready.
    void SetQmlReady(bool ready) { qmlReady_ = ready; }
    // What views asked for, in order.
    const std::vector<std::pair<VideoFrameController*, WindowRenderSettings>>& GetSettingsRequests() const
    {
        return settingsRequests_;
    }
    void SetSDRLuminance(float nits) { sdrLuminance_ = nits; }
    // How many command buffers the last frame submitted on the transfer queue.
    uint32_t GetLastTransferSubmitCount() const { return lastTransferSubmitCount_; }

    std::shared_ptr<Halvoren::Render::Device> GetDevice() override { return device_; }
    VkRenderPass* GetRenderPass() override { return &renderPass_; }
    VkQueue* GetGraphicsQueue() override { return &graphicsQueue_; }
    VkQueue* GetTransferQueue() override { return &transferQueue_; }
    VkSurfaceFormatKHR GetSurfaceFormat() const override { return surfaceFormat_; }
    // What renderers read from now on; a window changes it only with a rebuilt chain.
    void SetDevicePixelRatio(qreal ratio)
    {
        SwapChainShape shape = GetSwapChainShape();
        shape.devicePixelRatio = ratio;
        SetSwapChainShape(shape);
    }
    Halvoren::Render::VideoFrameFormat GetRenderFrameFormat() const override;
    Halvoren::VideoColorCharacteristics GetRenderColorCharacteristics() const override;
    void UpdatePreferredRenderSettings(VideoFrameController* controller, const WindowRenderSettings& settings) override;
    float GetSDRLuminance() const override { return sdrLuminance_; }
    float GetEDRReferenceMaximum() const override { return 1.0f; }
    bool SupportsHDRReferenceRendering() const override { return false; }
    bool SupportsHDRToneMapping() const override { return false; }
    std::vector<Halvoren::Render::VideoFrameFormat> GetSupportedFrameFormats() const override;
    Halvoren::Render::VideoFrameFormat GetBestFrameFormat(const Halvoren::VideoColorCharacteristics& colour) const override;
    void AddToTransferQueueBeforeRender(VkCommandBuffer commandBuffer, uint32_t imageIndex) override;
    void RequestRenderPassRecording(int imageIndex) override;
    std::optional<std::vector<VkSubpassDependency>> GetRenderPassDependencies() const override;

private:
    struct Image {
        Halvoren::Render::Texture target;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        VkCommandBuffer transfer = VK_NULL_HANDLE;
        VkCommandBuffer render = VK_NULL_HANDLE;
        VkSemaphore transferFinished = VK_NULL_HANDLE;
        VkFence fence = VK_NULL_HANDLE;
        std::vector<VkCommandBuffer> extraTransfers;
        bool reRecord = true;
    };
    bool Record(uint32_t imageIndex);

    std::shared_ptr<Halvoren::Render::Device> device_;
    VkExtent2D extent_;
    VkSurfaceFormatKHR surfaceFormat_;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    VkQueue graphicsQueue_ = VK_NULL_HANDLE;
    VkQueue transferQueue_ = VK_NULL_HANDLE;
    std::vector<std::unique_ptr<Image>> images_;
    std::vector<std::pair<VideoFrameController*, WindowRenderSettings>> settingsRequests_;
    float sdrLuminance_ = 100.0f;
    bool qmlReady_ = false;
    uint32_t lastTransferSubmitCount_ = 0;
};

} // namespace Halvoren::Test
