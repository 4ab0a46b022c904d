// The frame loop: frame requests (from any thread, handed to the GUI thread), the pace of frames, and a
// frame's steps from the acquire through the recording and the submissions to the present once its
// drawing finished. GUI thread, except RequestFrame, RequestVideoFrame and AddToTransferQueueBeforeRender
// (any thread; the swap chain's image locks guard the queued transfer buffers).
#include "windows/VulkanWindow/VulkanWindowFrameLoop.h"

#include <QScopedValueRollback>
#include <QScreen>
#include <QThread>
#include <QVulkanFunctions>
#include <QVulkanInstance>
#include <QWindow>
#include <cmath>

#include "log/Logger.h"
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "render/Device.h"
#include "windows/VulkanWindow/VulkanWindowColour.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {

// The render pass waits for the frame's uploads wherever a draw may read them.
constexpr VkPipelineStageFlags kDrawStages = VK_PIPELINE_STAGE_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_VERTEX_SHADER_BIT
    | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;

// How often a window says how many images it presented (debug level): the figure tests and benchmarks
// of other processes read.
constexpr int kPresentLogIntervalMs = 2000;

} // namespace

VulkanWindowFrameLoop::VulkanWindowFrameLoop(QWindow& window, VulkanWindowSwapChain& swapChain, VulkanWindowColour& colour,
                                             RenderHooks& hooks)
    : window_(window), swapChain_(swapChain), colour_(colour), hooks_(hooks)
{
    // Between its checks the event loop runs: socket replies, timers and input are not held up by the GPU.
    submittedFrameCheck_.setSingleShot(true);
    submittedFrameCheck_.setInterval(1);
    submittedFrameCheck_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&submittedFrameCheck_, &QTimer::timeout, &window_, [this] { PresentSubmittedFrame(false); });
    continuousFrames_ = qEnvironmentVariableIntValue("HALVOREN_CONTINUOUS_FRAMES") == 1;
    if (continuousFrames_)
        LOG(Logger::Info, "Render", "Drawing a frame after every present (HALVOREN_CONTINUOUS_FRAMES)");
    frameTimer_.setSingleShot(true);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frameTimer_, &QTimer::timeout, &window_, [this] {
        // A frame still drawing presents first, and its present starts the next one.
        if (!submittedImage_)
            Render();
    });
    presentLog_.setInterval(kPresentLogIntervalMs);
    QObject::connect(&presentLog_, &QTimer::timeout, &window_, [this] { LogPresents(); });
    presentLog_.start();
}

bool VulkanWindowFrameLoop::IsOnOwnThread(const char* function) const
{
    if (QThread::currentThread() == window_.thread())
        return true;
    LOG(Logger::Error, "Render", "%s called on the wrong thread", function);
    return false;
}

void VulkanWindowFrameLoop::RecreateSwapChain()
{
    IsOnOwnThread("RecreateSwapChain");
    PresentSubmittedFrame(true);
    swapChain_.Recreate(colour_.GetPreferredBitDepth(), colour_.GetPreferredColour());
    if (calls_.swapChainRebuilt)
        calls_.swapChainRebuilt();
}

void VulkanWindowFrameLoop::ReleaseSwapChain()
{
    IsOnOwnThread("ReleaseSwapChain");
    PresentSubmittedFrame(true);
    swapChain_.Release();
}

void VulkanWindowFrameLoop::RequestUpdate(const char* function, int line)
{
    LOG(Logger::Debug, "Render", "%s (%d): requesting update", function, line);
    frameWanted_ = true;
    ScheduleFrame();
}

void VulkanWindowFrameLoop::RequestFrame()
{
    if (QThread::currentThread() != window_.thread()) {
        if (!frameRequestQueued_.exchange(true))
            QMetaObject::invokeMethod(&window_, [this] {
                frameRequestQueued_ = false;
                RequestFrame();
            }, Qt::QueuedConnection);
        return;
    }
    frameWanted_ = true;
    ScheduleFrame();
}

