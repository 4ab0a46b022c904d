/*
 * Renders a Qt Quick scene into an offscreen texture on the host window's Vulkan device and blends
 * that texture over the window's frames. InitQml must be called to load the scene; until loading
 * ends in ContinueLoadingQml the frame hooks do nothing. From then on a scene change raises a
 * pending count and asks the host for a frame. In that frame WillRender builds the composite
 * pipeline if needed, or lets UpdateRenderResources redraw the texture, and RecordScene draws it
 * as a quad. The flags isQmlReady_ and isPipelineCreated_ gate nearly every step, so the order in
 * which they are set matters.
 */
#include "modules/Renderer/VulkanQmlOffscreenRenderer.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickGraphicsDevice>
#include <QQuickItem>
#include <QQuickRenderTarget>
#include <QVulkanFunctions>
#include <cstring>

#include "ItemIncubation.h"
#include "QmlItems.h"
#include "Utils.h"
#include "log/Logger.h"
#include "modules/Renderer/QmlVulkanRenderControl.h"
#include "modules/Renderer/VulkanRenderHost.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "render/VulkanTools.h"

using namespace Halvoren;
using namespace Halvoren::Render;

namespace {
// Qt draws into the texture as a colour attachment, and the composite then samples it.
constexpr VkImageUsageFlags kGuiTextureUsage =
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
// Rendering depends only on whether the count is above zero; the cap keeps it from growing while
// no frame is drawn.
constexpr int32_t kMaxPendingSceneRenders = 60;
// Renders at least this long are logged; a steady scene on a software renderer stays well below.
constexpr qint64 kSlowSceneRenderMs = 100;

// A failed Vulkan call of the composite's set-up, named by the step it belongs to.
bool Succeeded(VkResult result, int line, const char* step)
{
    if (result != VK_SUCCESS)
        VulkanTools::LogVkResult(result, __FILE__, line, step);
    return result == VK_SUCCESS;
}

// Qt Quick's graphics API is process-wide and must be chosen before the first Qt Quick window exists;
// on another API the scene would render, but not into our image.
QQuickRenderControl* WithVulkanScenes(QQuickRenderControl* control)
{
    // Runs inside the base class initialiser of the constructor, because its body would come too
    // late: the QQuickWindow exists by then.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Vulkan);
    // A value already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QSG_DISTANCEFIELD_ANTIALIASING"))
        qputenv("QSG_DISTANCEFIELD_ANTIALIASING", "gray"); // subpixel text leaves colour above alpha
    return control;
}
} // namespace

// The base class is initialised before the members, so it reads renderControl before the pointer
// is moved into renderControl_.
VulkanQmlOffscreenRenderer::VulkanQmlOffscreenRenderer(const QUrl& url, std::shared_ptr<QmlVulkanRenderControl> renderControl,
                                                       VulkanRenderHost* host)
    : QQuickWindow(WithVulkanScenes(renderControl.get())), url_(url), renderControl_(std::move(renderControl))
{
    hostWindow_ = renderControl_->renderWindow(nullptr);
    // An explicit host wins. Otherwise the window behind the render control is tried, and the cast
    // gives null if it is not a host; then no hooks are connected and InitQml returns at once.
    host_ = host ? host : dynamic_cast<VulkanRenderHost*>(hostWindow_);
    setVisible(false);
    connect(renderControl_.get(), &QQuickRenderControl::sceneChanged, this, &VulkanQmlOffscreenRenderer::OnSceneChanged,
            Qt::DirectConnection);
    connect(renderControl_.get(), &QQuickRenderControl::renderRequested, this, &VulkanQmlOffscreenRenderer::OnSceneChanged,
            Qt::DirectConnection);
    setVulkanInstance(VulkanContext::GetContext(0)->GetInstance());
    // Where the scene holds nothing the texture stays transparent, so the composite leaves the
    // picture beneath visible.
    setColor(Qt::transparent);
    QSurfaceFormat surfaceFormat = format();
    surfaceFormat.setSwapInterval(0);
    surfaceFormat.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    surfaceFormat.setAlphaBufferSize(8);
    setFormat(surfaceFormat);
    if (host_) {
        RenderHooks* hooks = host_->GetRenderHooks();
        // Direct connections run the slots inside the host's own frame steps. A queued call would
        // come after the step, when the command buffer handed to RecordScene may already be
        // finished.
        connect(hooks, &RenderHooks::WillRecreateSwapChainIfNeeded, this,
                &VulkanQmlOffscreenRenderer::WillRecreateSwapChainIfNeeded, Qt::DirectConnection);
        connect(hooks, &RenderHooks::WillRender, this, &VulkanQmlOffscreenRenderer::WillRender, Qt::DirectConnection);
        connect(hooks, &RenderHooks::OnRenderPassRecordingGui, this, &VulkanQmlOffscreenRenderer::RecordScene,
                Qt::DirectConnection);
    }
}

