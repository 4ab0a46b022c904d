#pragma once

#include <QSize>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>
#include <vulkan/vulkan.h>

#include "modules/Renderer/VulkanRenderHost.h"
#include "windows/VulkanWindow/VideoFrameGathering.h"
#include "windows/VulkanWindow/VulkanWindowSwapChain.h"

class QWindow;
class VulkanQmlOffscreenRenderer;
class VulkanWindowColour;

// A window's frame loop: frame requests (from any thread, handed to the GUI thread), the pace of frames,
// and a frame's steps from the acquire through the recording and the submissions to the present once its
// drawing finished, emitting the window's hooks that a frame's renderers record in. VulkanWindow owns it
// (the paced loop is described there) and tells it through WindowCalls what only the window knows.
// Threads: GUI thread, except RequestFrame, RequestVideoFrame and AddToTransferQueueBeforeRender (any
// thread; a request from another thread reaches the GUI thread queued, RequestFrame's once until it
// arrives; the swap chain's image locks guard the queued transfer buffers).
class VulkanWindowFrameLoop {
public:
    // What the loop asks of its window, set once by the window.
    struct WindowCalls {
        // Init has run: the window has its Vulkan instance.
        std::function<bool()> isInitialised;
        std::function<bool()> isQmlReady;
        // The offscreen QML scene composited last, if there is one now.
        std::function<VulkanQmlOffscreenRenderer*()> scene;
        // Records an image's two command buffers (BuildCommandBuffers, or what the window does instead).
        std::function<void(uint32_t imageIndex)> buildCommandBuffers;
        // Once a window's life, after its first image went to the screen with the scene in it.
        std::function<void()> firstScenePresented;
        // After each build of the chain (one that failed too): its renderers are to see its shape before
        // the frame emits WillRender.
        std::function<void()> swapChainRebuilt;
    };

    // The hooks are the window's (VulkanRenderHost's) and outlive the loop.
    VulkanWindowFrameLoop(QWindow& window, VulkanWindowSwapChain& swapChain, VulkanWindowColour& colour, RenderHooks& hooks);
    void SetWindowCalls(WindowCalls calls) { calls_ = std::move(calls); }

    // Asks for a frame, logged at debug level with where (a frame that failed, an exposure, a scene made).
    void RequestUpdate(const char* function, int line);
    void RequestFrame();
    void RequestVideoFrame(const void* view);
    void RequestRenderPassRecording(int imageIndex);
    void AddToTransferQueueBeforeRender(VkCommandBuffer commandBuffer, uint32_t imageIndex);

    // Draws and submits a frame now; the loop presents it once drawn.
    void Render();
    // Presents the frame submitted last once its drawing has finished, then schedules the next one if
    // anything asked for it meanwhile (or uploads of other images are still queued).
    // Waits for the drawing unless told not to; without waiting, an unfinished frame is left pending.
    void PresentSubmittedFrame(bool wait);
    // The chain made again or released, after the frame drawn last went to the screen.
    void RecreateSwapChain();
    void ReleaseSwapChain();
    // Records the image's two command buffers; a failure leaves the image without a render buffer, and
    // the frame then ends and the next one rebuilds the chain.
    void BuildCommandBuffers(uint32_t imageIndex);

    uint64_t GetPresentCount() const { return presents_.load(); }
    uint64_t GetPartsFrameCount() const { return partsFrames_; }
    std::chrono::nanoseconds GetFrameInterval() const;
    static std::chrono::nanoseconds FrameIntervalFor(qreal refreshRate);
    bool HasSubmittedFrame() const { return submittedImage_.has_value(); }

private:
    // The frame's steps, from the swap-chain check to the submission.
    void RenderFrame();
    // Starts the timer of the next frame when one is wanted and none is drawing, at the frame pace.
    void ScheduleFrame();
    void LogPresents();
    bool IsOnOwnThread(const char* function) const;
    // Takes the frame's damage into every image's pending parts, and gives the parts the image is to
    // draw: none for a whole frame.
    std::vector<VkRect2D> PartsToDraw(VulkanWindowSwapChain::Image& image);
    // Records the image's render buffer, whole (no parts) or of those parts.
    bool RecordRenderBuffer(uint32_t imageIndex, const std::vector<VkRect2D>& parts);

    QWindow& window_;
    VulkanWindowSwapChain& swapChain_;
    VulkanWindowColour& colour_;
    WindowCalls calls_;
    RenderHooks& hooks_;
    bool scenePresented_ = false;
    QSize lastSize_{-1, -1};
    double lastPixelRatio_ = 0.0;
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
};