void VulkanWindowFrameLoop::RequestVideoFrame(const void* view)
{
    if (QThread::currentThread() != window_.thread()) {
        QMetaObject::invokeMethod(&window_, [this, view] { RequestVideoFrame(view); }, Qt::QueuedConnection);
        return;
    }
    videoFrames_.Arrived(view, std::chrono::steady_clock::now());
    ScheduleFrame();
}

void VulkanWindowFrameLoop::ScheduleFrame()
{
    using namespace std::chrono;
    const steady_clock::time_point now = steady_clock::now();
    const std::optional<steady_clock::time_point> videoDue = videoFrames_.Due(now);
    // Inside a frame, or with one drawing, the frame's end or its present schedules the next.
    if ((!frameWanted_ && !videoDue) || inFrame_ || submittedImage_)
        return;
    if (continuousFrames_) {
        window_.requestUpdate();
        return;
    }
    nanoseconds left = GetFrameInterval() - (now - lastFrameStart_);
    if (!frameWanted_)
        left = std::max(left, duration_cast<nanoseconds>(*videoDue - now));
    // Rounded up: a frame never starts before its refresh is over.
    const int ms = int(std::max<int64_t>(0, duration_cast<milliseconds>(left + milliseconds(1) - nanoseconds(1)).count()));
    // A request that makes the frame due sooner (the last view's picture, a scene change) moves it up.
    if (frameTimer_.isActive() && frameTimer_.remainingTime() <= ms)
        return;
    frameTimer_.start(ms);
}

std::chrono::nanoseconds VulkanWindowFrameLoop::FrameIntervalFor(qreal refreshRate)
{
    const qreal rate = std::isfinite(refreshRate) && refreshRate > 0 ? refreshRate : 60.0;
    return std::chrono::nanoseconds(int64_t(std::llround(1e9 / rate)));
}

std::chrono::nanoseconds VulkanWindowFrameLoop::GetFrameInterval() const
{
    return FrameIntervalFor(window_.screen() ? window_.screen()->refreshRate() : 0.0);
}

void VulkanWindowFrameLoop::LogPresents()
{
    const uint64_t presents = presents_.load();
    if (presents == std::exchange(loggedPresents_, presents))
        return;
    LOG(Logger::Debug, "Render", "Window presents (%s): %llu", qPrintable(window_.title()), static_cast<unsigned long long>(presents));
    // How many of those frames rendered the QML scene again: the rest drew only new video under it.
    if (VulkanQmlOffscreenRenderer* scene = calls_.scene())
        LOG(Logger::Debug, "Render", "Window scene renders (%s): %llu", qPrintable(window_.title()),
            static_cast<unsigned long long>(scene->GetSceneRenderCount()));
    LOG(Logger::Debug, "Render", "Window frames drawn in parts (%s): %llu", qPrintable(window_.title()),
        static_cast<unsigned long long>(partsFrames_));
}

void VulkanWindowFrameLoop::RequestRenderPassRecording(int imageIndex)
{
    std::vector<bool>& reRecord = swapChain_.ReRecord();
    std::vector<VulkanWindowSwapChain::Image>& images = swapChain_.GetImages();
    if (reRecord.empty())
        reRecord.assign(swapChain_.GetImageCount(), false);
    // A new recording may draw anything anywhere: the image is drawn whole once more.
    if (imageIndex < 0) {
        std::fill(reRecord.begin(), reRecord.end(), true);
        for (VulkanWindowSwapChain::Image& image : images)
            image.whole = false;
    } else if (size_t(imageIndex) < reRecord.size()) {
        reRecord[size_t(imageIndex)] = true;
        if (size_t(imageIndex) < images.size())
            images[size_t(imageIndex)].whole = false;
    } else {
        LOG(Logger::Warning, "Render", "Re-recording of image %d of %u ignored", imageIndex, swapChain_.GetImageCount());
        return;
    }
    // Asked during a frame, the frame records it itself; the other images follow when they come up.
    if (!inFrame_)
        RequestFrame();
}

