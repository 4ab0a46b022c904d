#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "colour/VideoColorCharacteristics.h"
#include "modules/Renderer/FrameRateCounter.h"
#include "modules/Renderer/VideoFrameRenderTarget.h"
#include "modules/Renderer/VideoFrameRendererSource.h"
#include "render/RenderUtils.h"
#include "threading/ThreadSafeQueue.h"
#include "video/VideoFrameBuffer.h"

namespace Halvoren {
class VideoFrameTransformer;
}
class RenderHooks;
class VideoFrameVulkanRenderer;
class VulkanRenderHost;

// The item through which one video source reaches the screen. Frames handed in go to a conversion
// thread of the item's own, which converts their colour on the CPU when the window cannot show it, and
// then to the item's Vulkan renderer, which draws them beneath the window's QML.
// Threads: the GUI thread calls everything public. The conversion thread pops the input queue, converts
// and pushes the processed queue, then tells the GUI thread (queued, once until it is heard), where the
// window is asked for a frame; it alone uses the transformer and the conversion caches. windowMutex_
// guards window_, hooks_ and exportFileName_ (the conversion thread queries the window's fixed format
// tables under it); hasRenderer_, running_, exportNextFrame_, frameAnnounced_ and firstConvertedAt_
// are atomics. Each queue has its own lock.
class VideoFrameController : public QQuickItem, public VideoFrameRendererSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int sourceZOrder READ GetZOrder WRITE SetZOrder NOTIFY ZOrderChanged)
    Q_PROPERTY(int sourceWidth READ GetSourceWidth NOTIFY SourceWidthChanged)
    Q_PROPERTY(int sourceHeight READ GetSourceHeight NOTIFY SourceHeightChanged)
    Q_PROPERTY(double aspectRatio READ GetAspectRatio NOTIFY AspectRatioChanged)
    Q_PROPERTY(bool frameAvailable READ IsFrameAvailable NOTIFY FrameAvailableChanged)
    Q_PROPERTY(bool toneMappingAvailable READ IsToneMappingAvailable NOTIFY ToneMappingAvailableChanged)
    Q_PROPERTY(bool toneMappingEnabled READ IsToneMappingEnabled WRITE SetToneMappingEnabled NOTIFY
                   ToneMappingEnabledChanged)

public:
    static constexpr size_t kInputQueueSize = 2;
    static constexpr size_t kProcessedQueueSize = 3;
    static constexpr int kConversionWaitMs = 100;

    explicit VideoFrameController(QQuickItem* parent = nullptr);
    ~VideoFrameController() override;

    virtual void SetVulkanWindow(VulkanRenderHost* window, bool isRenderSettingsController);
    virtual void SetScaleMode(FrameScaleMode mode) { scaleMode_ = mode; }
    virtual bool IsRenderSettingsController() const { return isRenderSettingsController_; }
    VideoFrameRenderTarget GetRenderTarget() override;

    void releaseResources() override;

    // A frame handed in again (the same buffer, while the view has its renderer) is not converted again.
    void SetCurrentFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    std::optional<FrameInfo> ConsumeProcessedFrame() override;
    // The view in the log: its stream and whose it is, for a stream's tile; empty for other views.
    QString DescribeForLog() const override;
    // How many converted frames wait for the renderer (diagnostics, benchmarks).
    size_t GetProcessedFrameCount() override { return processedQueue_.size(); }
    void OfferRenderSettings(VulkanRenderHost& window, const WindowRenderSettings& settings) override;

    void SetAdditionalRenderTarget(const VideoFrameRenderTarget& target) { additionalRenderTarget_ = target; }
    const VideoFrameRenderTarget& GetAdditionalRenderTarget() const { return additionalRenderTarget_; }
    FrameScaleMode GetScaleMode() const { return scaleMode_; }
    void SetVideoFrameEnabled(bool enabled) { videoFrameEnabled_ = enabled; }
    bool IsVideoFrameEnabled() const { return videoFrameEnabled_; }
    void SetZOrder(int zOrder);
    int GetZOrder() const { return zOrder_; }
    void SetToneMappingEnabled(bool enabled);
    bool IsToneMappingEnabled() const override { return toneMappingEnabled_; }
    bool IsToneMappingAvailable() const;

    int GetSourceWidth() const { return sourceWidth_; }
    int GetSourceHeight() const { return sourceHeight_; }
    Halvoren::PixelFormat GetSourceFormat() const override { return sourceFormat_; }
    const Halvoren::VideoColorCharacteristics& GetSourceColorCharacteristics() const { return sourceColor_; }
    int GetMaxRenderTargetWidth() const { return maxRenderTargetWidth_; }
    int GetMaxRenderTargetHeight() const { return maxRenderTargetHeight_; }
    const Halvoren::Render::VideoFrameFormat& GetRenderFormat() const { return renderFormat_; }
    const Halvoren::VideoColorCharacteristics& GetRenderColorCharacteristics() const { return renderColor_; }
    Halvoren::FrameRateMeasurement GetRenderPassRate() const { return renderPassRate_; }
    Halvoren::FrameRateMeasurement GetDisplayFrameRate() const { return displayFrameRate_; }
    bool IsFrameAvailable() const { return frameAvailable_; }

    void SetSourceWidth(int width);
    void SetSourceHeight(int height);
    void SetSourceFormat(Halvoren::PixelFormat format);
    void SetSourceColorCharacteristics(const Halvoren::VideoColorCharacteristics& color);
    void SetMaxRenderTargetWidth(int width);
    void SetMaxRenderTargetHeight(int height);
    void SetRenderFormat(const Halvoren::Render::VideoFrameFormat& format);
    void SetRenderColorCharacteristics(const Halvoren::VideoColorCharacteristics& color);
    void SetRenderPassRate(Halvoren::FrameRateMeasurement rate);
    void SetDisplayFrameRate(Halvoren::FrameRateMeasurement rate);

    // 16/9 unless the source's ratio lies in [4/3, 16/9].
    double GetAspectRatio() const;
    bool IsAspectRatioValid() const;
    static double AspectRatioOf(int width, int height);

    void SetExportNextFrame() { exportNextFrame_.exchange(true); }
    void SetExportFrameFileName(const std::string& fileName);

    VideoFrameVulkanRenderer* GetRenderer() const { return renderer_.get(); }

    // The conversion decision. A frame passes as received when the window lists its primaries and
    // transfer and the shaders decode its matrix (identity, BT.709, BT.601, SMPTE 170M, BT.2020 NCL);
    // otherwise it is converted to the window's best format with that format's matrix, limited range and
    // no HDR metadata.
    static bool IsShownAsReceived(const Halvoren::VideoColorCharacteristics& color,
                                  const std::vector<Halvoren::Render::VideoFrameFormat>& supported);
    static Halvoren::VideoColorCharacteristics GetConversionTarget(const Halvoren::Render::VideoFrameFormat& best);
    static int GetBitDepth(Halvoren::PixelFormat format);

