#include "windows/VulkanWindow/VulkanWindow.h"

#include <QJSEngine>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QScreen>
#include <QThread>
#include <QVulkanFunctions>
#include <cmath>

#include "NativeWindowUtils.h"
#include "config/ConfigurationCore.h"
#include "config/ConfigurationKeys.h"
#include "log/Logger.h"
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "render/Device.h"
#include "render/RenderUtils.h"
#include "render/VulkanContext.h"
#include "render/VulkanTools.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {

constexpr char kSourceFile[] = "VulkanWindow.cpp";

uint64_t PackFormat(VkSurfaceFormatKHR format)
{
    return uint64_t(uint32_t(format.format)) | (uint64_t(uint32_t(format.colorSpace)) << 32);
}

// How often a window says how many images it presented (debug level): the figure tests and benchmarks
// of other processes read.
constexpr int kPresentLogIntervalMs = 2000;

// The render pass waits for the frame's uploads wherever a draw may read them.
constexpr VkPipelineStageFlags kDrawStages = VK_PIPELINE_STAGE_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_VERTEX_SHADER_BIT
    | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;

// The button that has the keyboard because Tab gave it (its policy takes no focus from a click), if any.
QQuickItem* TabFocusedButton(QQuickWindow& scene)
{
    QQuickItem* item = scene.activeFocusItem();
    if (!item || !item->inherits("QQuickAbstractButton"))
        return nullptr;
    const int policy = item->property("focusPolicy").toInt();
    return (policy & Qt::ClickFocus) ? nullptr : item;
}

// A pointer press anywhere ends the keyboard's stay on a Tab-focused button that the press left with
// it: its ring goes, and a later Space does not press a button the person no longer looks at. The keys
// go to the nearest item above it that takes the keys no control takes (`keyboardHome`), or nowhere.
void ReleaseTabFocusAfterPress(QQuickWindow& scene, const QPointer<QQuickItem>& button)
{
    if (!button || scene.activeFocusItem() != button)
        return;
    for (QQuickItem* above = button->parentItem(); above; above = above->parentItem()) {
        if (above->property("keyboardHome").toBool()) {
            above->forceActiveFocus(Qt::MouseFocusReason);
            return;
        }
    }
    button->setFocus(false, Qt::MouseFocusReason);
}

} // namespace

VulkanWindow::VulkanWindow(const QUrl& qmlDocument, QWindow* parent)
    : VideoFrameMetadataProvidingWindow(parent), qmlDocument_(qmlDocument)
{
    // Process-wide, before any Qt Quick window: plain Qt Quick windows of the program draw on Vulkan too.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Vulkan);
    context_ = VulkanContext::GetContext(0);
    connect(context_.get(), &VulkanContext::DeviceReset, this, &VulkanWindow::OnDeviceReset, Qt::DirectConnection);
    // Between its checks the event loop runs: socket replies, timers and input are not held up by the GPU.
    submittedFrameCheck_.setSingleShot(true);
    submittedFrameCheck_.setInterval(1);
    submittedFrameCheck_.setTimerType(Qt::PreciseTimer);
    connect(&submittedFrameCheck_, &QTimer::timeout, this, [this] { PresentSubmittedFrame(false); });
    continuousFrames_ = qEnvironmentVariableIntValue("HALVOREN_CONTINUOUS_FRAMES") == 1;
    if (continuousFrames_)
        LOG(Logger::Info, "Render", "Drawing a frame after every present (HALVOREN_CONTINUOUS_FRAMES)");
    frameTimer_.setSingleShot(true);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, [this] {
        // A frame still drawing presents first, and its present starts the next one.
        if (!submittedImage_)
            Render();
    });
    presentLog_.setInterval(kPresentLogIntervalMs);
    connect(&presentLog_, &QTimer::timeout, this, &VulkanWindow::LogPresents);
    presentLog_.start();
    setVulkanInstance(context_->GetInstance());
    setSurfaceType(QSurface::VulkanSurface);
    QSurfaceFormat surfaceFormat = format();
    const int interval = surfaceFormat.swapInterval();
    surfaceFormat.setSwapInterval(0);
    setFormat(surfaceFormat);
    surfaceFormat.setSwapInterval(interval);
    setFormat(surfaceFormat);
}

