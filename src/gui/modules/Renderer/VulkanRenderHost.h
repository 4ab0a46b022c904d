#pragma once

#include <QMetaMethod>
#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <vulkan/vulkan.h>

#include "colour/VideoColorCharacteristics.h"
#include "render/RenderUtils.h"

namespace Halvoren::Render {
class Device;
}
class VideoFrameController;
class QVulkanDeviceFunctions;

// What a video view would like its window to render in; the window merges the wishes of its views.
struct WindowRenderSettings {
    int bitDepth = 8;
    Halvoren::VideoColorCharacteristics colorCharacteristics = Halvoren::VideoColorCharacteristics::BT709();
    bool toneMappingEnabled = true;
    bool operator==(const WindowRenderSettings&) const = default;
};

// The layers a frame's render pass is recorded in, bottom first; the QML scene comes after the last.
enum class RenderLayer : int { Bottom = 0, Middle = 1, Top = 2 };
inline constexpr int kRenderLayerCount = 3;

// The hooks of one frame, in this order: WillRecreateSwapChainIfNeeded (before the swap chain is
// checked), WillRender (the image is acquired and its previous submission has finished, so per-image
// resources may be rewritten), then, only when the image's command buffers are re-recorded,
// OnTransferRecording, OnRenderPassRecording for z 0, 1, 2 and OnRenderPassRecordingGui (only while
// the QML scene is ready). Emitted on the host's thread; listeners connect with Qt::DirectConnection,
// so their recording lands in the host's buffers.
class RenderHooks : public QObject {
    Q_OBJECT

public:
    bool HasTransferListeners() const
    {
        return isSignalConnected(QMetaMethod::fromSignal(&RenderHooks::OnTransferRecording));
    }
    // Records an image's render pass in the hooks' order: cleared to transparent, layers z 0, 1, 2, then
    // the QML scene when it is ready. With parts, only those rectangles are drawn again, one after the
    // other, into a pass that keeps the image's contents (CreateColourRenderPass's keepContents): each
    // is cleared (all of them first) and drawn whole, every draw clipped to it (ClipScissor).
    void RecordRenderPass(QVulkanDeviceFunctions* f, VkCommandBuffer* commands, uint32_t imageIndex, VkRenderPass pass,
                          VkFramebuffer framebuffer, VkExtent2D extent, bool qmlReady,
                          const std::vector<VkRect2D>& parts = {});
    // A draw's scissor cut down to the part being recorded; false when nothing of it is left (no draw).
    // Outside a recording of parts the scissor stays as it is.
    bool ClipScissor(VkRect2D& scissor) const;
    // Inside RecordRenderPass's recording of one of its parts.
    bool RecordingPart() const { return part_.has_value(); }

    // What changed in the target since the last frame, in physical pixels, for a host that draws only
    // that where an image still shows the rest: a view's new picture where it is drawn, and everything
    // for a change it cannot place (the QML scene rendered again, new settings). Host's thread only.
    void AddDamage(const VkRect2D& rect);
    void DamageAll() { damagedAll_ = true; }
    // The frame's damage, reset: nullopt for everything.
    std::optional<std::vector<VkRect2D>> TakeDamage();

Q_SIGNALS:
    void WillRecreateSwapChainIfNeeded();
    void WillRender(uint32_t fbIndex, bool isRenderPassUpdated);
    void OnTransferRecording(uint32_t fbIndex, VkCommandBuffer* cmdBuffer);
    void OnRenderPassRecording(uint32_t fbIndex, VkCommandBuffer* cmdBuffer, int zOrder);
    void OnRenderPassRecordingGui(uint32_t fbIndex, VkCommandBuffer* cmdBuffer);
    // The frame drawn last is on its way to the screen.
    void Presented();

private:
    std::vector<VkRect2D> damage_;
    bool damagedAll_ = false;
    std::optional<VkRect2D> part_; // while RecordRenderPass records one of its parts
};

// A pass with one colour attachment of the format, cleared, stored and left in finalLayout: the pass every
// host's frame records into. Null when creation failed (*result says why). With keepContents the
// attachment is loaded instead, from an image already in finalLayout (drawn by such a pass before):
// a pass compatible with the other, for frames that draw only parts again.
VkRenderPass CreateColourRenderPass(QVulkanDeviceFunctions* f, VkDevice device, VkFormat format, VkImageLayout finalLayout,
                                    const std::vector<VkSubpassDependency>& dependencies, VkResult* result,
                                    bool keepContents = false);

