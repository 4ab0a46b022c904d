// VulkanWindow's frame loop: frame requests (from any thread, handed to the GUI thread), the pace of
// frames, and a frame's steps from the acquire through the recording and the submissions to the present
// once its drawing finished. GUI thread, except RequestFrame, RequestVideoFrame and
// AddToTransferQueueBeforeRender (any thread; imageLocks_ guards the queued transfer buffers).
#include "windows/VulkanWindow/VulkanWindow.h"

#include <QScopedValueRollback>
#include <QScreen>
#include <QThread>
#include <QVulkanFunctions>
#include <QVulkanInstance>
#include <cmath>

#include "log/Logger.h"
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "render/Device.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {

// The render pass waits for the frame's uploads wherever a draw may read them.
constexpr VkPipelineStageFlags kDrawStages = VK_PIPELINE_STAGE_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_VERTEX_SHADER_BIT
    | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;

} // namespace

void VulkanWindow::RequestUpdate(const char* function, int line)
{
    LOG(Logger::Debug, "Render", "%s (%d): requesting update", function, line);
    frameWanted_ = true;
    ScheduleFrame();
}

void VulkanWindow::RequestFrame()
{
    if (QThread::currentThread() != thread()) {
        if (!frameRequestQueued_.exchange(true))
            QMetaObject::invokeMethod(this, [this] {
                frameRequestQueued_ = false;
                RequestFrame();
            }, Qt::QueuedConnection);
        return;
    }
    frameWanted_ = true;
    ScheduleFrame();
}

void VulkanWindow::RequestVideoFrame(const void* view)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, view] { RequestVideoFrame(view); }, Qt::QueuedConnection);
        return;
    }
    videoFrames_.Arrived(view, std::chrono::steady_clock::now());
    ScheduleFrame();
}