VulkanWindow::~VulkanWindow()
{
    disconnect(context_.get(), nullptr, this, nullptr);
    renderControl_.reset();
    offscreenRenderer_.reset();
    qmlReady_ = false;
    ReleaseSwapChain();
}

bool VulkanWindow::Check(VkResult result, int line, const char* function)
{
    if (result == VK_SUCCESS)
        return true;
    VulkanTools::LogVkResult(result, kSourceFile, line, function);
    return false;
}

bool VulkanWindow::IsOnOwnThread(const char* function) const
{
    if (QThread::currentThread() == thread())
        return true;
    LOG(Logger::Error, "Render", "%s called on the wrong thread", function);
    return false;
}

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

std::shared_ptr<Device> VulkanWindow::GetDevice()
{
    return context_ ? context_->GetDevice() : nullptr;
}

void VulkanWindow::Init()
{
    device_ = context_->GetDevice();
    QVulkanInstance* instance = vulkanInstance();
    initialised_ = instance && instance->isValid();
    if (device_) {
        device_->deviceFunctions->vkGetDeviceQueue(device_->logicalDevice, device_->queueFamilyIndices.graphics, 0,
                                                   &graphicsQueue_);
        device_->deviceFunctions->vkGetDeviceQueue(device_->logicalDevice, device_->queueFamilyIndices.transfer, 0,
                                                   &transferQueue_);
    } else {
        static bool logged = false;
        if (!std::exchange(logged, true))
            LOG(Logger::Error, "Render", "No Vulkan device: the window draws nothing");
    }
    if (initialised_)
        RefreshSupportedSurfaceFormats(QVulkanInstance::surfaceForWindow(this));
    int nits = -1;
    Configuration::ConfigurationCore::Get().GetInternalProperty(Configuration::SDRLuminanceKey, &nits);
    sdrLuminance_ = nits == -1 ? 100.0f : float(nits);
    if (!SwapChainRules::IsAcceptableSDRLuminance(sdrLuminance_)) {
        LOG(Logger::Warning, "Render", "Stored SDR luminance %d refused; using 100", nits);
        sdrLuminance_ = 100.0f;
    }
}

void VulkanWindow::InitQml()
{
    if (!renderControl_) {
        renderControl_ = std::make_shared<QmlVulkanRenderControl>(this);
        QJSEngine::setObjectOwnership(renderControl_.get(), QJSEngine::CppOwnership);
    }
    if (!offscreenRenderer_) {
        offscreenRenderer_ = std::make_shared<VulkanQmlOffscreenRenderer>(qmlDocument_, renderControl_);
        QJSEngine::setObjectOwnership(offscreenRenderer_.get(), QJSEngine::CppOwnership);
        connect(offscreenRenderer_.get(), &VulkanQmlOffscreenRenderer::QmlReady, this, &VulkanWindow::OnQmlReady,
                Qt::DirectConnection);
        offscreenRenderer_->InitQml();
    }
}

void VulkanWindow::InvalidateQml()
{
    // The scene goes before its render control, which it was made on.
    offscreenRenderer_.reset();
    renderControl_.reset();
    qmlReady_ = false;
}

void VulkanWindow::OnQmlReady()
{
    qmlReady_ = true;
    RequestRenderPassRecording(-1);
    RequestUpdate("OnQmlReady", __LINE__);
    Q_EMIT QmlReady();
}

void VulkanWindow::OnDeviceReset()
{
    ReleaseSwapChain();
    if (device_ && device_->deviceFunctions)
        device_->deviceFunctions->vkDeviceWaitIdle(device_->logicalDevice);
    InvalidateQml();
    device_.reset();
    graphicsQueue_ = transferQueue_ = VK_NULL_HANDLE;
    Init();
    InitQml();
    RequestFrame();
}