// What a video renderer sees of the window it draws into. VulkanWindow implements it on a swap chain;
// tests implement it on an offscreen float image. The hooks and the swap chain's shape are the host's
// own data here: renderers read them without calling into the window. GUI thread only, except
// AddToTransferQueueBeforeRender and GetSurfaceFormat.
class VulkanRenderHost {
public:
    virtual ~VulkanRenderHost() = default;

    // The hooks the host emits and renderers record in.
    RenderHooks* GetRenderHooks() { return &hooks_; }

    // Device and pass. Null device: draw nothing. The pass, the queues, the count and the extent
    // change when the swap chain is rebuilt (WillRender's isRenderPassUpdated).
    virtual std::shared_ptr<Halvoren::Render::Device> GetDevice() = 0;
    virtual VkRenderPass* GetRenderPass() = 0;
    virtual VkQueue* GetGraphicsQueue() = 0;
    virtual VkQueue* GetTransferQueue() = 0;
    uint32_t GetSwapChainCount() const { return shape_.imageCount; }
    VkExtent2D GetSwapChainExtent() const { return shape_.extent; }
    virtual VkSurfaceFormatKHR GetSurfaceFormat() const = 0;
    // Device pixels per window unit; a change rebuilds the swap chain (WillRender's isRenderPassUpdated).
    qreal GetDevicePixelRatio() const { return shape_.devicePixelRatio; }

    // Render settings: what the target shows and what the views wish for.
    virtual Halvoren::Render::VideoFrameFormat GetRenderFrameFormat() const = 0;
    virtual Halvoren::VideoColorCharacteristics GetRenderColorCharacteristics() const = 0;
    virtual void UpdatePreferredRenderSettings(VideoFrameController* controller, const WindowRenderSettings& settings) = 0;
    virtual float GetSDRLuminance() const = 0;
    virtual float GetEDRReferenceMaximum() const = 0;
    virtual bool SupportsHDRReferenceRendering() const = 0;
    virtual bool SupportsHDRToneMapping() const = 0;

    // The frame formats a view may convert into, and the best of them for a source.
    virtual std::vector<Halvoren::Render::VideoFrameFormat> GetSupportedFrameFormats() const = 0;
    virtual Halvoren::Render::VideoFrameFormat GetBestFrameFormat(const Halvoren::VideoColorCharacteristics& colour) const = 0;

    // One-shot command buffers submitted once, in order, before the image's own transfer buffer the next
    // time that image is rendered. The caller keeps them and must not reuse one before that frame's fence.
    virtual void AddToTransferQueueBeforeRender(VkCommandBuffer commandBuffer, uint32_t imageIndex) = 0;
    // Re-record the image's command buffers before its next use; -1 for every image. Out of range: ignored.
    virtual void RequestRenderPassRecording(int imageIndex) = 0;
    // Something new is to be shown (a converted frame, frames still queued): the host draws a frame
    // soon. A host that draws on a schedule of its own (tests) may ignore it.
    virtual void RequestFrame() {}
    // A view's new converted picture: like RequestFrame, but a host may hold the frame a moment for the
    // other views' pictures (VideoFrameGathering). The view is a key only.
    virtual void RequestVideoFrame(const void* view)
    {
        (void)view;
        RequestFrame();
    }
    // The dependencies the host's pass is made with (CreateColourRenderPass of the surface format): a pass
    // made alike is compatible with every pass of the host, so its video pipelines can be built ahead on a
    // pass of their own, off the host's thread. None: only the host's current pass will do.
    virtual std::optional<std::vector<VkSubpassDependency>> GetRenderPassDependencies() const { return std::nullopt; }

protected:
    // What the swap chain was last built with; none (zero) before its first build.
    struct SwapChainShape {
        uint32_t imageCount = 0;
        VkExtent2D extent{0, 0};
        qreal devicePixelRatio = 1.0;
    };
    // Set by the host each time it builds its swap chain, before the frame that emits WillRender's
    // isRenderPassUpdated for it: a renderer then reads the shape of the pass it records into.
    void SetSwapChainShape(const SwapChainShape& shape) { shape_ = shape; }
    const SwapChainShape& GetSwapChainShape() const { return shape_; }

private:
    RenderHooks hooks_;
    SwapChainShape shape_;
};
