#pragma once

#include <QPointer>
#include <QQuickRenderControl>
#include <QRegion>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <vector>

#include "display/VideoPresentationMetadata.h"
#include "modules/Renderer/QmlVulkanRenderControl.h"
#include "modules/Renderer/VulkanRenderHost.h"
#include "modules/Renderer/WindowRenderSettingsController.h"
#include "windows/VulkanWindow/SwapChainRules.h"
#include "windows/VulkanWindow/VulkanWindowColour.h"
#include "windows/VulkanWindow/VulkanWindowFrameLoop.h"
#include "windows/VulkanWindow/VulkanWindowSwapChain.h"

class QQmlEngine;
class QQuickItem;
class VulkanQmlOffscreenRenderer;
namespace Halvoren::Render {
class VulkanContext;
}

// The base of every window that shows video: its own swap chain and pass, hooks in which video renderers
// record (VulkanRenderHost), and its QML scene rendered offscreen and composited last; a lost device
// rebuilds it.
// Frame loop: the window draws a frame only when something asks (RequestFrame: a view's new converted
// frame or frames still queued, a scene change, a resize or exposure, a re-recording or upload, a frame
// that failed), while exposed and once its QML is ready. Requests made before a frame starts coalesce
// into it, and a frame starts no sooner than one refresh of the window's screen after the last one
// (QScreen::refreshRate, 60 Hz when unknown). That is the display's pace without relying on the
// present to block: a software driver's does not, and a loop drawing after every present then drew
// every image of an unchanged window again, at more than the screen's rate. A frame asked for by new
// pictures alone waits for the other views' pictures expected within half a video period
// (VideoFrameGathering), so streams out of step share one frame a period instead of each drawing the
// window; a view expected later starts the next frame, so a slow window does not fall behind. A window with nothing new presents nothing and keeps its last image
// on screen. The loop that drew again after every present (HALVOREN_CONTINUOUS_FRAMES=1) is kept only
// for the frame-loop benchmark's comparison.
// Its parts are classes of their own that it owns: the swap chain (VulkanWindowSwapChain), the frame loop
// (VulkanWindowFrameLoop) and the colour settings (VulkanWindowColour).
// Threads: GUI thread, except RequestFrame, RequestVideoFrame and AddToTransferQueueBeforeRender (any
// thread; a request from another thread reaches the GUI thread queued, RequestFrame's once until it
// arrives).
class VulkanWindow : public Halvoren::VideoFrameMetadataProvidingWindow, public VulkanRenderHost {
    Q_OBJECT

public:
    explicit VulkanWindow(const QUrl& qmlDocument, QWindow* parent = nullptr);
    ~VulkanWindow() override;

    Halvoren::Render::VideoFrameFormat GetRenderFrameFormat() const override;
    Halvoren::VideoColorCharacteristics GetRenderColorCharacteristics() const override;
    virtual void InvalidateQml();
    virtual void InitQml();

    bool IsQmlReady() const { return qmlReady_; }
    std::weak_ptr<QQuickItem> GetRootItem() const;
    std::weak_ptr<QQmlEngine> GetQmlEngine() const;
    QQuickItem* GetActiveFocusItem() const;
    WId GetNativeView() { return winId(); }
    std::shared_ptr<VulkanQmlOffscreenRenderer> GetOffscreenRenderer() const { return offscreenRenderer_; }

    void Init();
    // Draws and submits a frame now; the loop presents it once drawn. RequestFrame is the paced way.
    void Render();
    void SetTransparent(bool transparent);