std::weak_ptr<QQuickItem> VulkanWindow::GetRootItem() const
{
    return offscreenRenderer_ ? offscreenRenderer_->GetRootItem() : std::weak_ptr<QQuickItem>();
}

std::weak_ptr<QQmlEngine> VulkanWindow::GetQmlEngine() const
{
    return offscreenRenderer_ ? offscreenRenderer_->GetQmlEngine() : std::weak_ptr<QQmlEngine>();
}

QQuickItem* VulkanWindow::GetActiveFocusItem() const
{
    return offscreenRenderer_ ? offscreenRenderer_->activeFocusItem() : nullptr;
}

bool VulkanWindow::CheckDeviceLost(VkResult result)
{
    if (result == VK_SUCCESS)
        return false;
    VulkanTools::LogVkResult(result, kSourceFile, __LINE__, "CheckDeviceLost");
    if (result != VK_ERROR_DEVICE_LOST)
        return false;
    LOG(Logger::Warning, "Render", "Device lost");
    context_->ResetDevice();
    return true;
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

bool VulkanWindow::WishNeedsNewSwapChain()
{
    const bool needed = SwapChainRules::WishNeedsNewSwapChain(
        RefreshSupportedSurfaceFormats(surface_, false), GetSurfaceFormat(), preferredBitDepth_,
        format().alphaBufferSize() > 0, preferredColour_, NativeWindowUtils::SupportsEDR(winId()));
    if (!needed)
        LOG(Logger::Debug, "Render", "The surface has no better format for the wish; the swap chain stays");
    return needed;
}

std::vector<VkSurfaceFormatKHR> VulkanWindow::RefreshSupportedSurfaceFormats(VkSurfaceKHR surface, bool logged)
{
    if (surface == VK_NULL_HANDLE || !device_ || !context_->vkGetPhysicalDeviceSurfaceFormatsKHR)
        return {};
    uint32_t count = 0;
    if (!Check(context_->vkGetPhysicalDeviceSurfaceFormatsKHR(device_->physicalDevice, surface, &count, nullptr), __LINE__,
               "RefreshSupportedSurfaceFormats"))
        return {};
    std::vector<VkSurfaceFormatKHR> formats(count);
    const VkResult result =
        context_->vkGetPhysicalDeviceSurfaceFormatsKHR(device_->physicalDevice, surface, &count, formats.data());
    if (result != VK_SUCCESS && result != VK_INCOMPLETE) {
        Check(result, __LINE__, "RefreshSupportedSurfaceFormats");
        return {};
    }
    formats.resize(count);
    auto describe = [](const std::vector<VkSurfaceFormatKHR>& list) {
        std::string text = "surface formats (" + std::to_string(list.size()) + "):";
        for (const VkSurfaceFormatKHR& f : list)
            text += " [" + VulkanTools::FormatToString(f.format) + " " + VulkanTools::ColorSpaceToString(f.colorSpace) + "]";
        return text;
    };
    if (logged)
        LOG(Logger::Debug, "Render", "%s: all %s", device_->properties.deviceName, describe(formats).c_str());
    formats = SwapChainRules::UsableSurfaceFormats(std::move(formats), format().alphaBufferSize() > 0);
    if (logged)
        LOG(Logger::Info, "Render", "%s: supported %s", device_->properties.deviceName, describe(formats).c_str());
    return formats;
}

void VulkanWindow::RecreateSwapChain()
{
    IsOnOwnThread("RecreateSwapChain");
    PresentSubmittedFrame(true);
    surface_ = QVulkanInstance::surfaceForWindow(this);
    if (surface_ == VK_NULL_HANDLE || !device_)
        return;
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    f->vkDeviceWaitIdle(d);
    if (!context_->vkGetPhysicalDeviceSurfaceFormatsKHR || !context_->vkGetPhysicalDeviceSurfaceCapabilitiesKHR)
        return;

    LOG(Logger::Debug, "Render", "Recreating swap chain");
    const bool windowAlpha = format().alphaBufferSize() > 0;
    const auto chosen = SwapChainRules::BestSurfaceFormat(RefreshSupportedSurfaceFormats(surface_), preferredBitDepth_,
                                                          windowAlpha, preferredColour_, NativeWindowUtils::SupportsEDR(winId()));
    if (!chosen) {
        // Retried when the surface or the wish changes, not logged again for every frame.
        if (!std::exchange(noFormatLogged_, true))
            LOG(Logger::Error, "Render", "The surface offers no usable format; no swap chain");
        return;
    }
    noFormatLogged_ = false;
    LOG(Logger::Info, "Render", "Selected surface format: %s %s", VulkanTools::FormatToString(chosen->format).c_str(),
        VulkanTools::ColorSpaceToString(chosen->colorSpace).c_str());

    VkSurfaceCapabilitiesKHR capabilities{};
    if (!Check(context_->vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device_->physicalDevice, surface_, &capabilities),
               __LINE__, "RecreateSwapChain"))
        return;
    const auto extent = SwapChainRules::Extent(capabilities, size(), devicePixelRatio());
    if (!extent)
        return; // a zero-size surface keeps the chain it has
    swapChainExtent_ = *extent;

    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = surface_;
    info.minImageCount = SwapChainRules::ImageCount(capabilities);
    info.imageFormat = chosen->format;
    info.imageColorSpace = chosen->colorSpace;
    info.imageExtent = *extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = (capabilities.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
        ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
        : capabilities.currentTransform;
    info.compositeAlpha = SwapChainRules::CompositeAlpha(capabilities.supportedCompositeAlpha, windowAlpha,
                                                         VulkanTools::GetFormatBitDepth(chosen->format, true) > 0
                                                             && chosen->format != VK_FORMAT_B8G8R8_UNORM);
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    info.oldSwapchain = swapChain_;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    const VkResult result = device_->vkCreateSwapchainKHR(d, &info, nullptr, &created);
    if (result != VK_SUCCESS)
        LOG(Logger::Error, "Render", "Failed to create swap chain: %d", int(result));
    if (swapChain_ != VK_NULL_HANDLE)
        ReleaseSwapChain();
    swapChain_ = created;
    if (created == VK_NULL_HANDLE)
        return;
    ++swapChainCreations_;
    selectedSurfaceFormat_.store(PackFormat(*chosen));
    swapChainOutdated_ = false;

    uint32_t count = 0;
    Check(device_->vkGetSwapchainImagesKHR(d, swapChain_, &count, nullptr), __LINE__, "RecreateSwapChain");
    std::vector<VkImage> swapImages(count);
    Check(device_->vkGetSwapchainImagesKHR(d, swapChain_, &count, swapImages.data()), __LINE__, "RecreateSwapChain");
    imageCount_ = count;
    const bool passMade = CreateDefaultRenderPass();

    images_.assign(count, FrameBufferImage{});
    bool complete = passMade;
    for (uint32_t i = 0; i < count; ++i) {
        FrameBufferImage& image = images_[i];
        image.image = swapImages[i];
        VkImageViewCreateInfo viewInfo{};
        viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        viewInfo.image = image.image;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = chosen->format;
        viewInfo.components = {VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B,
                               VK_COMPONENT_SWIZZLE_A};
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        complete &= Check(f->vkCreateImageView(d, &viewInfo, nullptr, &image.view), __LINE__, "RecreateSwapChain");
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO, nullptr, VK_FENCE_CREATE_SIGNALED_BIT};
        complete &= Check(f->vkCreateFence(d, &fenceInfo, nullptr, &image.fence), __LINE__, "RecreateSwapChain");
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
    currentImage_ = 0;
    currentFrame_ = 0;
    frames_.assign(count, SynchronizationFrame{});
    for (SynchronizationFrame& frame : frames_) {
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO, nullptr, VK_FENCE_CREATE_SIGNALED_BIT};
        VkSemaphoreCreateInfo semaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, nullptr, 0};
        complete &= Check(f->vkCreateFence(d, &fenceInfo, nullptr, &frame.fence), __LINE__, "RecreateSwapChain");
        for (VkSemaphore* semaphore : {&frame.imageAvailable, &frame.renderFinished, &frame.transferFinished})
            complete &= Check(f->vkCreateSemaphore(d, &semaphoreInfo, nullptr, semaphore), __LINE__, "RecreateSwapChain");
    }
    imageLocks_.clear();
    for (uint32_t i = 0; i < count; ++i)
        imageLocks_.push_back(std::make_unique<std::mutex>());
    extraTransferBuffers_.assign(count, {});
    reRecord_.assign(count, true);
    if (!complete || count == 0) {
        // Drawing on null handles would crash the driver: drop the chain, and the next frame tries again.
        LOG(Logger::Error, "Render", "Swap chain incomplete; retrying on the next frame");
        ReleaseSwapChain();
        return;
    }
    NativeWindowUtils::UpdateDrawableSize(winId(), QSize(int(extent->width), int(extent->height)));
}