VulkanQmlOffscreenRenderer::~VulkanQmlOffscreenRenderer()
{
    // Signals are cut first, so that the teardown below cannot call back into this half-destroyed
    // object or ask the host for frames.
    disconnect(renderControl_.get(), nullptr, this, nullptr);
    if (host_)
        disconnect(host_->GetRenderHooks(), nullptr, this, nullptr);
    isQmlReady_ = false;
    // Qt keeps its objects for our render target (views, depth-stencil, pass) until a frame syncs with
    // another target; they live on our device, so an empty frame lets them go before it does.
    if (!renderTarget().isNull()) {
        setRenderTarget(QQuickRenderTarget());
        renderControl_->beginFrame();
        renderControl_->sync();
        renderControl_->endFrame();
    }
    // Qt's scene graph lets go of its resources before Destroy frees the texture and pipeline, so
    // nothing of Qt's still refers to the image.
    renderControl_->invalidate();
    releaseResources();
    Destroy();
    guiTexture_.reset();
    renderSettings_.reset();
    // The items go before their engine; Qt's scene graph before the device it was made on.
    droppedItems_.reset();
    rootItem_.reset();
    qmlComponent_.reset();
    qmlEngine_.reset();
}

void VulkanQmlOffscreenRenderer::InitQml()
{
    if (!host_)
        return;
    device_ = host_->GetDevice();
    // Qt adopts the host's device and queue 0 of its graphics family, so the image it draws into
    // can be sampled by the composite without a copy. This has to precede initialize() in
    // ContinueLoadingQml, which sets the scene graph up on that device.
    if (device_)
        setGraphicsDevice(QQuickGraphicsDevice::fromDeviceObjects(device_->physicalDevice, device_->logicalDevice,
                                                                  int(device_->queueFamilyIndices.graphics), 0));
    setSurfaceType(QSurface::VulkanSurface);
    qmlEngine_ = std::make_shared<QQmlEngine>();
    // Keeps the JavaScript garbage collector from deleting an object that the shared pointer owns;
    // the component and the root item get the same treatment.
    QJSEngine::setObjectOwnership(qmlEngine_.get(), QJSEngine::CppOwnership);
    GUI::PrepareQmlEngine(*qmlEngine_);
    droppedItems_ = std::make_unique<QObject>();
    GUI::KeepDroppedItemsIn(*qmlEngine_, droppedItems_.get());
    if (!qmlEngine_->incubationController())
        qmlEngine_->setIncubationController(incubationController());
    // An offscreen scene has no render loop to incubate in: screens made ahead go in slices.
    if (!qmlEngine_->incubationController()) {
        incubation_ = std::make_unique<GUI::SlicedIncubationController>();
        qmlEngine_->setIncubationController(incubation_.get());
    }
    qmlComponent_ = std::make_shared<QQmlComponent>(qmlEngine_.get());
    QJSEngine::setObjectOwnership(qmlComponent_.get(), QJSEngine::CppOwnership);
    // Connected before loading starts, so a load that finishes later is picked up by the signal.
    // One that is done when loadUrl returns is continued by the direct call below.
    connect(qmlComponent_.get(), &QQmlComponent::statusChanged, this, &VulkanQmlOffscreenRenderer::ContinueLoadingQml);
    qmlComponent_->loadUrl(url_);
    if (!qmlComponent_->isLoading())
        ContinueLoadingQml();
}

