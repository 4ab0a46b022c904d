// VulkanWindow's life and its scene: construction and the device (its loss rebuilds the window), the
// offscreen QML scene, and the input forwarded to it; the frame loop, the swap chain and the colour
// settings are its parts' (VulkanWindowFrameLoop, VulkanWindowSwapChain, VulkanWindowColour). GUI thread
// only, except what the window's header names.
#include "windows/VulkanWindow/VulkanWindow.h"

#include <QJSEngine>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVulkanFunctions>

#include "NativeWindowUtils.h"
#include "log/Logger.h"
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "render/Device.h"
#include "render/VulkanContext.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {

std::shared_ptr<VulkanContext> WindowsContext()
{
    // Process-wide, before any Qt Quick window: plain Qt Quick windows of the program draw on Vulkan too.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Vulkan);
    return VulkanContext::GetContext(0);
}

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
    : VideoFrameMetadataProvidingWindow(parent),
      context_(WindowsContext()),
      swapChain_(*this, context_),
      colour_(*this, swapChain_),
      frameLoop_(*this, swapChain_, colour_, *GetRenderHooks()),
      qmlDocument_(qmlDocument)
{
    connect(context_.get(), &VulkanContext::DeviceReset, this, &VulkanWindow::OnDeviceReset, Qt::DirectConnection);
    // The parts reach what a subclass may change through the window's own virtual members.
    swapChain_.SetRenderPassMaker([this] { return CreateDefaultRenderPass(); });
    frameLoop_.SetWindowCalls({
        [this] { return initialised_; },
        [this] { return qmlReady_; },
        [this] { return offscreenRenderer_.get(); },
        [this](uint32_t imageIndex) { BuildCommandBuffers(imageIndex); },
        [this] { OnFirstScenePresented(); },
        [this] { SetSwapChainShape({swapChain_.GetImageCount(), swapChain_.GetExtent(), swapChain_.GetPixelRatio()}); },
    });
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

std::shared_ptr<Device> VulkanWindow::GetDevice()
{
    return context_ ? context_->GetDevice() : nullptr;
}

void VulkanWindow::Init()
{
    swapChain_.SetDevice(context_->GetDevice());
    QVulkanInstance* instance = vulkanInstance();
    initialised_ = instance && instance->isValid();
    if (!swapChain_.GetDevice()) {
        static bool logged = false;
        if (!std::exchange(logged, true))
            LOG(Logger::Error, "Render", "No Vulkan device: the window draws nothing");
    }
    if (initialised_)
        RefreshSupportedSurfaceFormats(QVulkanInstance::surfaceForWindow(this));
    colour_.LoadSDRLuminance();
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
    frameLoop_.RequestUpdate("OnQmlReady", __LINE__);
    Q_EMIT QmlReady();
}

void VulkanWindow::OnDeviceReset()
{
    ReleaseSwapChain();
    if (const std::shared_ptr<Device>& device = swapChain_.GetDevice(); device && device->deviceFunctions)
        device->deviceFunctions->vkDeviceWaitIdle(device->logicalDevice);
    InvalidateQml();
    swapChain_.SetDevice(nullptr);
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
    return swapChain_.CheckDeviceLost(result);
}

void VulkanWindow::SetTransparent(bool transparent)
{
    QSurfaceFormat surfaceFormat = format();
    const int alpha = transparent ? 8 : 0;
    const bool changed = surfaceFormat.alphaBufferSize() != alpha;
    surfaceFormat.setAlphaBufferSize(alpha);
    NativeWindowUtils::SetNativeWindowTransparent(winId(), transparent);
    setFormat(surfaceFormat);
    if (changed && swapChain_.HasChain())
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
        GetRenderHooks()->DamageAll();
        frameLoop_.RequestUpdate("exposeEvent", __LINE__);
    }
}

// The swap chain's part of the window.

void VulkanWindow::RecreateSwapChain()
{
    frameLoop_.RecreateSwapChain();
}

void VulkanWindow::ReleaseSwapChain()
{
    frameLoop_.ReleaseSwapChain();
}

bool VulkanWindow::CreateDefaultRenderPass()
{
    return swapChain_.CreateRenderPasses(*GetRenderPassDependencies());
}

std::optional<std::vector<VkSubpassDependency>> VulkanWindow::GetRenderPassDependencies() const
{
    return VulkanWindowSwapChain::RenderPassDependencies();
}

VkSurfaceFormatKHR VulkanWindow::GetSurfaceFormat() const
{
    return swapChain_.GetSurfaceFormat();
}

std::vector<VkSurfaceFormatKHR> VulkanWindow::RefreshSupportedSurfaceFormats(VkSurfaceKHR surface, bool logged)
{
    return swapChain_.RefreshSupportedSurfaceFormats(surface, logged);
}

// The frame loop's.

void VulkanWindow::Render()
{
    frameLoop_.Render();
}

void VulkanWindow::RequestFrame()
{
    frameLoop_.RequestFrame();
}

void VulkanWindow::RequestVideoFrame(const void* view)
{
    frameLoop_.RequestVideoFrame(view);
}

void VulkanWindow::RequestRenderPassRecording(int imageIndex)
{
    frameLoop_.RequestRenderPassRecording(imageIndex);
}

void VulkanWindow::AddToTransferQueueBeforeRender(VkCommandBuffer commandBuffer, uint32_t imageIndex)
{
    frameLoop_.AddToTransferQueueBeforeRender(commandBuffer, imageIndex);
}

void VulkanWindow::BuildCommandBuffers(uint32_t imageIndex)
{
    frameLoop_.BuildCommandBuffers(imageIndex);
}

std::chrono::nanoseconds VulkanWindow::GetFrameInterval() const
{
    return frameLoop_.GetFrameInterval();
}

std::chrono::nanoseconds VulkanWindow::FrameIntervalFor(qreal refreshRate)
{
    return VulkanWindowFrameLoop::FrameIntervalFor(refreshRate);
}

// The colour's.

VideoFrameFormat VulkanWindow::GetRenderFrameFormat() const
{
    return colour_.GetRenderFrameFormat();
}

VideoColorCharacteristics VulkanWindow::GetRenderColorCharacteristics() const
{
    return colour_.GetRenderColorCharacteristics();
}

void VulkanWindow::UpdatePreferredRenderSettings(VideoFrameController* controller, const WindowRenderSettings& settings)
{
    colour_.UpdatePreferredRenderSettings(controller, settings);
}

float VulkanWindow::GetEDRReferenceMaximum() const
{
    return colour_.GetEDRReferenceMaximum();
}

bool VulkanWindow::SupportsHDRReferenceRendering() const
{
    return colour_.SupportsHDRReferenceRendering();
}

bool VulkanWindow::SupportsHDRToneMapping() const
{
    return colour_.SupportsHDRToneMapping();
}

std::vector<VideoFrameFormat> VulkanWindow::GetSupportedFrameFormats() const
{
    return VulkanWindowColour::GetSupportedFrameFormats();
}

VideoFrameFormat VulkanWindow::GetBestFrameFormat(const VideoColorCharacteristics& colour) const
{
    return VulkanWindowColour::GetBestFrameFormat(colour);
}

void VulkanWindow::SetSDRLuminance(float nits)
{
    colour_.SetSDRLuminance(nits);
}