void VulkanWindow::ReleaseSwapChain()
{
    IsOnOwnThread("ReleaseSwapChain");
    PresentSubmittedFrame(true);
    if (!device_ || !device_->deviceFunctions)
        return;
    LOG(Logger::Debug, "Render", "Releasing swap chain");
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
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
    for (FrameBufferImage& image : images_) {
        if (image.fence) {
            WaitForFence(image.fence, image.fenceInUse, false);
            f->vkDestroyFence(d, image.fence, nullptr);
        }
        if (image.framebuffer)
            f->vkDestroyFramebuffer(d, image.framebuffer, nullptr);
        if (image.view)
            f->vkDestroyImageView(d, image.view, nullptr);
        if (image.renderCommandBuffer)
            f->vkFreeCommandBuffers(d, device_->commandPool, 1, &image.renderCommandBuffer);
        if (image.transferCommandBuffer)
            f->vkFreeCommandBuffers(d, device_->transferCommandPool, 1, &image.transferCommandBuffer);
        image = FrameBufferImage{};
    }
    if (swapChain_)
        device_->vkDestroySwapchainKHR(d, swapChain_, nullptr);
    swapChain_ = VK_NULL_HANDLE;
}

std::optional<std::vector<VkSubpassDependency>> VulkanWindow::GetRenderPassDependencies() const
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