void VulkanQmlOffscreenRenderer::ContinueLoadingQml()
{
    // May be reached by both the signal and the direct call; the ready flag keeps a second pass
    // from creating the root item again.
    if (!qmlComponent_ || isQmlReady_)
        return;
    if (qmlComponent_->isError()) {
        for (const QQmlError& error : qmlComponent_->errors())
            qWarning() << error.url() << error.line() << error;
        // A failed load leaves isQmlReady_ false, so the frame hooks keep returning early and the
        // window is drawn without the scene.
        return;
    }
    if (!qmlComponent_->isReady())
        return;
    QObject* root = qmlComponent_->create();
    auto* item = qobject_cast<QQuickItem*>(root);
    // The cast also gives null when create() returned nothing, and deleting a null root is
    // harmless.
    if (!item) {
        LOG(Logger::Error, "QML", "Failed to create QML component: root is not a QQuickItem");
        delete root;
        return;
    }
    QJSEngine::setObjectOwnership(item, QJSEngine::CppOwnership);
    rootItem_.reset(item);
    // This sets the visual parent only; ownership stays with rootItem_.
    item->setParentItem(contentItem());
    UpdateSizes();
    item->forceActiveFocus();
    if (!renderControl_->initialize())
        LOG(Logger::Error, "QML", "The offscreen scene could not be set up on the window's device");
    // A null target makes the first UpdateRenderResources that has a texture hand it to Qt.
    setRenderTarget(QQuickRenderTarget());
    // Set before the signal, so that a slot connected to QmlReady already finds the scene ready.
    isQmlReady_ = true;
    Q_EMIT QmlReady();
}

VideoColorCharacteristics VulkanQmlOffscreenRenderer::GetColorCharacteristics() const
{
    // Without a host the scene is treated as BT.709.
    return host_ ? host_->GetRenderColorCharacteristics() : VideoColorCharacteristics::BT709();
}

bool VulkanQmlOffscreenRenderer::EncodesForTarget() const
{
    // True for each target colour space other than sRGB. The answer selects the shader variant
    // when the pipeline is made.
    return RenderUtils::GetRenderTargetColorSpace(GetColorCharacteristics()) != kRenderTargetSRGB;
}

void VulkanQmlOffscreenRenderer::RequestRenderPassRecording(int imageIndex)
{
    if (host_)
        host_->RequestRenderPassRecording(imageIndex);
}

void VulkanQmlOffscreenRenderer::OnSceneChanged()
{
    // Both signals of the render control end here, so one change may count twice, which costs
    // nothing because a single render clears the count. At 60 the sum of 61 is cut back to 60.
    pendingSceneRenders_ = std::min(pendingSceneRenders_ + 1, kMaxPendingSceneRenders);
    // The window draws only when asked: a changed scene is shown by its next frame.
    if (host_)
        host_->RequestFrame();
}

void VulkanQmlOffscreenRenderer::WillRecreateSwapChainIfNeeded()
{
    if (!hostWindow_)
        return;
    // Follows the host to another monitor, and is skipped when the screen is unchanged.
    if (screen() != hostWindow_->screen())
        setScreen(hostWindow_->screen());
    UpdateSizes();
}

void VulkanQmlOffscreenRenderer::UpdateSizes()
{
    // Has no effect until the scene is loaded and WillRender has set isPipelineCreated_, which is
    // why WillRender calls it right after setting that flag.
    if (!isPipelineCreated_ || !isQmlReady_ || !hostWindow_)
        return;
    const QSize wanted = hostWindow_->size();
    // For a host embedded in another window the position comes from the parent, while the size is
    // still the host's own.
    QWindow* placed = hostWindow_->parent() ? hostWindow_->parent() : hostWindow_;
    const QPoint position = placed->framePosition();
    if (size() != wanted || geometry().topLeft() != position)
        setGeometry(QRect(position, wanted));
    // Checked on its own: a scene whose window already had the size could keep a content item of no
    // size, drawn all the same but taking no pointer.
    if (rootItem_ && rootItem_->parentItem() && rootItem_->parentItem()->size() != QSizeF(wanted)) {
        rootItem_->parentItem()->setProperty("width", wanted.width());
        rootItem_->parentItem()->setProperty("height", wanted.height());
    }
}