void VulkanWindowFrameLoop::AddToTransferQueueBeforeRender(VkCommandBuffer commandBuffer, uint32_t imageIndex)
{
    if (swapChain_.QueueTransfer(commandBuffer, imageIndex))
        RequestFrame();
}

void VulkanWindowFrameLoop::Render()
{
    IsOnOwnThread("Render");
    PresentSubmittedFrame(true);
    // What was asked for until now is drawn by this frame; what is asked during it comes after it.
    frameWanted_ = false;
    frameTimer_.stop();
    lastFrameStart_ = std::chrono::steady_clock::now();
    videoFrames_.FrameStarted(lastFrameStart_);
    {
        const QScopedValueRollback<bool> inFrame(inFrame_, true);
        RenderFrame();
    }
    ScheduleFrame();
}

void VulkanWindowFrameLoop::RenderFrame()
{
    std::vector<VulkanWindowSwapChain::SynchronizationFrame>& frames = swapChain_.GetFrames();
    const std::shared_ptr<Device>& device = swapChain_.GetDevice();
    std::vector<VulkanWindowSwapChain::Image>& images = swapChain_.GetImages();
    std::vector<bool>& reRecord = swapChain_.ReRecord();
    if (!calls_.isInitialised()) {
        if (window_.isExposed())
            RequestUpdate("Render", __LINE__);
        return;
    }
    // A window that is not on screen (closed, minimised, unmapped) may never hand out its next image,
    // and the acquire would wait for ever: frames resume at the next expose.
    if (!window_.isExposed())
        return;
    if (!calls_.isQmlReady() || !window_.handle() || !window_.vulkanInstance()) {
        RequestUpdate("Render", __LINE__);
        return;
    }
    if (!device) {
        // No GPU: nothing is drawn, and no frame loop spins on it.
        return;
    }
    const VkSurfaceKHR surface = QVulkanInstance::surfaceForWindow(&window_);
    if (surface == VK_NULL_HANDLE) {
        RequestUpdate("Render", __LINE__);
        return;
    }
    Q_EMIT hooks_.WillRecreateSwapChainIfNeeded();

    if (colour_.TakeWishChanged() && swapChain_.HasChain() && surface == swapChain_.GetSurface())
        if (swapChain_.WishNeedsNewSwapChain(colour_.GetPreferredBitDepth(), colour_.GetPreferredColour()))
            swapChain_.MarkOutdated();

    bool renderPassUpdated = false;
    if (!swapChain_.HasChain() || surface != swapChain_.GetSurface() || swapChain_.IsOutdated() || window_.size() != lastSize_
        || window_.devicePixelRatio() != lastPixelRatio_) {
        RecreateSwapChain();
        if (!swapChain_.HasChain()) {
            RequestUpdate("Render", __LINE__);
            return;
        }
        lastSize_ = window_.size();
        lastPixelRatio_ = window_.devicePixelRatio();
        renderPassUpdated = true;
    }
    if (!device || frames.empty() || images.empty()) {
        RequestUpdate("Render", __LINE__);
        return;
    }
    QVulkanDeviceFunctions* f = device->deviceFunctions;
    const VkDevice d = device->logicalDevice;

    VulkanWindowSwapChain::SynchronizationFrame& frame = frames[swapChain_.CurrentFrame() % frames.size()];
    if (!swapChain_.WaitForFence(frame.fence, frame.fenceInUse)) {
        RequestUpdate("Render", __LINE__);
        return;
    }
    f->vkResetFences(d, 1, &frame.fence);
    uint32_t imageIndex = 0;
    VkResult result = device->vkAcquireNextImageKHR(d, *swapChain_.GetHandle(), UINT64_MAX, frame.imageAvailable, frame.fence,
                                                     &imageIndex);
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        frame.fenceInUse = false;
        RecreateSwapChain();
        RequestUpdate("Render", __LINE__);
        return;
    }
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
        frame.fenceInUse = false;
        swapChain_.CheckDeviceLost(result);
        RequestUpdate("Render", __LINE__);
        return;
    }
    frame.fenceInUse = true;
    if (imageIndex >= images.size()) {
        LOG(Logger::Error, "Render", "Acquired image %u of %zu", imageIndex, images.size());
        swapChain_.MarkOutdated();
        RequestUpdate("Render", __LINE__);
        return;
    }
    VulkanWindowSwapChain::Image& image = images[imageIndex];
    if (!swapChain_.WaitForFence(image.fence, image.fenceInUse)) {
        RequestUpdate("Render", __LINE__);
        return;
    }

    Q_EMIT hooks_.WillRender(imageIndex, renderPassUpdated);
    // While the scene stands still, an image that holds a whole frame gets only the views' new pictures
    // drawn over it (with the interface above them): the software driver's cost is per pixel drawn.
    if (const std::vector<VkRect2D> parts = PartsToDraw(image); !parts.empty()) {
        VulkanQmlOffscreenRenderer* scene = calls_.scene();
        if (scene)
            scene->beginExternalCommands();
        RecordRenderBuffer(imageIndex, parts);
        if (scene)
            scene->endExternalCommands();
    } else if ((imageIndex < reRecord.size() && reRecord[imageIndex]) || image.recordedParts) {
        calls_.buildCommandBuffers(imageIndex);
    }
    if (image.renderCommandBuffer == VK_NULL_HANDLE) {
        // Recording failed (logged there): the frame ends here, and the next one starts from a new
        // chain, which also takes back the image acquired for nothing.
        swapChain_.MarkOutdated();
        RequestUpdate("Render", __LINE__);
        return;
    }

    // Uploads: the one-shot buffers, then the image's own, in one submission.
    bool transferSubmitted = false;
    {
        std::lock_guard lock(swapChain_.ImageLock(imageIndex));
        std::vector<VkCommandBuffer>& transfers = swapChain_.QueuedTransfers(imageIndex);
        if (image.transferCommandBuffer != VK_NULL_HANDLE)
            transfers.push_back(image.transferCommandBuffer);
        if (!transfers.empty()) {
            const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_TRANSFER_BIT;
            VkSubmitInfo submit{};
            submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
            submit.waitSemaphoreCount = 1;
            submit.pWaitSemaphores = &frame.imageAvailable;
            submit.pWaitDstStageMask = &waitStage;
            submit.commandBufferCount = uint32_t(transfers.size());
            submit.pCommandBuffers = transfers.data();
            submit.signalSemaphoreCount = 1;
            submit.pSignalSemaphores = &frame.transferFinished;
            f->vkResetFences(d, 1, &image.fence);
            result = f->vkQueueSubmit(*swapChain_.GetTransferQueue(), 1, &submit, image.fence);
            transfers.clear();
            if (result != VK_SUCCESS) {
                swapChain_.CheckDeviceLost(result);
                RequestUpdate("Render", __LINE__);
                return;
            }
            image.fenceInUse = true;
            transferSubmitted = true;
        }
    }
    if (!swapChain_.WaitForFence(image.fence, image.fenceInUse)) {
        RequestUpdate("Render", __LINE__);
        return;
    }

    // The draw waits for what came before it: the uploads when there were any (they waited for the
    // image), else the image itself.
    const VkSemaphore waitFor = transferSubmitted ? frame.transferFinished : frame.imageAvailable;
    const VkPipelineStageFlags waitStage = transferSubmitted ? kDrawStages : VkPipelineStageFlags(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &waitFor;
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = image.renderCommandBuffer != VK_NULL_HANDLE ? 1 : 0;
    submit.pCommandBuffers = &image.renderCommandBuffer;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &frame.renderFinished;
    f->vkResetFences(d, 1, &image.fence);
    result = f->vkQueueSubmit(*swapChain_.GetGraphicsQueue(), 1, &submit, image.fence);
    if (result != VK_SUCCESS) {
        swapChain_.CheckDeviceLost(result);
        RequestUpdate("Render", __LINE__);
        return;
    }
    image.fenceInUse = true;
    image.whole = true;
    if (image.recordedParts)
        ++partsFrames_;
    submittedImage_ = imageIndex;
    submittedFrameCheck_.start();
}

