#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include <vulkan/vulkan.h>

#include "colour/VideoColorCharacteristics.h"
#include "modules/Renderer/FrameRateCounter.h"
#include "modules/Renderer/VideoFrameRenderPass.h"
#include "modules/Renderer/VideoFrameRenderTarget.h"
#include "modules/Renderer/VideoFrameRendererSource.h"
#include "modules/Renderer/VideoPipelineStore.h"
#include "render/Buffer.h"
#include "render/RenderUtils.h"
#include "render/Texture.h"

namespace Halvoren {
class VideoFrameBuffer;
namespace Render {
class Device;
}
} // namespace Halvoren
class RenderHooks;
class VulkanRenderHost;

// Draws one view's frames into its window's render pass, beneath the QML. Plugs into the window's frame
// through its hooks: takes the view's next converted frame, keeps per swap-chain image a set of staging
// buffers, plane textures, a uniform buffer and descriptor sets, records the staging-to-texture copies into
// the image's transfer command buffer and the frame quad (after a black background for fit and fill) into
// its render pass. The pipelines come from the window's VideoPipelineStore, shared with its other views and
// asked for ahead when the view is given the window. An image's staging buffers and uniforms are written
// only in WillRender for that image, when its previous submission has finished, so a copy in flight never
// reads a half-written frame.
// Threads: everything on the GUI thread (the hooks are direct connections from the window's render step);
// renderTargetMutex_ guards additionalRenderTarget_ (set from the view's sync step); enabled_ is atomic.
class VideoFrameVulkanRenderer : public QObject {
    Q_OBJECT

public:
    // The view it draws, which owns it and outlives it.
    explicit VideoFrameVulkanRenderer(VideoFrameRendererSource* source);
    ~VideoFrameVulkanRenderer() override;

    void SetVulkanWindow(VulkanRenderHost* window);

    void SetEnabled(bool enabled) { enabled_.exchange(enabled); }
    bool IsEnabled() const { return enabled_; }
    void SetAdditionalRenderTarget(const VideoFrameRenderTarget& target);

    int GetMaxRenderTargetWidth() const { return recordingParameters_.GetMaxTargetWidth(); }
    int GetMaxRenderTargetHeight() const { return recordingParameters_.GetMaxTargetHeight(); }
    Halvoren::Render::VideoFrameFormat GetFrameFormat() const;
    Halvoren::VideoColorCharacteristics GetColorCharacteristics() const;
    float GetSDRLuminance() const;
    Halvoren::FrameRateMeasurement GetRenderPassRate() const { return renderPassRate_; }
    Halvoren::FrameRateMeasurement GetDisplayFrameRate() const { return displayFrameRate_; }

    // Marks image index (every image when negative or out of range) stale and asks the window to
    // re-record it.
    void RequestRenderPassRecording(int index);
    // Asks the window for a frame: the view has a converted frame waiting.
    void RequestFrame();
    // The same for a picture just converted: the window may hold the frame for other views' pictures.
    void RequestVideoFrame();
    void DestroyPipeline();
    void DestroyEverything();