void VulkanQmlOffscreenRenderer::WillRender(uint32_t, bool isRenderPassUpdated)
{
    if (host_)
        device_ = host_->GetDevice();
    if (!device_ || !isQmlReady_)
        return;
    // A window whose colour space changed without a new pass needs the other shader variant too.
    if (isPipelineCreated_ && !isRenderPassUpdated && EncodesForTarget() == pipelineEncodes_) {
        // The usual frame: the pipeline still fits and only its contents are refreshed. If
        // pipelineEncodes_ is false and the host leaves sRGB, EncodesForTarget() turns true, the
        // two differ, and the rebuild below runs instead.
        UpdateRenderResources(false);
        return;
    }
    // CreatePipeline overwrites the handles without freeing them, so the old objects have to go
    // first.
    if (isPipelineCreated_)
        DestroyPipeline();
    // Set ahead of the work, because UpdateSizes and UpdateRenderResources return early while it
    // is false. It also stays true when CreatePipeline fails: the next frame does not retry, and
    // whatever was made is freed by the next DestroyPipeline.
    isPipelineCreated_ = true;
    // From its first frame on the scene follows each resize of the window as it happens, not only at
    // the next frame: the pointer finds the scene's items by that size, also in a window that draws
    // no further frame.
    if (!followsHostSize_ && hostWindow_) {
        // The flag keeps a rebuild from connecting again, which would run UpdateSizes several
        // times for each resize.
        followsHostSize_ = true;
        connect(hostWindow_, &QWindow::widthChanged, this, &VulkanQmlOffscreenRenderer::UpdateSizes);
        connect(hostWindow_, &QWindow::heightChanged, this, &VulkanQmlOffscreenRenderer::UpdateSizes);
    }
    UpdateSizes();
    // The quad's vertices depend on neither pass nor colour space, so the buffer survives rebuilds
    // and is freed only in Destroy.
    if (vertexBuffer_.buffer == VK_NULL_HANDLE)
        vertexBuffer_.Create(device_, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                             sizeof(RenderUtils::PLANE_VERTICES), RenderUtils::PLANE_VERTICES);
    // DestroyPipeline drops the settings, so each rebuild makes them anew. UpdateRenderResources
    // relies on them whenever isPipelineCreated_ is true.
    if (!renderSettings_) {
        renderSettings_ = std::make_unique<RenderSettings>();
        RenderUtils::CreateSettingsBuffer(device_, renderSettings_->buffer, kRenderSettingsGui);
    }
    if (!CreatePipeline())
        LOG(Logger::Error, "Render", "The QML composite pipeline could not be made");
    // Commands recorded earlier may still name the pipeline that was just replaced, so they have
    // to be recorded again.
    RequestRenderPassRecording(-1);
}