bool VulkanWindow::CreateDefaultRenderPass()
{
    VkResult result = VK_SUCCESS;
    renderPass_ = CreateColourRenderPass(device_->deviceFunctions, device_->logicalDevice, GetSurfaceFormat().format,
                                         VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, *GetRenderPassDependencies(), &result);
    if (!Check(result, __LINE__, "CreateDefaultRenderPass"))
        return false;
    // Without it every frame is drawn whole.
    VkResult partsResult = VK_SUCCESS;
    partsRenderPass_ = CreateColourRenderPass(device_->deviceFunctions, device_->logicalDevice, GetSurfaceFormat().format,
                                              VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, *GetRenderPassDependencies(), &partsResult,
                                              true);
    Check(partsResult, __LINE__, "CreateDefaultRenderPass");
    return true;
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

VkSurfaceFormatKHR VulkanWindow::GetSurfaceFormat() const
{
    const uint64_t packed = selectedSurfaceFormat_.load();
    return {VkFormat(uint32_t(packed)), VkColorSpaceKHR(uint32_t(packed >> 32))};
}

VideoFrameFormat VulkanWindow::GetRenderFrameFormat() const
{
    return RenderUtils::GetVideoFrameFormat(GetSurfaceFormat(), format().alphaBufferSize() > 0);
}

VideoColorCharacteristics VulkanWindow::GetRenderColorCharacteristics() const
{
    VideoColorCharacteristics colour = RenderUtils::GetColorCharacteristicsForFormat(GetSurfaceFormat());
    colour.hdrMetadata = appliedHDRMetadata_;
    return colour;
}

void VulkanWindow::UpdatePreferredRenderSettings(VideoFrameController* controller, const WindowRenderSettings& settings)
{
    const WindowRenderSettings merged = renderSettingsController_.UpdatePreferredSettings(controller, settings);
    if (merged.bitDepth != int(preferredBitDepth_) || merged.colorCharacteristics != preferredColour_) {
        LOG(Logger::Debug, "Render", "Preferred format: %d-bit %s tone mapping %s", merged.bitDepth,
            merged.colorCharacteristics.GetDescription().c_str(), merged.toneMappingEnabled ? "enabled" : "disabled");
        if (merged.bitDepth != int(preferredBitDepth_)
            || merged.colorCharacteristics.colorSpacePrimaries != preferredColour_.colorSpacePrimaries
            || merged.colorCharacteristics.transferCharacteristic != preferredColour_.transferCharacteristic)
            wishChanged_ = true;
        preferredBitDepth_ = uint32_t(std::max(0, merged.bitDepth));
        preferredColour_ = merged.colorCharacteristics;
    }
    if (merged.toneMappingEnabled != toneMappingWanted_) {
        LOG(Logger::Debug, "Render", "%s tone mapping", merged.toneMappingEnabled ? "Enabling" : "Disabling");
        toneMappingWanted_ = merged.toneMappingEnabled;
    }
}

float VulkanWindow::GetEDRReferenceMaximum() const
{
    return float(NativeWindowUtils::GetEDRReferenceMaximum(const_cast<VulkanWindow*>(this)->winId()));
}

bool VulkanWindow::SupportsHDRReferenceRendering() const
{
    return NativeWindowUtils::SupportsEDRReferenceRendering(const_cast<VulkanWindow*>(this)->winId());
}

bool VulkanWindow::SupportsHDRToneMapping() const
{
    const VkSurfaceFormatKHR selected = GetSurfaceFormat();
    return NativeWindowUtils::SupportsEDR(const_cast<VulkanWindow*>(this)->winId())
        && selected.format == VK_FORMAT_R16G16B16A16_SFLOAT && selected.colorSpace == VK_COLOR_SPACE_BT2020_LINEAR_EXT;
}

std::vector<VideoFrameFormat> VulkanWindow::GetSupportedFrameFormats() const
{
    return SwapChainRules::SupportedFrameFormats();
}

VideoFrameFormat VulkanWindow::GetBestFrameFormat(const VideoColorCharacteristics& colour) const
{
    return SwapChainRules::BestFrameFormat(colour);
}

void VulkanWindow::SetSDRLuminance(float nits)
{
    if (!SwapChainRules::IsAcceptableSDRLuminance(nits)) {
        LOG(Logger::Warning, "Render", "SDR luminance %f refused", double(nits));
        return;
    }
    if (nits == sdrLuminance_)
        return;
    sdrLuminance_ = nits;
    Configuration::ConfigurationCore::Get().SetInternalProperty(Configuration::SDRLuminanceKey, int(nits));
}

void VulkanWindow::ApplyHDRToneMapping()
{
    using Mode = SwapChainRules::ToneMappingMode;
    const Mode mode =
        SwapChainRules::ChooseToneMappingMode(NativeWindowUtils::SupportsEDR(winId()), GetSurfaceFormat(), preferredColour_,
                                              toneMappingWanted_);
    if (mode != toneMappingMode_)
        LOG(Logger::Debug, "Render", "Tone mapping mode %d", int(mode));
    toneMappingMode_ = mode;
    if (mode == Mode::HLG) {
        appliedHDRMetadata_.reset();
        NativeWindowUtils::SetEDRMetadataForHLG(winId());
        return;
    }
    if (mode == Mode::None) {
        appliedHDRMetadata_.reset();
        NativeWindowUtils::ClearEDRMetadata(winId());
        return;
    }
    const HDRMetadata& wanted = *preferredColour_.hdrMetadata;
    VideoColorCharacteristics applied, next;
    applied.hdrMetadata = appliedHDRMetadata_;
    next.hdrMetadata = wanted;
    if (appliedHDRMetadata_ && applied == next)
        return;
    appliedHDRMetadata_ = wanted;
    LOG(Logger::Debug, "Render", "Applying updated HDR10 tone mapping metadata");
    const auto& c = wanted.masteringDisplay.chromaticities;
    hdrMetadata_ = VkHdrMetadataEXT{};
    hdrMetadata_.sType = VK_STRUCTURE_TYPE_HDR_METADATA_EXT;
    hdrMetadata_.displayPrimaryRed = {c.red.x, c.red.y};
    hdrMetadata_.displayPrimaryGreen = {c.green.x, c.green.y};
    hdrMetadata_.displayPrimaryBlue = {c.blue.x, c.blue.y};
    hdrMetadata_.whitePoint = {c.white.x, c.white.y};
    hdrMetadata_.maxLuminance = wanted.masteringDisplay.maxLuminance;
    hdrMetadata_.minLuminance = wanted.masteringDisplay.minLuminance;
    hdrMetadata_.maxContentLightLevel = wanted.maxCLL;
    hdrMetadata_.maxFrameAverageLightLevel = wanted.maxFALL;
    NativeWindowUtils::SetEDRMetadata(winId(), hdrMetadata_);
}

void VulkanWindow::SetTransparent(bool transparent)
{
    QSurfaceFormat surfaceFormat = format();
    const int alpha = transparent ? 8 : 0;
    const bool changed = surfaceFormat.alphaBufferSize() != alpha;
    surfaceFormat.setAlphaBufferSize(alpha);
    NativeWindowUtils::SetNativeWindowTransparent(winId(), transparent);
    setFormat(surfaceFormat);
    if (changed && swapChain_)
        RecreateSwapChain();
}

bool VulkanWindow::event(QEvent* event)
{
    QQuickWindow* scene = offscreenRenderer_.get();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (scene) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPointer<QQuickItem> tabFocused =
                e->type() == QEvent::MouseButtonPress ? TabFocusedButton(*scene) : nullptr;
            QMouseEvent copy(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(), e->buttons(),
                             e->modifiers(), e->pointingDevice());
            QCoreApplication::sendEvent(scene, &copy);
            ReleaseTabFocusAfterPress(*scene, tabFocused);
        }
        break;
    case QEvent::Enter:
        if (scene) {
            auto* e = static_cast<QEnterEvent*>(event);
            QEnterEvent copy(e->position(), e->scenePosition(), e->globalPosition(), e->pointingDevice());
            QCoreApplication::sendEvent(scene, &copy);
        }
        break;
    case QEvent::Leave:
        if (scene) {
            QEvent copy(QEvent::Leave);
            QCoreApplication::sendEvent(scene, &copy);
        }
        break;
    case QEvent::Wheel:
        if (scene) {
            auto* e = static_cast<QWheelEvent*>(event);
            QWheelEvent copy(e->position(), e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(),
                             e->modifiers(), e->phase(), e->inverted(), e->source(), e->pointingDevice());
            QCoreApplication::sendEvent(scene, &copy);
        }
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        if (scene) {
            auto* e = static_cast<QHoverEvent*>(event);
            QHoverEvent copy(e->type(), e->scenePosition(), e->globalPosition(), e->oldPosF().toPoint(), e->modifiers(),
                             e->pointingDevice());
            QCoreApplication::sendEvent(scene, &copy);
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (scene)
            QCoreApplication::sendEvent(scene, event);
        break;
    case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
            == QPlatformSurfaceEvent::SurfaceCreated) {
            if (!initialised_)
                Init();
            if (!qmlReady_)
                InitQml();
            Render();
        } else {
            LOG(Logger::Debug, "Render", "SurfaceAboutToBeDestroyed event received");
            ReleaseSwapChain();
        }
        break;
    case QEvent::Resize:
        RequestFrame();
        break;
    case QEvent::UpdateRequest:
        Render();
        break;
    default:
        break;
    }
    return QWindow::event(event);
}

void VulkanWindow::exposeEvent(QExposeEvent* event)
{
    QWindow::exposeEvent(event);
    if (isExposed()) {
        if (!initialised_)
            Init();
        if (!qmlReady_)
            InitQml();
        // What the images held may not be what the screen lost.
        hooks_.DamageAll();
        RequestUpdate("exposeEvent", __LINE__);
    }
}