    // For diagnostics and tests.
    bool IsPipelineCreated() const { return pipelineCreated_; }
    Halvoren::Render::RenderSettingsType GetSettingsType() const { return settingsType_; }
    const VideoFrameRenderPassRecordingParameters& GetRecordingParameters() const { return recordingParameters_; }
    VkBuffer GetStagingBuffer(uint32_t image, int plane) const;
    // Number of times the view set itself up for a frame kind or a new pass so far.
    int GetPipelineBuildCount() const { return pipelineBuildCount_; }
    // The window's pipelines the view draws with; null before its first frame.
    std::shared_ptr<const VideoPipelines> GetPipelines() const { return pipelines_; }
    // The frame the view draws now, as it came from the view's queue.
    const std::shared_ptr<Halvoren::VideoFrameBuffer>& GetCurrentFrame() const { return currentFrame_; }

Q_SIGNALS:
    void FrameChanged();

public Q_SLOTS:
    void WillRecreateSwapChainIfNeeded();
    void WillRender(uint32_t fbIndex, bool isRenderPassUpdated);
    // The frame's planes, copied from their staging buffers into the image's textures.
    void RecordUploads(uint32_t fbIndex, VkCommandBuffer* cmdBuffer);
    // The frame drawn into each of its targets of that order.
    void RecordDraw(uint32_t fbIndex, VkCommandBuffer* cmdBuffer, int order);

private:
    // The GPU side of one swap-chain image.
    struct ImageResources {
        Halvoren::Render::RenderSettingsYUV16 yuv16{};
        Halvoren::Render::RenderSettingsYUV8 yuv8{};
        Halvoren::Render::RenderSettingsRGB8 rgb8{};
        bool settingsChanged = false;
        // The settings show the frame as received: this image's draw uses the pipeline without conversions.
        bool passesUnchanged = false;
        Halvoren::Render::Buffer uniform;
        Halvoren::Render::Texture rgb, y, u, v;
        std::array<Halvoren::Render::Buffer, 3> staging;
        // The frame whose planes the staging buffers hold.
        std::weak_ptr<Halvoren::VideoFrameBuffer> stagedFrame;
        // The timestamp the textures were last set up for; kept apart from staleness, since a frame
        // without a timestamp carries a negative one too.
        std::optional<int64_t> frameKey;
        bool stale = true;
    };

    VulkanRenderHost* GetWindow() const;
    bool UploadToStaging(ImageResources& image);
    void UpdateRenderResources(uint32_t fbIndex, bool force);
    void UpdateRecordingParameters();
    void BuildPipelines(Halvoren::Render::RenderSettingsType type, uint32_t fbIndex);
    void WriteFrameSet(uint32_t index);
    void WriteSettingsSet(uint32_t index);
    void MarkStale(int index);

    VideoFrameRendererSource* source_ = nullptr;
    std::mutex renderTargetMutex_;
    VideoFrameRenderTarget additionalRenderTarget_;
    VulkanRenderHost* window_ = nullptr;
    // Lives as long as the window: null once the window is gone.
    QPointer<RenderHooks> hooks_;
    bool pipelineCreated_ = false;
    std::shared_ptr<Halvoren::Render::Device> device_;
    std::shared_ptr<const VideoPipelines> pipelines_;
    VkDescriptorPool descriptorPool_ = VK_NULL_HANDLE;
    std::vector<VkDescriptorSet> settingsDescriptorSets_;
    std::vector<VkDescriptorSet> frameDescriptorSets_;
    Halvoren::Render::Buffer vertexBuffer_;
    Halvoren::Render::RenderSettingsType settingsType_ = Halvoren::Render::kRenderSettingsNone;
    std::vector<std::unique_ptr<ImageResources>> images_;
    std::shared_ptr<Halvoren::VideoFrameBuffer> currentFrame_;
    bool frameShownPending_ = false;
    std::atomic<bool> enabled_{false};
    Halvoren::FrameRateCounter renderPassRateCounter_;
    Halvoren::FrameRateCounter displayFrameRateCounter_;
    Halvoren::FrameRateMeasurement renderPassRate_;
    Halvoren::FrameRateMeasurement displayFrameRate_;
    VideoFrameRenderPassRecordingParameters recordingParameters_;
    VideoFrameRenderPassRecordingParameters nextRecordingParameters_;
    int pipelineBuildCount_ = 0;
    // Since the view was given its window: how long its first frame and pipelines took.
    QElapsedTimer sinceWindow_;
    // The first frame was taken, and no shown target has drawn it yet (a view out of sight draws nothing).
    bool firstFrameUndrawn_ = false;
    // The first frame was drawn into a window frame not yet on the screen.
    bool firstFrameDrawnPending_ = false;
};