// Runs once with force from CreatePipeline and otherwise once per frame without it. Force hands Qt
// its target again even if the texture was kept.
void VulkanQmlOffscreenRenderer::UpdateRenderResources(bool force)
{
    if (!device_ || !isPipelineCreated_ || !host_ || !hostWindow_)
        return;
    if (!guiTexture_)
        guiTexture_ = std::make_unique<Texture>();
    RenderUtils::UpdateRenderSettings(renderSettings_->guiSettings, renderSettings_->changed, force,
                                      GetColorCharacteristics());
    // The scene drawn again, or in other colours, or into a new texture: all of the window changed.
    const auto damageAll = [this] {
        coverage_.Invalidate();
        if (RenderHooks* hooks = host_->GetRenderHooks())
            hooks->DamageAll();
    };
    // Has to come before the upload, which clears the changed flag.
    if (renderSettings_->changed)
        damageAll();
    if (renderSettings_->changed && renderSettings_->buffer.buffer) {
        // If mapping fails, changed stays true and the next frame tries the upload again.
        if (Succeeded(renderSettings_->buffer.Map(), __LINE__, "UpdateRenderResources")) {
            std::memcpy(renderSettings_->buffer.mapped, &renderSettings_->guiSettings,
                        std::min<size_t>(renderSettings_->buffer.size, sizeof(RenderSettingsGui)));
            renderSettings_->buffer.UnMap();
            renderSettings_->changed = false;
        }
    }
    const VkExtent2D extent = host_->GetSwapChainExtent();
    // A minimised window can report a zero extent, and the largest value means that the surface
    // has no fixed size. Either way no texture is made, and the pending count is kept for a later
    // frame.
    if (extent.width == 0 || extent.height == 0 || extent.width == 0xFFFFFFFFu)
        return;
    bool recreated = false;
    guiTexture_->CreateOrUpdateEmpty(extent.width, extent.height, device_, VK_FORMAT_R8G8B8A8_UNORM, kGuiTextureUsage,
                                     recreated);
    VkQueue queue = *host_->GetGraphicsQueue();
    // Brings the image into the layout that is announced to Qt below; Qt takes that layout as the
    // one it finds the image in.
    if (guiTexture_->GetLayout() != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL)
        guiTexture_->SetLayout(queue, guiTexture_->GetLayout(), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    bool newTarget = false;
    // A recreated texture is a different image, so the target Qt holds no longer refers to it.
    if (force || recreated || renderTarget().isNull()) {
        setRenderTarget(QQuickRenderTarget::fromVulkanImage(guiTexture_->GetImage(),
                                                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                                            QSize(int(extent.width), int(extent.height)), 1));
        newTarget = true;
    }
    bool rendered = false;
    // While the scene's size differs from the window's the render is put off, and pending changes
    // stay owed. A new target is drawn even if nothing is pending, since its image holds no scene
    // yet.
    if (size() == hostWindow_->size() && (pendingSceneRenders_ > 0 || newTarget)) {
        rendered = true;
        // One render shows every change made before it: what loading, polishing and resizing owed
        // in a burst is paid at once, and only changes made during this render are owed afterwards.
        pendingSceneRenders_ = 0;
        QElapsedTimer took;
        took.start();
        // Frames still in flight sample the texture Qt is about to draw into.
        device_->deviceFunctions->vkQueueWaitIdle(queue);
        // The render control needs this order: polishing settles the layout of the items, sync
        // carries their state into the scene graph, and render draws from that.
        renderControl_->polishItems();
        renderControl_->beginFrame();
        if (renderControl_->sync()) {
            // Separates waiting, polishing and syncing from drawing. A log of 140 ms with 110 ms
            // to its sync means that about 30 ms went into the render itself.
            const qint64 synced = took.elapsed();
            renderControl_->render();
            renderControl_->endFrame();
            // A new screen's first render makes the scene graph's pipelines and glyphs: say what it cost.
            if (took.elapsed() >= kSlowSceneRenderMs)
                LOG(Logger::Info, "Render", "Scene render took %lld ms (to its sync %lld ms)", took.elapsed(), synced);
            // Drawing leaves the image as a colour attachment, and the composite has to find it
            // readable by shaders.
            guiTexture_->SetLayout(queue, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            ++sceneRenders_;
            damageAll();
        } else {
            // Each beginFrame needs its endFrame, also when there was nothing to render.
            renderControl_->endFrame();
        }
    }
    // Applies even if the render was put off, because the composite now shows a different image.
    if (recreated || newTarget)
        damageAll();
    // The descriptor set still points at the view of the previous image.
    if (recreated)
        UpdateGuiTextureDescriptorSets();
    // Not rendered this frame (the scene is still being sized to the window): the next frame does.
    if (pendingSceneRenders_ > 0)
        host_->RequestFrame();
    // The scene stood still for a frame: the frames drawn in parts that follow need to know where it
    // holds anything. An animation renders every frame and reads nothing.
    else if (!rendered)
        coverage_.ReadIfUnknown(device_, *guiTexture_, queue);
}

// Stops at the first step that fails and returns false without cleaning up. The handles made so
// far stay in the members, where DestroyPipeline finds them.
bool VulkanQmlOffscreenRenderer::CreatePipeline()
{
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    // Sizes the descriptor pool. Three images give 3 descriptors of each type and room for 6 sets;
    // a count of 0 is raised to 1, which still leaves room for the 2 sets allocated below.
    const uint32_t imageCount = std::max(1u, host_->GetSwapChainCount());
    bool ok = true;
    VkPipelineCacheCreateInfo cacheInfo{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO, nullptr, 0, 0, nullptr};
    ok &= Succeeded(f->vkCreatePipelineCache(d, &cacheInfo, nullptr, &pipelineCache_), __LINE__, "CreatePipelineCache");

    VkDescriptorSetLayoutBinding uniform{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                         nullptr};
    VkDescriptorSetLayoutBinding sampler{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                         nullptr};
    VkDescriptorSetLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    layoutInfo.bindingCount = 1;
    layoutInfo.pBindings = &uniform;
    ok &= Succeeded(f->vkCreateDescriptorSetLayout(d, &layoutInfo, nullptr, &settingsDescriptorSetLayout_), __LINE__,
                    "CreateDescriptorSetLayout");
    // The same create info serves again with the other binding. Both layouts use binding 0, as
    // they belong to different sets.
    layoutInfo.pBindings = &sampler;
    ok &= Succeeded(f->vkCreateDescriptorSetLayout(d, &layoutInfo, nullptr, &guiTextureDescriptorSetLayout_), __LINE__,
                    "CreateDescriptorSetLayout");
    if (!ok)
        return false;
    // The position in this array is the set number: settings are set 0 and the texture is set 1.
    // RecordScene binds them in the same order.
    VkDescriptorSetLayout setLayouts[2] = {settingsDescriptorSetLayout_, guiTextureDescriptorSetLayout_};
    VkPipelineLayoutCreateInfo pipelineLayoutInfo{};
    pipelineLayoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    pipelineLayoutInfo.setLayoutCount = 2;
    pipelineLayoutInfo.pSetLayouts = setLayouts;
    if (!Succeeded(f->vkCreatePipelineLayout(d, &pipelineLayoutInfo, nullptr, &pipelineLayout_), __LINE__,
                   "CreateDescriptorSetLayout"))
        return false;

    const std::string shaders = ":/halvoren/gui/resources/shaders/";
    // The order counts: the vertex module lands at index 0 and the fragment module at index 1,
    // where the pipeline creation expects them. The list is empty at this point because
    // DestroyPipeline clears it.
    for (const char* name : {"GuiRender.vert.spv", "GuiRender.frag.spv"}) {
        VkShaderModule module = VulkanTools::LoadShaderModule(device_.get(), shaders + name);
        if (module == VK_NULL_HANDLE)
            return false;
        shaderModules_.push_back(module);
    }
    // Qt Quick's output is premultiplied: "over" is ONE, ONE_MINUS_SRC_ALPHA.
    pipelineEncodes_ = EncodesForTarget();
    // The encoding flag stored just above is passed in last, and WillRender later compares it with
    // the host's current state to notice a needed rebuild.
    if (!Succeeded(VulkanTools::CreateQuadPipeline(device_.get(), pipelineCache_, pipelineLayout_, *host_->GetRenderPass(),
                                                   shaderModules_[0], shaderModules_[1],
                                                   VulkanTools::QuadBlend::PremultipliedOver, true,
                                                   host_->GetSwapChainExtent(), pipeline_, pipelineEncodes_),
                   __LINE__, "CreateRasterPipeline"))
        return false;

    VkDescriptorPoolSize poolSizes[2] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, imageCount},
                                         {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, imageCount}};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = 2 * imageCount;
    poolInfo.poolSizeCount = 2;
    poolInfo.pPoolSizes = poolSizes;
    if (!Succeeded(f->vkCreateDescriptorPool(d, &poolInfo, nullptr, &descriptorPool_), __LINE__, "CreateDescriptorPool"))
        return false;
    VkDescriptorSetAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    allocation.descriptorPool = descriptorPool_;
    allocation.descriptorSetCount = 1;
    allocation.pSetLayouts = &settingsDescriptorSetLayout_;
    ok &= Succeeded(f->vkAllocateDescriptorSets(d, &allocation, &settingsDescriptorSet_), __LINE__, "CreateDescriptorSets");
    allocation.pSetLayouts = &guiTextureDescriptorSetLayout_;
    ok &= Succeeded(f->vkAllocateDescriptorSets(d, &allocation, &guiTextureDescriptorSet_), __LINE__,
                    "CreateDescriptorSets");
    if (!ok)
        return false;
    // Comes before the texture's descriptor is written, because it creates the image the
    // descriptor points at. If the extent allows no image yet, the write is skipped and follows
    // once the texture is created.
    UpdateRenderResources(true);
    UpdateGuiTextureDescriptorSets();
    if (renderSettings_ && renderSettings_->buffer.buffer) {
        // Written once per pipeline: later changes of the settings go into the same buffer, so the
        // descriptor stays valid.
        VkDescriptorBufferInfo bufferInfo{renderSettings_->buffer.buffer, 0, sizeof(RenderSettingsGui)};
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = settingsDescriptorSet_;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
        write.pBufferInfo = &bufferInfo;
        f->vkUpdateDescriptorSets(d, 1, &write, 0, nullptr);
    }
    return true;
}

