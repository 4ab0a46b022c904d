#pragma once

#include <QQuickWindow>
#include <QUrl>
#include <memory>
#include <vector>
#include <vulkan/vulkan.h>

#include "colour/VideoColorCharacteristics.h"
#include "modules/Renderer/GuiTextureCoverage.h"
#include "render/Buffer.h"
#include "render/RenderUtils.h"
#include "render/Texture.h"

namespace GUI {
class SlicedIncubationController;
}
class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QmlVulkanRenderControl;
class VulkanRenderHost;
namespace Halvoren::Render {
class Device;
}

// A window's QML scene, never shown itself: Qt Quick renders it on the window's device into an RGBA
// texture of the swap chain's size, only when the scene changed, and the window's pass draws that texture
// last, premultiplied "over" the video, converted into the surface's colour space. GUI thread only (Qt
// submits on our queue and waits in endFrame).
class VulkanQmlOffscreenRenderer : public QQuickWindow {
    Q_OBJECT

public:
    // The scene is composited into the host's pass, and sized and placed as the render control's render
    // window; without a host, that window must be the host itself (as a VulkanWindow is).
    VulkanQmlOffscreenRenderer(const QUrl& url, std::shared_ptr<QmlVulkanRenderControl> renderControl,
                               VulkanRenderHost* host = nullptr);
    ~VulkanQmlOffscreenRenderer() override;

    void InitQml();
    std::shared_ptr<QQuickItem> GetRootItem() const { return rootItem_; }
    std::shared_ptr<QQmlEngine> GetQmlEngine() const { return qmlEngine_; }
    Halvoren::VideoColorCharacteristics GetColorCharacteristics() const;
    void RequestRenderPassRecording(int imageIndex);
    void Destroy();
    // How many times the scene was rendered (an unchanged scene renders nothing).
    uint64_t GetSceneRenderCount() const { return sceneRenders_; }
    // Pixels of the interface composited inside frames drawn in parts, so far: only where the scene
    // holds anything once its coverage is known.
    uint64_t GetPartsCompositedPixels() const { return partsCompositedPixels_; }
    uint64_t GetCoverageReadCount() const { return coverage_.ReadCount(); }

Q_SIGNALS:
    void QmlReady();

private Q_SLOTS:
    void WillRecreateSwapChainIfNeeded();
    void WillRender(uint32_t fbIndex, bool isRenderPassUpdated);
    // The scene's picture drawn over the window's frame.
    void RecordScene(uint32_t fbIndex, VkCommandBuffer* cmdBuffer);
    void OnSceneChanged();

private:
    struct RenderSettings {
        Halvoren::Render::RenderSettingsGui guiSettings{};
        bool changed = true;
        Halvoren::Render::Buffer buffer;
    };

    void UpdateSizes();
    bool followsHostSize_ = false;
    void ContinueLoadingQml();
    void DestroyPipeline();
    void UpdateRenderResources(bool force);
    bool CreatePipeline();
    void UpdateGuiTextureDescriptorSets();
    // The window is not sRGB: the composite needs the shader variant with the encodings.
    bool EncodesForTarget() const;

    // Declared before the engine: it goes after it.
    std::unique_ptr<GUI::SlicedIncubationController> incubation_;
    std::shared_ptr<QQmlEngine> qmlEngine_;
    std::shared_ptr<QQmlComponent> qmlComponent_;
    std::shared_ptr<QQuickItem> rootItem_;
    // Items taken out of the scene and waiting for their deletion (GUI::DropItem); they go before the scene.
    std::unique_ptr<QObject> droppedItems_;
    bool isQmlReady_ = false;
    int32_t pendingSceneRenders_ = 0;
    QUrl url_;
    std::shared_ptr<QmlVulkanRenderControl> renderControl_;
    VulkanRenderHost* host_ = nullptr;
    QWindow* hostWindow_ = nullptr;
    std::shared_ptr<Halvoren::Render::Device> device_;
    bool isPipelineCreated_ = false;
    // The pipeline was made for a window that is not sRGB, with the shader's encodings in it.
    bool pipelineEncodes_ = false;
    VkPipelineCache pipelineCache_ = VK_NULL_HANDLE;
    VkPipeline pipeline_ = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout_ = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool_ = VK_NULL_HANDLE;
    VkDescriptorSet settingsDescriptorSet_ = VK_NULL_HANDLE;
    VkDescriptorSet guiTextureDescriptorSet_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout settingsDescriptorSetLayout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout guiTextureDescriptorSetLayout_ = VK_NULL_HANDLE;
    std::vector<VkShaderModule> shaderModules_;
    std::unique_ptr<RenderSettings> renderSettings_;
    Halvoren::Render::Buffer vertexBuffer_;
    std::unique_ptr<Halvoren::Render::Texture> guiTexture_;
    uint64_t sceneRenders_ = 0;
    GuiTextureCoverage coverage_;
    uint64_t partsCompositedPixels_ = 0;
};
