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
#include "windows/VulkanWindow/VideoFrameGathering.h"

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
    RenderHooks* GetRenderHooks() override { return &hooks_; }
    std::shared_ptr<Halvoren::Render::Device> GetDevice() override;
    VkRenderPass* GetRenderPass() override { return &renderPass_; }
    VkQueue* GetGraphicsQueue() override { return &graphicsQueue_; }
    VkQueue* GetTransferQueue() override { return &transferQueue_; }
    uint32_t GetSwapChainCount() const override { return imageCount_; }
    VkExtent2D GetSwapChainExtent() const override { return swapChainExtent_; }
    VkSurfaceFormatKHR GetSurfaceFormat() const override;
    qreal GetDevicePixelRatio() const override { return devicePixelRatio(); }
    void UpdatePreferredRenderSettings(VideoFrameController* controller, const WindowRenderSettings& settings) override;
    float GetSDRLuminance() const override { return sdrLuminance_; }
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
    uint64_t GetPresentCount() const { return presents_.load(); }
    // Of those, the frames that drew only the parts that changed (tests, benchmarks; logged alike).
    uint64_t GetPartsFrameCount() const { return partsFrames_; }
    // The shortest time between two frames: one refresh of the window's screen.
    std::chrono::nanoseconds GetFrameInterval() const;
    // One refresh at a screen's rate; 60 Hz for an unknown (zero, negative, not finite) rate.
    static std::chrono::nanoseconds FrameIntervalFor(qreal refreshRate);

    std::shared_ptr<Halvoren::Render::VulkanContext> GetContext() const { return context_; }
    // A non-finite or non-positive value is refused (logged); the setting keeps its value.
    void SetSDRLuminance(float nits);
    SwapChainRules::ToneMappingMode GetToneMappingMode() const { return toneMappingMode_; }
    // How many swap chains this window has made (for tests and logs).
    uint32_t GetSwapChainCreationCount() const { return swapChainCreations_; }
    bool HasSwapChain() const { return swapChain_ != VK_NULL_HANDLE; }
    // A frame is drawing: Render returned after submitting it, and it goes to the screen once drawn.
    bool HasSubmittedFrame() const { return submittedImage_.has_value(); }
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
    struct FrameBufferImage {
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

    // The frame's steps, from the swap-chain check to the submission.
    void RenderFrame();
    // Asks for a frame, logged at debug level with where (a frame that failed, an exposure, a scene made).
    void RequestUpdate(const char* function, int line);
    // Starts the timer of the next frame when one is wanted and none is drawing, at the frame pace.
    void ScheduleFrame();
    void LogPresents();
    // Presents the frame submitted last once its drawing has finished, then schedules the next one if
    // anything asked for it meanwhile (or uploads of other images are still queued).
    // Waits for the drawing unless told not to; without waiting, an unfinished frame is left pending.
    void PresentSubmittedFrame(bool wait);
    void ApplyHDRToneMapping();
    // Waits for a fence a submission will signal; a lost device found here is reset unless told not to.
    bool WaitForFence(VkFence fence, bool& inUse, bool handleDeviceLoss = true);
    // Logs a failure with the file of the caller's line.
    bool Check(VkResult result, int line, const char* function,
               std::source_location where = std::source_location::current());
    bool IsOnOwnThread(const char* function) const;
    // Asks the surface again, since what it offers may have changed since the chain was made.
    bool WishNeedsNewSwapChain();
    // Takes the frame's damage into every image's pending parts, and gives the parts the image is to
    // draw: none for a whole frame.
    std::vector<VkRect2D> PartsToDraw(FrameBufferImage& image);
    // Records the image's render buffer, whole (no parts) or of those parts.
    bool RecordRenderBuffer(uint32_t imageIndex, const std::vector<VkRect2D>& parts);

    RenderHooks hooks_;
    std::shared_ptr<QmlVulkanRenderControl> renderControl_;
    std::shared_ptr<VulkanQmlOffscreenRenderer> offscreenRenderer_;
    QUrl qmlDocument_;
    bool qmlReady_ = false;
    bool scenePresented_ = false;
    bool initialised_ = false;
    std::shared_ptr<Halvoren::Render::VulkanContext> context_;
    std::shared_ptr<Halvoren::Render::Device> device_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    VkSwapchainKHR swapChain_ = VK_NULL_HANDLE;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    // Compatible with renderPass_, keeping what the image holds: frames that draw only what changed.
    VkRenderPass partsRenderPass_ = VK_NULL_HANDLE;
    VkQueue graphicsQueue_ = VK_NULL_HANDLE;
    VkQueue transferQueue_ = VK_NULL_HANDLE;
    std::vector<bool> reRecord_;
    uint32_t preferredBitDepth_ = 8;
    Halvoren::VideoColorCharacteristics preferredColour_ = Halvoren::VideoColorCharacteristics::BT709();
    bool swapChainOutdated_ = true;
    // The views' wish changed since the last frame: the chain is rebuilt only if that changes its format.
    bool wishChanged_ = false;
    bool toneMappingWanted_ = true;
    // The views' wishes, merged into the one the swap chain follows.
    WindowRenderSettingsController renderSettingsController_;
    SwapChainRules::ToneMappingMode toneMappingMode_ = SwapChainRules::ToneMappingMode::None;
    std::atomic<uint64_t> selectedSurfaceFormat_{0}; // format in the low half, colour space in the high
    VkExtent2D swapChainExtent_{0xFFFFFFFFu, 0xFFFFFFFFu};
    QSize lastSize_{-1, -1};
    double lastPixelRatio_ = 0.0;
    uint32_t imageCount_ = 0;
    std::vector<FrameBufferImage> images_;
    uint32_t currentImage_ = 0;
    std::vector<SynchronizationFrame> frames_;
    uint32_t currentFrame_ = 0;
    // A frame submitted but not yet presented, and the timer that looks whether its drawing finished.
    // A software renderer draws for most of a frame's time and its present waits for that, which held
    // the event loop (and every signalling reply behind it) for the whole drawing.
    std::optional<uint32_t> submittedImage_;
    QTimer submittedFrameCheck_;
    // The frame loop: a frame is wanted, the timer that starts it, and when the last one started.
    bool frameWanted_ = false;
    bool inFrame_ = false;
    QTimer frameTimer_;
    std::chrono::steady_clock::time_point lastFrameStart_;
    Halvoren::Render::VideoFrameGathering videoFrames_;
    // A request from another thread is on its way to the GUI thread.
    std::atomic<bool> frameRequestQueued_{false};
    // The loop before pacing, drawing again after every present (HALVOREN_CONTINUOUS_FRAMES=1): only
    // the frame-loop benchmark sets it, to compare the two in one run.
    bool continuousFrames_ = false;
    std::atomic<uint64_t> presents_{0};
    uint64_t partsFrames_ = 0;
    QTimer presentLog_;
    uint64_t loggedPresents_ = 0;
    std::vector<std::unique_ptr<std::mutex>> imageLocks_;
    std::vector<std::vector<VkCommandBuffer>> extraTransferBuffers_;
    std::optional<Halvoren::HDRMetadata> appliedHDRMetadata_;
    VkHdrMetadataEXT hdrMetadata_{};
    float sdrLuminance_ = 100.0f;
    uint32_t swapChainCreations_ = 0;
    // A surface offering no usable format is logged once per change, not on every frame.
    bool noFormatLogged_ = false;
};