void VulkanWindowFrameLoop::PresentSubmittedFrame(bool wait)
{
    const std::shared_ptr<Device>& device = swapChain_.GetDevice();
    std::vector<VulkanWindowSwapChain::Image>& images = swapChain_.GetImages();
    std::vector<VulkanWindowSwapChain::SynchronizationFrame>& frames = swapChain_.GetFrames();
    // Taken first: a lost device found below releases the chain, which comes back here.
    const std::optional<uint32_t> submitted = std::exchange(submittedImage_, std::nullopt);
    if (!submitted)
        return;
    submittedFrameCheck_.stop();
    if (!device || *submitted >= images.size() || frames.empty())
        return;
    VulkanWindowSwapChain::Image& image = images[*submitted];
    if (!wait && image.fenceInUse) {
        const VkResult status = device->deviceFunctions->vkGetFenceStatus(device->logicalDevice, image.fence);
        if (status == VK_NOT_READY) {
            submittedImage_ = submitted;
            submittedFrameCheck_.start();
            return;
        }
        if (status == VK_SUCCESS)
            image.fenceInUse = false;
    }
    if (!swapChain_.WaitForFence(image.fence, image.fenceInUse)) {
        RequestUpdate("PresentSubmittedFrame", __LINE__);
        return;
    }

    colour_.ApplyHDRToneMapping();

    VulkanWindowSwapChain::SynchronizationFrame& frame = frames[swapChain_.CurrentFrame() % frames.size()];
    const uint32_t imageIndex = *submitted;
    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &frame.renderFinished;
    present.swapchainCount = 1;
    present.pSwapchains = swapChain_.GetHandle();
    present.pImageIndices = &imageIndex;
    window_.vulkanInstance()->presentAboutToBeQueued(&window_);
    const VkResult result = device->vkQueuePresentKHR(*swapChain_.GetGraphicsQueue(), &present);
    swapChain_.CurrentFrame() = (swapChain_.CurrentFrame() + 1) % uint32_t(frames.size());
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        // Made again by the next frame, not here: this may run inside the chain's own release.
        swapChain_.MarkOutdated();
        RequestUpdate("PresentSubmittedFrame", __LINE__);
        return;
    }
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
        LOG(Logger::Warning, "Render", "Failed to present: %d", int(result));
        if (swapChain_.CheckDeviceLost(result))
            return;
    }
    window_.vulkanInstance()->presentQueued(&window_);
    if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR) {
        ++presents_;
        Q_EMIT hooks_.Presented();
    }
    if (!std::exchange(scenePresented_, true))
        calls_.firstScenePresented();
    // One-shot uploads of other images are still queued: their images come up in the next frames.
    if (continuousFrames_ || swapChain_.HasQueuedTransfers())
        frameWanted_ = true;
    ScheduleFrame();
}