void VulkanWindow::ScheduleFrame()
{
    using namespace std::chrono;
    const steady_clock::time_point now = steady_clock::now();
    const std::optional<steady_clock::time_point> videoDue = videoFrames_.Due(now);
    // Inside a frame, or with one drawing, the frame's end or its present schedules the next.
    if ((!frameWanted_ && !videoDue) || inFrame_ || submittedImage_)
        return;
    if (continuousFrames_) {
        requestUpdate();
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

std::chrono::nanoseconds VulkanWindow::FrameIntervalFor(qreal refreshRate)
{
    const qreal rate = std::isfinite(refreshRate) && refreshRate > 0 ? refreshRate : 60.0;
    return std::chrono::nanoseconds(int64_t(std::llround(1e9 / rate)));
}

std::chrono::nanoseconds VulkanWindow::GetFrameInterval() const
{
    return FrameIntervalFor(screen() ? screen()->refreshRate() : 0.0);
}

void VulkanWindow::LogPresents()
{
    const uint64_t presents = presents_.load();
    if (presents == std::exchange(loggedPresents_, presents))
        return;
    LOG(Logger::Debug, "Render", "Window presents (%s): %llu", qPrintable(title()), static_cast<unsigned long long>(presents));
    // How many of those frames rendered the QML scene again: the rest drew only new video under it.
    if (offscreenRenderer_)
        LOG(Logger::Debug, "Render", "Window scene renders (%s): %llu", qPrintable(title()),
            static_cast<unsigned long long>(offscreenRenderer_->GetSceneRenderCount()));
    LOG(Logger::Debug, "Render", "Window frames drawn in parts (%s): %llu", qPrintable(title()),
        static_cast<unsigned long long>(partsFrames_));
}

void VulkanWindow::RequestRenderPassRecording(int imageIndex)
{
    if (reRecord_.empty())
        reRecord_.assign(imageCount_, false);
    // A new recording may draw anything anywhere: the image is drawn whole once more.
    if (imageIndex < 0) {
        std::fill(reRecord_.begin(), reRecord_.end(), true);
        for (FrameBufferImage& image : images_)
            image.whole = false;
    } else if (size_t(imageIndex) < reRecord_.size()) {
        reRecord_[size_t(imageIndex)] = true;
        if (size_t(imageIndex) < images_.size())
            images_[size_t(imageIndex)].whole = false;
    } else {
        LOG(Logger::Warning, "Render", "Re-recording of image %d of %u ignored", imageIndex, imageCount_);
        return;
    }
    // Asked during a frame, the frame records it itself; the other images follow when they come up.
    if (!inFrame_)
        RequestFrame();
}

void VulkanWindow::AddToTransferQueueBeforeRender(VkCommandBuffer commandBuffer, uint32_t imageIndex)
{
    if (imageIndex >= imageLocks_.size()) {
        LOG(Logger::Warning, "Render", "Transfer for image %u of %zu dropped", imageIndex, imageLocks_.size());
        return;
    }
    {
        std::lock_guard lock(*imageLocks_[imageIndex]);
        extraTransferBuffers_[imageIndex].push_back(commandBuffer);
    }
    RequestFrame();
}

bool VulkanWindow::WaitForFence(VkFence fence, bool& inUse, bool handleDeviceLoss)
{
    if (!inUse || fence == VK_NULL_HANDLE)
        return true;
    const VkResult result = device_->deviceFunctions->vkWaitForFences(device_->logicalDevice, 1, &fence, VK_TRUE, UINT64_MAX);
    inUse = false;
    if (result != VK_SUCCESS) {
        if (handleDeviceLoss)
            CheckDeviceLost(result);
        return false;
    }
    return true;
}

void VulkanWindow::Render()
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

void VulkanWindow::RenderFrame()
{
    if (!initialised_) {
        if (isExposed())
            RequestUpdate("Render", __LINE__);
        return;
    }
    // A window that is not on screen (closed, minimised, unmapped) may never hand out its next image,
    // and the acquire would wait for ever: frames resume at the next expose.
    if (!isExposed())
        return;
    if (!qmlReady_ || !handle() || !vulkanInstance()) {
        RequestUpdate("Render", __LINE__);
        return;
    }
    if (!device_) {
        // No GPU: nothing is drawn, and no frame loop spins on it.
        return;
    }
    const VkSurfaceKHR surface = QVulkanInstance::surfaceForWindow(this);
    if (surface == VK_NULL_HANDLE) {
        RequestUpdate("Render", __LINE__);
        return;
    }
    Q_EMIT hooks_.WillRecreateSwapChainIfNeeded();

    if (std::exchange(wishChanged_, false) && swapChain_ != VK_NULL_HANDLE && surface == surface_)
        swapChainOutdated_ |= WishNeedsNewSwapChain();

    bool renderPassUpdated = false;
    if (swapChain_ == VK_NULL_HANDLE || surface != surface_ || swapChainOutdated_ || size() != lastSize_
        || devicePixelRatio() != lastPixelRatio_) {
        RecreateSwapChain();
        if (swapChain_ == VK_NULL_HANDLE) {
            RequestUpdate("Render", __LINE__);
            return;
        }
        lastSize_ = size();
        lastPixelRatio_ = devicePixelRatio();
        renderPassUpdated = true;
    }
    if (!device_ || frames_.empty() || images_.empty()) {
        RequestUpdate("Render", __LINE__);
        return;
    }
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;

    SynchronizationFrame& frame = frames_[currentFrame_ % frames_.size()];
    if (!WaitForFence(frame.fence, frame.fenceInUse)) {
        RequestUpdate("Render", __LINE__);
        return;
    }
    f->vkResetFences(d, 1, &frame.fence);
    uint32_t imageIndex = 0;
    VkResult result = device_->vkAcquireNextImageKHR(d, swapChain_, UINT64_MAX, frame.imageAvailable, frame.fence,
                                                     &imageIndex);
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        frame.fenceInUse = false;
        RecreateSwapChain();
        RequestUpdate("Render", __LINE__);
        return;
    }
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
        frame.fenceInUse = false;
        CheckDeviceLost(result);
        RequestUpdate("Render", __LINE__);
        return;
    }
    frame.fenceInUse = true;
    if (imageIndex >= images_.size()) {
        LOG(Logger::Error, "Render", "Acquired image %u of %zu", imageIndex, images_.size());
        swapChainOutdated_ = true;
        RequestUpdate("Render", __LINE__);
        return;
    }
    currentImage_ = imageIndex;
    FrameBufferImage& image = images_[imageIndex];
    if (!WaitForFence(image.fence, image.fenceInUse)) {
        RequestUpdate("Render", __LINE__);
        return;
    }

    Q_EMIT hooks_.WillRender(imageIndex, renderPassUpdated);
    // While the scene stands still, an image that holds a whole frame gets only the views' new pictures
    // drawn over it (with the interface above them): the software driver's cost is per pixel drawn.
    if (const std::vector<VkRect2D> parts = PartsToDraw(image); !parts.empty()) {
        if (offscreenRenderer_)
            offscreenRenderer_->beginExternalCommands();
        RecordRenderBuffer(imageIndex, parts);
        if (offscreenRenderer_)
            offscreenRenderer_->endExternalCommands();
    } else if ((imageIndex < reRecord_.size() && reRecord_[imageIndex]) || image.recordedParts) {
        BuildCommandBuffers(imageIndex);
    }
    if (image.renderCommandBuffer == VK_NULL_HANDLE) {
        // Recording failed (logged there): the frame ends here, and the next one starts from a new
        // chain, which also takes back the image acquired for nothing.
        swapChainOutdated_ = true;
        RequestUpdate("Render", __LINE__);
        return;
    }

    // Uploads: the one-shot buffers, then the image's own, in one submission.
    bool transferSubmitted = false;
    {
        std::lock_guard lock(*imageLocks_[imageIndex]);
        std::vector<VkCommandBuffer>& transfers = extraTransferBuffers_[imageIndex];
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
            result = f->vkQueueSubmit(transferQueue_, 1, &submit, image.fence);
            transfers.clear();
            if (result != VK_SUCCESS) {
                CheckDeviceLost(result);
                RequestUpdate("Render", __LINE__);
                return;
            }
            image.fenceInUse = true;
            transferSubmitted = true;
        }
    }
    if (!WaitForFence(image.fence, image.fenceInUse)) {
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
    result = f->vkQueueSubmit(graphicsQueue_, 1, &submit, image.fence);
    if (result != VK_SUCCESS) {
        CheckDeviceLost(result);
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

void VulkanWindow::PresentSubmittedFrame(bool wait)
{
    // Taken first: a lost device found below releases the chain, which comes back here.
    const std::optional<uint32_t> submitted = std::exchange(submittedImage_, std::nullopt);
    if (!submitted)
        return;
    submittedFrameCheck_.stop();
    if (!device_ || *submitted >= images_.size() || frames_.empty())
        return;
    FrameBufferImage& image = images_[*submitted];
    if (!wait && image.fenceInUse) {
        const VkResult status = device_->deviceFunctions->vkGetFenceStatus(device_->logicalDevice, image.fence);
        if (status == VK_NOT_READY) {
            submittedImage_ = submitted;
            submittedFrameCheck_.start();
            return;
        }
        if (status == VK_SUCCESS)
            image.fenceInUse = false;
    }
    if (!WaitForFence(image.fence, image.fenceInUse)) {
        RequestUpdate("PresentSubmittedFrame", __LINE__);
        return;
    }

    ApplyHDRToneMapping();

    SynchronizationFrame& frame = frames_[currentFrame_ % frames_.size()];
    const uint32_t imageIndex = *submitted;
    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &frame.renderFinished;
    present.swapchainCount = 1;
    present.pSwapchains = &swapChain_;
    present.pImageIndices = &imageIndex;
    vulkanInstance()->presentAboutToBeQueued(this);
    const VkResult result = device_->vkQueuePresentKHR(graphicsQueue_, &present);
    currentFrame_ = (currentFrame_ + 1) % uint32_t(frames_.size());
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        // Made again by the next frame, not here: this may run inside the chain's own release.
        swapChainOutdated_ = true;
        RequestUpdate("PresentSubmittedFrame", __LINE__);
        return;
    }
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
        LOG(Logger::Warning, "Render", "Failed to present: %d", int(result));
        if (CheckDeviceLost(result))
            return;
    }
    vulkanInstance()->presentQueued(this);
    if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR) {
        ++presents_;
        Q_EMIT hooks_.Presented();
    }
    if (!std::exchange(scenePresented_, true))
        OnFirstScenePresented();
    // One-shot uploads of other images are still queued: their images come up in the next frames.
    bool uploadsQueued = false;
    for (size_t i = 0; i < imageLocks_.size() && !uploadsQueued; ++i) {
        std::lock_guard lock(*imageLocks_[i]);
        uploadsQueued = !extraTransferBuffers_[i].empty();
    }
    if (continuousFrames_ || uploadsQueued)
        frameWanted_ = true;
    ScheduleFrame();
}

