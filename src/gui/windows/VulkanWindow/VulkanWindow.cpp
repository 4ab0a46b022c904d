// VulkanWindow's life and its scene: construction and the device (its loss rebuilds the window), the
// offscreen QML scene, and the input forwarded to it. The frame loop, the swap chain and the colour
// settings are in the files beside this one. GUI thread only.
#include "windows/VulkanWindow/VulkanWindow.h"

#include <QJSEngine>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QVulkanFunctions>
#include <cstring>

#include "NativeWindowUtils.h"
#include "config/ConfigurationCore.h"
#include "config/ConfigurationKeys.h"
#include "log/Logger.h"
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "render/VulkanTools.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {

// How often a window says how many images it presented (debug level): the figure tests and benchmarks
// of other processes read.
constexpr int kPresentLogIntervalMs = 2000;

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

bool VulkanWindow::Check(VkResult result, int line, const char* function, std::source_location where)
{
    if (result == VK_SUCCESS)
        return true;
    const char* file = where.file_name();
    if (const char* slash = std::strrchr(file, '/'))
        file = slash + 1;
    VulkanTools::LogVkResult(result, file, line, function);
    return false;
}

bool VulkanWindow::IsOnOwnThread(const char* function) const
{
    if (QThread::currentThread() == thread())
        return true;
    LOG(Logger::Error, "Render", "%s called on the wrong thread", function);
    return false;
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
    Check(result, __LINE__, "CheckDeviceLost");
    if (result != VK_ERROR_DEVICE_LOST)
        return false;
    LOG(Logger::Warning, "Render", "Device lost");
    context_->ResetDevice();
    return true;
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