void VulkanWindowFrameLoop::BuildCommandBuffers(uint32_t imageIndex)
{
    const std::shared_ptr<Device>& device = swapChain_.GetDevice();
    std::vector<VulkanWindowSwapChain::Image>& images = swapChain_.GetImages();
    std::vector<bool>& reRecord = swapChain_.ReRecord();
    if (!device || imageIndex >= images.size())
        return;
    QVulkanDeviceFunctions* f = device->deviceFunctions;
    const VkDevice d = device->logicalDevice;
    VulkanWindowSwapChain::Image& image = images[imageIndex];
    reRecord[imageIndex] = false;
    VulkanQmlOffscreenRenderer* scene = calls_.scene();
    if (scene)
        scene->beginExternalCommands();

    if (image.transferCommandBuffer)
        f->vkFreeCommandBuffers(d, device->transferCommandPool, 1, &image.transferCommandBuffer);
    image.transferCommandBuffer = VK_NULL_HANDLE;
    // Without listeners there are no uploads, and no submission: the draw then waits for the image.
    if (hooks_.HasTransferListeners())
        image.transferCommandBuffer =
            device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, device->transferCommandPool, true);
    if (image.transferCommandBuffer) {
        Q_EMIT hooks_.OnTransferRecording(imageIndex, &image.transferCommandBuffer);
        if (!VulkanWindowSwapChain::Check(f->vkEndCommandBuffer(image.transferCommandBuffer), __LINE__, "BuildCommandBuffers")) {
            f->vkFreeCommandBuffers(d, device->transferCommandPool, 1, &image.transferCommandBuffer);
            image.transferCommandBuffer = VK_NULL_HANDLE;
        }
    }

    const bool recorded = RecordRenderBuffer(imageIndex, {});
    if (scene)
        scene->endExternalCommands();
    if (!recorded)
        reRecord[imageIndex] = true;
}