void VulkanQmlOffscreenRenderer::UpdateGuiTextureDescriptorSets()
{
    if (guiTextureDescriptorSet_ == VK_NULL_HANDLE || !guiTexture_ || guiTexture_->GetImageView() == VK_NULL_HANDLE)
        return;
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    // A descriptor set must not be changed while submitted commands still use it, so the queue is
    // drained first.
    f->vkQueueWaitIdle(*host_->GetGraphicsQueue());
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = guiTextureDescriptorSet_;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &guiTexture_->GetDescriptor();
    f->vkUpdateDescriptorSets(device_->logicalDevice, 1, &write, 0, nullptr);
}

void VulkanQmlOffscreenRenderer::RecordScene(uint32_t, VkCommandBuffer* cmdBuffer)
{
    // A null pipeline_ is what a failed CreatePipeline leaves, and the window is then drawn
    // without the scene.
    if (!device_ || !isQmlReady_ || !isPipelineCreated_ || pipeline_ == VK_NULL_HANDLE)
        return;
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    f->vkCmdBindPipeline(*cmdBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_);
    const VkDescriptorSet sets[2] = {settingsDescriptorSet_, guiTextureDescriptorSet_};
    // Set 0 holds a dynamic uniform buffer, so binding needs exactly one offset; the settings
    // start at the beginning of their buffer.
    const uint32_t dynamicOffset = 0;
    f->vkCmdBindDescriptorSets(*cmdBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelineLayout_, 0, 2, sets, 1, &dynamicOffset);
    VkDeviceSize offset = 0;
    f->vkCmdBindVertexBuffers(*cmdBuffer, 0, 1, &vertexBuffer_.buffer, &offset);
    const VkExtent2D extent = host_->GetSwapChainExtent();
    if (extent.width == 0 || extent.height == 0)
        return;
    VkViewport viewport{0, 0, float(extent.width), float(extent.height), 0.0f, 1.0f};
    VkRect2D scissor{{0, 0}, extent};
    RenderHooks* hooks = host_->GetRenderHooks();
    // The hooks may shrink the scissor to the part being drawn. When they return false, the scene
    // adds nothing to this recording.
    if (hooks && !hooks->ClipScissor(scissor))
        return;
    // The viewport spans the whole window even for a part. The quad keeps its place and scale, and
    // the scissor alone limits which pixels are touched.
    f->vkCmdSetViewport(*cmdBuffer, 0, 1, &viewport);
    const auto draw = [&](const VkRect2D& rect) {
        f->vkCmdSetScissor(*cmdBuffer, 0, 1, &rect);
        f->vkCmdDraw(*cmdBuffer, 4, 1, 0, 0);
    };
    // A part is mostly a video's picture, where the scene is a transparent hole: blending nothing over
    // it costs a software rasteriser as much as the picture itself (a few draws, each with a fixed
    // cost of its own). Whole frames, recorded once and reused, composite everything.
    if (hooks && hooks->RecordingPart() && coverage_.Known()) {
        const QRect part(scissor.offset.x, scissor.offset.y, int(scissor.extent.width), int(scissor.extent.height));
        // Draws once for each rectangle the coverage returns. Two of them, 200 by 20 and 50 by 10,
        // give two draws and add 4500 to the counter; an empty list draws nothing.
        for (const QRect& r : coverage_.DrawsIn(part)) {
            draw({{r.x(), r.y()}, {uint32_t(r.width()), uint32_t(r.height())}});
            // Widened before multiplying, so that the product is formed in 64 bits.
            partsCompositedPixels_ += uint64_t(r.width()) * uint64_t(r.height());
        }
        return;
    }
    // Reached for whole frames, and for parts while the coverage is unknown; only the latter are
    // counted below.
    draw(scissor);
    if (hooks && hooks->RecordingPart())
        partsCompositedPixels_ += uint64_t(scissor.extent.width) * scissor.extent.height;
}