    // VulkanRenderHost
    std::shared_ptr<Halvoren::Render::Device> GetDevice() override;
    VkRenderPass* GetRenderPass() override { return swapChain_.GetRenderPass(); }
    VkQueue* GetGraphicsQueue() override { return swapChain_.GetGraphicsQueue(); }
    VkQueue* GetTransferQueue() override { return swapChain_.GetTransferQueue(); }
    VkSurfaceFormatKHR GetSurfaceFormat() const override;
    void UpdatePreferredRenderSettings(VideoFrameController* controller, const WindowRenderSettings& settings) override;
    float GetSDRLuminance() const override { return colour_.GetSDRLuminance(); }
    float GetEDRReferenceMaximum() const override;
    bool SupportsHDRReferenceRendering() const override;
    bool SupportsHDRToneMapping() const override;
    std::vector<Halvoren::Render::VideoFrameFormat> GetSupportedFrameFormats() const override;
    Halvoren::Render::VideoFrameFormat GetBestFrameFormat(const Halvoren::VideoColorCharacteristics& colour) const override;
    void AddToTransferQueueBeforeRender(VkCommandBuffer commandBuffer, uint32_t imageIndex) override;
    void RequestRenderPassRecording(int imageIndex) override;
    void RequestFrame() override;
    void RequestVideoFrame(const void* view) override;
    std::optional<std::vector<VkSubpassDependency>> GetRenderPassDependencies() const override;

    // Images this window has put on screen (tests, benchmarks; logged every few seconds at debug level).
    uint64_t GetPresentCount() const { return frameLoop_.GetPresentCount(); }
    // Of those, the frames that drew only the parts that changed (tests, benchmarks; logged alike).
    uint64_t GetPartsFrameCount() const { return frameLoop_.GetPartsFrameCount(); }
    // The shortest time between two frames: one refresh of the window's screen.
    std::chrono::nanoseconds GetFrameInterval() const;
    // One refresh at a screen's rate; 60 Hz for an unknown (zero, negative, not finite) rate.
    static std::chrono::nanoseconds FrameIntervalFor(qreal refreshRate);

    std::shared_ptr<Halvoren::Render::VulkanContext> GetContext() const { return context_; }
    // A non-finite or non-positive value is refused (logged); the setting keeps its value.
    void SetSDRLuminance(float nits);
    SwapChainRules::ToneMappingMode GetToneMappingMode() const { return colour_.GetToneMappingMode(); }
    // How many swap chains this window has made (for tests and logs).
    uint32_t GetSwapChainCreationCount() const { return swapChain_.GetCreationCount(); }
    bool HasSwapChain() const { return swapChain_.HasChain(); }
    // A frame is drawing: Render returned after submitting it, and it goes to the screen once drawn.
    bool HasSubmittedFrame() const { return frameLoop_.HasSubmittedFrame(); }
    // The surface's formats the window can use, best last.
    std::vector<VkSurfaceFormatKHR> RefreshSupportedSurfaceFormats(VkSurfaceKHR surface, bool logged = true);

    // True for a lost device, after the shared device was reset (every window then rebuilds).
    bool CheckDeviceLost(VkResult result);

public Q_SLOTS:
    virtual void OnDeviceReset();
    virtual void OnQmlReady();

Q_SIGNALS:
    void QmlReady();

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

    void RecreateSwapChain();
    void ReleaseSwapChain();
    // Records the image's two command buffers; a failure leaves the image without a render buffer, and
    // the frame then ends and the next one rebuilds the chain.
    virtual void BuildCommandBuffers(uint32_t imageIndex);
    // False when the pass could not be made: the chain is then dropped and made again on the next frame.
    virtual bool CreateDefaultRenderPass();
    // Once a window's life, after its first image went to the screen with the scene in it.
    virtual void OnFirstScenePresented() {}

private:
    std::shared_ptr<Halvoren::Render::VulkanContext> context_;
    // The parts, in the order they use each other: the colour follows the chain's format, the frame
    // loop draws with both and emits the hooks (VulkanRenderHost's). Made before the scene and gone after it.
    VulkanWindowSwapChain swapChain_;
    VulkanWindowColour colour_;
    VulkanWindowFrameLoop frameLoop_;
    std::shared_ptr<QmlVulkanRenderControl> renderControl_;
    std::shared_ptr<VulkanQmlOffscreenRenderer> offscreenRenderer_;
    QUrl qmlDocument_;
    bool qmlReady_ = false;
    bool initialised_ = false;
};