void VulkanWindow::BuildCommandBuffers(uint32_t imageIndex)
{
    if (!device_ || imageIndex >= images_.size())
        return;
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    FrameBufferImage& image = images_[imageIndex];
    reRecord_[imageIndex] = false;
    if (offscreenRenderer_)
        offscreenRenderer_->beginExternalCommands();

    if (image.transferCommandBuffer)
        f->vkFreeCommandBuffers(d, device_->transferCommandPool, 1, &image.transferCommandBuffer);
    image.transferCommandBuffer = VK_NULL_HANDLE;
    // Without listeners there are no uploads, and no submission: the draw then waits for the image.
    if (hooks_.HasTransferListeners())
        image.transferCommandBuffer =
            device_->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, device_->transferCommandPool, true);
    if (image.transferCommandBuffer) {
        Q_EMIT hooks_.OnTransferRecording(imageIndex, &image.transferCommandBuffer);
        if (!Check(f->vkEndCommandBuffer(image.transferCommandBuffer), __LINE__, "BuildCommandBuffers")) {
            f->vkFreeCommandBuffers(d, device_->transferCommandPool, 1, &image.transferCommandBuffer);
            image.transferCommandBuffer = VK_NULL_HANDLE;
        }
    }

    const bool recorded = RecordRenderBuffer(imageIndex, {});
    if (offscreenRenderer_)
        offscreenRenderer_->endExternalCommands();
    if (!recorded)
        reRecord_[imageIndex] = true;
}