void VulkanQmlOffscreenRenderer::DestroyPipeline()
{
    if (!device_ || !device_->deviceFunctions)
        return;
    QVulkanDeviceFunctions* f = device_->deviceFunctions;
    const VkDevice d = device_->logicalDevice;
    // Frames in flight may still use these objects, so the device has to be idle before the first
    // one is destroyed.
    f->vkDeviceWaitIdle(d);
    // The null checks let this also clean up after a CreatePipeline that stopped partway.
    if (pipeline_)
        f->vkDestroyPipeline(d, pipeline_, nullptr);
    if (pipelineLayout_)
        f->vkDestroyPipelineLayout(d, pipelineLayout_, nullptr);
    for (VkDescriptorSetLayout layout : {settingsDescriptorSetLayout_, guiTextureDescriptorSetLayout_}) {
        if (layout)
            f->vkDestroyDescriptorSetLayout(d, layout, nullptr);
    }
    // Destroying the pool frees the sets allocated from it, so the two set handles are simply
    // cleared below.
    if (descriptorPool_)
        f->vkDestroyDescriptorPool(d, descriptorPool_, nullptr);
    if (pipelineCache_)
        f->vkDestroyPipelineCache(d, pipelineCache_, nullptr);
    for (VkShaderModule module : shaderModules_)
        f->vkDestroyShaderModule(d, module, nullptr);
    shaderModules_.clear();
    // Cleared handles keep a second call from destroying anything twice, and make RecordScene skip
    // drawing if the next CreatePipeline fails early.
    pipeline_ = VK_NULL_HANDLE;
    pipelineLayout_ = VK_NULL_HANDLE;
    settingsDescriptorSetLayout_ = guiTextureDescriptorSetLayout_ = VK_NULL_HANDLE;
    settingsDescriptorSet_ = guiTextureDescriptorSet_ = VK_NULL_HANDLE;
    descriptorPool_ = VK_NULL_HANDLE;
    pipelineCache_ = VK_NULL_HANDLE;
    renderSettings_.reset();
    // Qt's target wraps the texture's image, so it is dropped before the texture. The null target
    // also makes the next UpdateRenderResources announce the new image.
    setRenderTarget(QQuickRenderTarget());
    guiTexture_.reset();
    // What was known about the scene's coverage described the texture that has just gone.
    coverage_.Invalidate();
    coverage_.Release();
    isPipelineCreated_ = false;
}

void VulkanQmlOffscreenRenderer::Destroy()
{
    if (!device_)
        return;
    // Goes before the vertex buffer, because DestroyPipeline waits for the device to finish the
    // draws that read it.
    if (isPipelineCreated_)
        DestroyPipeline();
    vertexBuffer_.Destroy();
}