public Q_SLOTS:
    void Sync();
    void HandleRenderFrameChanged();

Q_SIGNALS:
    void ZOrderChanged();
    void AspectRatioChanged();
    void SourceWidthChanged();
    void SourceHeightChanged();
    void SourceColorCharacteristicsChanged();
    void SourceFormatChanged();
    void MaxRenderTargetWidthChanged();
    void MaxRenderTargetHeightChanged();
    void RenderFormatChanged();
    void RenderColorCharacteristicsChanged();
    void RenderPassRateChanged();
    void DisplayFrameRateChanged();
    void FrameAvailableChanged();
    void ToneMappingAvailableChanged();
    void ToneMappingEnabledChanged();

private Q_SLOTS:
    void HandleWindowChanged(QQuickWindow* window);

private:
    void ConversionLoop();
    // GUI thread: a converted frame waits; the window draws it in its next frame.
    void AnnounceProcessedFrame();
    std::shared_ptr<Halvoren::VideoFrameBuffer> FrameToRender(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    void HandleHooksDestroyed();

    std::shared_ptr<VideoFrameVulkanRenderer> renderer_;
    VulkanRenderHost* window_ = nullptr;
    // Lives as long as the window: null once the window is gone.
    QPointer<RenderHooks> hooks_;
    std::mutex windowMutex_;
    std::atomic<bool> hasRenderer_{false};
    bool isRenderSettingsController_ = false;
    VideoFrameRenderTarget additionalRenderTarget_;
    FrameScaleMode scaleMode_ = kFrameScaleModeFit;
    Halvoren::ThreadSafeQueue<std::shared_ptr<Halvoren::VideoFrameBuffer>> inputQueue_{kInputQueueSize};
    // The newest frame handed in while the view had its renderer, to know it again (GUI thread).
    std::weak_ptr<Halvoren::VideoFrameBuffer> lastFrame_;
    Halvoren::ThreadSafeQueue<FrameInfo> processedQueue_{kProcessedQueueSize};
    std::atomic<bool> running_{true};
    std::shared_ptr<Halvoren::VideoFrameTransformer> transformer_;
    std::thread conversionThread_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    Halvoren::PixelFormat sourceFormat_ = Halvoren::kPixelFormatYUV8_444;
    Halvoren::VideoColorCharacteristics sourceColor_;
    // Conversion thread only.
    Halvoren::Render::VideoFrameFormat cachedBestFormat_;
    Halvoren::VideoColorCharacteristics cachedConversionSource_;
    Halvoren::VideoColorCharacteristics cachedConversionTarget_;
    int maxRenderTargetWidth_ = 0;
    int maxRenderTargetHeight_ = 0;
    Halvoren::Render::VideoFrameFormat renderFormat_;
    Halvoren::VideoColorCharacteristics renderColor_;
    Halvoren::FrameRateMeasurement renderPassRate_;
    Halvoren::FrameRateMeasurement displayFrameRate_;
    bool videoFrameEnabled_ = true;
    bool frameAvailable_ = false;
    bool toneMappingEnabled_ = true;
    int zOrder_ = 0;
    std::atomic<bool> exportNextFrame_{false};
    std::atomic<bool> frameAnnounced_{false};
    // When the first frame was converted (steady clock ticks; 0 once told), for the log.
    std::atomic<int64_t> firstConvertedAt_{0};
    std::string exportFileName_ = "VideoFrame";
};