bool VulkanWindow::RecordRenderBuffer(uint32_t imageIndex, const std::vector<VkRect2D>& parts)
{
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    FrameBufferImage& image = images_[imageIndex];
    const VkRenderPass pass = parts.empty() ? renderPass_ : partsRenderPass_;
    if (image.renderCommandBuffer)
        f->vkFreeCommandBuffers(device_->logicalDevice, device_->commandPool, 1, &image.renderCommandBuffer);
    image.renderCommandBuffer = device_->CreateCommandBuffer(VK_COMMAND_BUFFER_LEVEL_PRIMARY, true);
    if (image.renderCommandBuffer && image.framebuffer && pass) {
        hooks_.RecordRenderPass(f, &image.renderCommandBuffer, imageIndex, pass, image.framebuffer, swapChainExtent_,
                                qmlReady_, parts);
        if (Check(f->vkEndCommandBuffer(image.renderCommandBuffer), __LINE__, "RecordRenderBuffer")) {
            image.recordedParts = !parts.empty();
            return true;
        }
    }
    // No pass to record into, or recording failed: no buffer, so the frame ends and retries.
    if (image.renderCommandBuffer)
        f->vkFreeCommandBuffers(device_->logicalDevice, device_->commandPool, 1, &image.renderCommandBuffer);
    image.renderCommandBuffer = VK_NULL_HANDLE;
    image.whole = false;
    return false;
}

std::vector<VkRect2D> VulkanWindow::PartsToDraw(FrameBufferImage& image)
{
    // More parts than this cost more than their bounds: each is a pass over the tiles it touches.
    constexpr int kMostParts = 8;
    const std::optional<std::vector<VkRect2D>> damage = hooks_.TakeDamage();
    QRegion changed;
    if (damage)
        for (const VkRect2D& rect : *damage)
            changed |= QRect(rect.offset.x, rect.offset.y, int(rect.extent.width), int(rect.extent.height));
    for (FrameBufferImage& each : images_) {
        if (!damage)
            each.whole = false;
        each.pending = each.whole ? each.pending | changed : QRegion();
    }
    const QRegion region =
        std::exchange(image.pending, QRegion()) & QRect(0, 0, int(swapChainExtent_.width), int(swapChainExtent_.height));
    const auto index = size_t(&image - images_.data());
    const bool reRecord = index < reRecord_.size() && reRecord_[index];
    if (!image.whole || reRecord || !partsRenderPass_ || continuousFrames_ || region.isEmpty())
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