bool VulkanWindowFrameLoop::RecordRenderBuffer(uint32_t imageIndex, const std::vector<VkRect2D>& parts)
{
    const std::shared_ptr<Device>& device = swapChain_.GetDevice();
    QVulkanDeviceFunctions* f = device->deviceFunctions;
    VulkanWindowSwapChain::Image& image = swapChain_.GetImages()[imageIndex];
    const VkRenderPass pass = parts.empty() ? *swapChain_.GetRenderPass() : swapChain_.GetPartsRenderPass();
    if (image.renderCommandBuffer)
        f->vkFreeCommandBuffers(device->logicalDevice, device->commandPool, 1, &image.renderCommandBuffer);
    image.renderCommandBuffer = device->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true);
    if (image.renderCommandBuffer && image.framebuffer && pass) {
        hooks_.RecordRenderPass(f, &image.renderCommandBuffer, imageIndex, pass, image.framebuffer, swapChain_.GetExtent(),
                                calls_.isQmlReady(), parts);
        if (VulkanWindowSwapChain::Check(f->vkEndCommandBuffer(image.renderCommandBuffer), __LINE__, "RecordRenderBuffer")) {
            image.recordedParts = !parts.empty();
            return true;
        }
    }
    // No pass to record into, or recording failed: no buffer, so the frame ends and retries.
    if (image.renderCommandBuffer)
        f->vkFreeCommandBuffers(device->logicalDevice, device->commandPool, 1, &image.renderCommandBuffer);
    image.renderCommandBuffer = VK_NULL_HANDLE;
    image.whole = false;
    return false;
}

std::vector<VkRect2D> VulkanWindowFrameLoop::PartsToDraw(VulkanWindowSwapChain::Image& image)
{
    std::vector<VulkanWindowSwapChain::Image>& images = swapChain_.GetImages();
    // More parts than this cost more than their bounds: each is a pass over the tiles it touches.
    constexpr int kMostParts = 8;
    const std::optional<std::vector<VkRect2D>> damage = hooks_.TakeDamage();
    QRegion changed;
    if (damage)
        for (const VkRect2D& rect : *damage)
            changed |= QRect(rect.offset.x, rect.offset.y, int(rect.extent.width), int(rect.extent.height));
    for (VulkanWindowSwapChain::Image& each : images) {
        if (!damage)
            each.whole = false;
        each.pending = each.whole ? each.pending | changed : QRegion();
    }
    const QRegion region =
        std::exchange(image.pending, QRegion()) & QRect(0, 0, int(swapChain_.GetExtent().width), int(swapChain_.GetExtent().height));
    const auto index = size_t(&image - images.data());
    const bool reRecord = index < swapChain_.ReRecord().size() && swapChain_.ReRecord()[index];
    if (!image.whole || reRecord || !swapChain_.GetPartsRenderPass() || continuousFrames_ || region.isEmpty())
        return {};
    std::vector<VkRect2D> parts;
    const auto add = [&](const QRect& r) {
        parts.push_back({{r.x(), r.y()}, {uint32_t(r.width()), uint32_t(r.height())}});
    };
    if (region.rectCount() > kMostParts)
        add(region.boundingRect());
    else
        for (const QRect& r : region)
            add(r);
    return parts;
}
