/*
 * Takes video frames for a view, converts their colours on a thread of its own when the window
 * cannot show them as they are, and hands them to the renderer. SetCurrentFrame puts a frame in
 * inputQueue_, ConversionLoop moves the result to processedQueue_ and posts
 * AnnounceProcessedFrame, which asks the renderer for a pass; ConsumeProcessedFrame takes the
 * result out. windowMutex_ guards the window pointer and the export file name, which the
 * conversion thread reads. The remaining setters mirror source and renderer state into properties
 * and signal changes.
 */
#include "modules/Renderer/VideoFrameController.h"

#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <utility>

#include "log/Logger.h"
#include "modules/Renderer/VideoFrameVulkanRenderer.h"
#include "video/VideoFrameTransformer.h"
#include "video/VideoUtils.h"
#include "modules/Renderer/VulkanRenderHost.h"

using namespace Halvoren;

namespace {

VideoColorCharacteristics Unspecified()
{
    VideoColorCharacteristics color;
    color.colorSpacePrimaries = ColorSpacePrimaries::Unspecified;
    color.transferCharacteristic = TransferCharacteristic::Unspecified;
    color.lumaChromaMatrix = LumaChromaMatrix::Unspecified;
    color.videoRange = VideoRange::Unspecified;
    return color;
}

constexpr double kMinAspectRatio = 4.0 / 3.0;
constexpr double kMaxAspectRatio = 16.0 / 9.0;

// Tells whether the value changed, so that setters signal real changes and a repeated value does
// not wake the bindings again.
template<typename T>
bool Store(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

VideoFrameController::VideoFrameController(QQuickItem* parent)
    : QQuickItem(parent)
    , sourceColor_(Unspecified())
    , cachedConversionSource_(Unspecified())
    , cachedConversionTarget_(Unspecified())
    , renderColor_(Unspecified())
{
    // Conversions run on the room's pool (VideoRoom::Init); outside a room a frame needing one is not shown.
    transformer_ = std::make_shared<VideoFrameTransformer>();
    // Started in the constructor's body, when the members are initialised and transformer_ is set,
    // since the loop uses them from its first frame.
    conversionThread_ = std::thread([this] { ConversionLoop(); });
    // Named, so a profile or /proc tells the views' conversion apart from the rest of the process.
    pthread_setname_np(conversionThread_.native_handle(), "VideoConvert");
    setFlag(ItemHasContents);
    connect(this, &QQuickItem::windowChanged, this, &VideoFrameController::HandleWindowChanged);
    // The ratio is derived from both dimensions and has no setter. A frame that changes both sends
    // AspectRatioChanged twice, the first time with the new width and the old height.
    connect(this, &VideoFrameController::SourceWidthChanged, this, &VideoFrameController::AspectRatioChanged);
    connect(this, &VideoFrameController::SourceHeightChanged, this, &VideoFrameController::AspectRatioChanged);
}

VideoFrameController::~VideoFrameController()
{
    // QQuickItem's destructor leaves the window and says so through windowChanged; by then this object is
    // only a QQuickItem, so the handler must not be reached.
    disconnect(this, &QQuickItem::windowChanged, this, &VideoFrameController::HandleWindowChanged);
    // Must come before the empty entry below: the woken thread skips that entry and tests running_
    // again, and if it were still true the thread would go back to waiting.
    running_ = false;
    // An empty entry wakes the thread from its wait for a picture: the join would otherwise hold the
    // GUI thread for up to the wait's length, as every tile or preview dropped did.
    inputQueue_.enqueue(nullptr);
    if (conversionThread_.joinable())
        conversionThread_.join();
    hasRenderer_ = false;
    renderer_.reset();
    std::lock_guard lock(windowMutex_);
    window_ = nullptr;
    hooks_.clear();
}

void VideoFrameController::SetVulkanWindow(VulkanRenderHost* window, bool isRenderSettingsController)
{
    isRenderSettingsController_ = isRenderSettingsController;
    // The renderer outlives a change of window and is made again only after releaseResources has
    // dropped it.
    if (!renderer_) {
        renderer_ = std::make_shared<VideoFrameVulkanRenderer>(this);
        connect(renderer_.get(), &VideoFrameVulkanRenderer::FrameChanged, this,
                &VideoFrameController::HandleRenderFrameChanged, Qt::DirectConnection);
        hasRenderer_ = true;
    }
    renderer_->SetVulkanWindow(window);
    RenderHooks* hooks = window ? window->GetRenderHooks() : nullptr;
    {
        std::lock_guard lock(windowMutex_);
        // HandleHooksDestroyed does not look at whose hooks went away, so the old connection has
        // to go: otherwise the end of the previous window would clear the pointer to the new one.
        if (hooks_)
            disconnect(hooks_, &QObject::destroyed, this, nullptr);
        window_ = window;
        hooks_ = hooks;
    }
    if (hooks)
        connect(hooks, &QObject::destroyed, this, &VideoFrameController::HandleHooksDestroyed, Qt::DirectConnection);
    // Without a window there is no HDR reference rendering to leave the picture to: tone-map.
    SetToneMappingEnabled(!(window && window->SupportsHDRReferenceRendering()));
}

// Connected directly, so window_ is cleared before the hooks finish being destroyed. Taking the
// lock also waits for a format query running in FrameToRender. Later frames then pass through
// unconverted until another window is set.
void VideoFrameController::HandleHooksDestroyed()
{
    std::lock_guard lock(windowMutex_);
    window_ = nullptr;
}

void VideoFrameController::OfferRenderSettings(VulkanRenderHost& window, const WindowRenderSettings& settings)
{
    window.UpdatePreferredRenderSettings(this, settings);
}

VideoFrameRenderTarget VideoFrameController::GetRenderTarget()
{
    return {this, scaleMode_, zOrder_};
}

void VideoFrameController::releaseResources()
{
    // Cleared first so that the conversion thread starts dropping frames. Forgetting lastFrame_
    // lets the same picture be queued again once there is a new renderer.
    hasRenderer_ = false;
    lastFrame_.reset();
    renderer_.reset();
    QQuickItem::releaseResources();
}

void VideoFrameController::HandleWindowChanged(QQuickWindow* window)
{
    if (!window)
        return;
    // Qt emits this before it synchronises the scene, with the GUI thread blocked if rendering has
    // a thread of its own. The direct connection makes Sync read the members at that moment; a
    // queued call would come too late.
    connect(window, &QQuickWindow::beforeSynchronizing, this, &VideoFrameController::Sync, Qt::DirectConnection);
    window->setColor(Qt::transparent);
}

// Passes the two settings on at scene synchronisation, so a change to them reaches the renderer
// with the next one and not at once.
void VideoFrameController::Sync()
{
    if (!renderer_)
        return;
    renderer_->SetEnabled(videoFrameEnabled_);
    renderer_->SetAdditionalRenderTarget(additionalRenderTarget_);
}

void VideoFrameController::HandleRenderFrameChanged()
{
    if (!renderer_)
        return;
    SetMaxRenderTargetWidth(renderer_->GetMaxRenderTargetWidth());
    SetMaxRenderTargetHeight(renderer_->GetMaxRenderTargetHeight());
    SetRenderFormat(renderer_->GetFrameFormat());
    SetRenderColorCharacteristics(renderer_->GetColorCharacteristics());
    SetRenderPassRate(renderer_->GetRenderPassRate());
    SetDisplayFrameRate(renderer_->GetDisplayFrameRate());
}

// A frame handed over again while it is still alive is not queued twice. lastFrame_ is a weak
// pointer, so remembering a picture does not keep its memory. A null frame marks the view as
// having no picture but leaves the queued ones in place.
void VideoFrameController::SetCurrentFrame(const std::shared_ptr<VideoFrameBuffer>& frame)
{
    if (frame) {
        // Without a renderer the conversion drops it, so it is not known again.
        if (!hasRenderer_ || lastFrame_.lock() != frame)
            inputQueue_.enqueue(frame);
        lastFrame_ = hasRenderer_ ? frame : nullptr;
        SetSourceWidth(frame->width);
        SetSourceHeight(frame->height);
        SetSourceFormat(frame->GetFormat());
        SetSourceColorCharacteristics(frame->colorCharacteristics);
    } else {
        lastFrame_.reset();
    }
    if (Store(frameAvailable_, frame != nullptr))
        Q_EMIT FrameAvailableChanged();
}

std::optional<VideoFrameController::FrameInfo> VideoFrameController::ConsumeProcessedFrame()
{
    // A wait of zero: with no frame ready the caller gets an empty result at once.
    return processedQueue_.dequeue(0);
}

void VideoFrameController::SetZOrder(int zOrder)
{
    // Clamped before the comparison, so 7 is stored as 2, and setting 7 when the order is already
    // 2 signals nothing.
    if (Store(zOrder_, std::clamp(zOrder, 0, 2)))
        Q_EMIT ZOrderChanged();
}

void VideoFrameController::SetToneMappingEnabled(bool enabled)
{
    if (Store(toneMappingEnabled_, enabled))
        Q_EMIT ToneMappingEnabledChanged();
}

bool VideoFrameController::IsToneMappingAvailable() const
{
    // ST 2084 is the PQ curve; a source with another transfer curve, HLG included, gives false.
    return sourceColor_.transferCharacteristic == TransferCharacteristic::SMPTE_ST2084;
}

void VideoFrameController::SetSourceWidth(int width)
{
    if (Store(sourceWidth_, width))
        Q_EMIT SourceWidthChanged();
}

void VideoFrameController::SetSourceHeight(int height)
{
    if (Store(sourceHeight_, height))
        Q_EMIT SourceHeightChanged();
}

void VideoFrameController::SetSourceFormat(PixelFormat format)
{
    if (Store(sourceFormat_, format))
        Q_EMIT SourceFormatChanged();
}

void VideoFrameController::SetSourceColorCharacteristics(const VideoColorCharacteristics& color)
{
    if (!Store(sourceColor_, color))
        return;
    Q_EMIT SourceColorCharacteristicsChanged();
    // Availability is derived from the source colour, so it is signalled with each colour change,
    // even if the answer stays the same.
    Q_EMIT ToneMappingAvailableChanged();
}

void VideoFrameController::SetMaxRenderTargetWidth(int width)
{
    if (Store(maxRenderTargetWidth_, width))
        Q_EMIT MaxRenderTargetWidthChanged();
}

void VideoFrameController::SetMaxRenderTargetHeight(int height)
{
    if (Store(maxRenderTargetHeight_, height))
        Q_EMIT MaxRenderTargetHeightChanged();
}

void VideoFrameController::SetRenderFormat(const Render::VideoFrameFormat& format)
{
    if (Store(renderFormat_, format))
        Q_EMIT RenderFormatChanged();
}

void VideoFrameController::SetRenderColorCharacteristics(const VideoColorCharacteristics& color)
{
    if (Store(renderColor_, color))
        Q_EMIT RenderColorCharacteristicsChanged();
}

void VideoFrameController::SetRenderPassRate(FrameRateMeasurement rate)
{
    // Compared by time and not by rate: a new measurement of the same 60 frames per second is
    // still signalled. FrameRateCounter returns time 0 while it has fewer than two samples, which
    // equals a default measurement and signals nothing.
    if (renderPassRate_.time == rate.time)
        return;
    renderPassRate_ = rate;
    Q_EMIT RenderPassRateChanged();
}

void VideoFrameController::SetDisplayFrameRate(FrameRateMeasurement rate)
{
    if (displayFrameRate_.time == rate.time)
        return;
    displayFrameRate_ = rate;
    Q_EMIT DisplayFrameRateChanged();
}

double VideoFrameController::AspectRatioOf(int width, int height)
{
    if (height == 0)
        return kMaxAspectRatio;
    const double ratio = double(width) / double(height);
    // Narrow pictures get the widest shape instead of the nearest limit: 1080x1920 is 0.56 and
    // gives 16:9. 1280x800 keeps its 1.6, and 3440x1440 is cut from 2.39 to 16:9.
    return ratio < kMinAspectRatio ? kMaxAspectRatio : std::min(ratio, kMaxAspectRatio);
}

double VideoFrameController::GetAspectRatio() const
{
    return AspectRatioOf(sourceWidth_, sourceHeight_);
}

// Tells whether GetAspectRatio returns the picture's real ratio or a substitute. Both limits count
// as valid, so 1440x1080 and 1920x1080 pass.
bool VideoFrameController::IsAspectRatioValid() const
{
    if (sourceHeight_ == 0)
        return false;
    const double ratio = double(sourceWidth_) / double(sourceHeight_);
    return ratio >= kMinAspectRatio && ratio <= kMaxAspectRatio;
}

void VideoFrameController::SetExportFrameFileName(const std::string& fileName)
{
    std::lock_guard lock(windowMutex_);
    exportFileName_ = fileName;
}

// Relies on the numeric order of PixelFormat: values 0 to 3 are 8 bit, 4 to 6 are 10 bit, and
// others give 0. Inserting or moving a format there changes the answers here.
int VideoFrameController::GetBitDepth(PixelFormat format)
{
    const int value = static_cast<int>(format);
    if (value >= 0 && value <= 3)
        return 8;
    return value >= 4 && value <= 6 ? 10 : 0;
}

bool VideoFrameController::IsShownAsReceived(const VideoColorCharacteristics& color,
                                             const std::vector<Render::VideoFrameFormat>& supported)
{
    // Primaries and transfer curve must match within the same entry; a match spread over two
    // formats does not count.
    const bool listed = std::any_of(supported.begin(), supported.end(), [&color](const Render::VideoFrameFormat& format) {
        return format.colorPrimaries == color.colorSpacePrimaries
            && format.transferCharacteristic == color.transferCharacteristic;
    });
    switch (color.lumaChromaMatrix) {
    case LumaChromaMatrix::Identity:
    case LumaChromaMatrix::BT709:
    case LumaChromaMatrix::BT601:
    case LumaChromaMatrix::SMPTE_ST170:
    case LumaChromaMatrix::BT2020_NCL:
        return listed;
    // A matrix not listed above forces a conversion, even when the window supports the primaries
    // and the curve.
    default:
        return false;
    }
}

// Depends on the best format alone: the matrix follows from its primaries, the range is fixed and
// source metadata is not carried over. Equal formats thus give equal targets, which FrameToRender
// compares.
VideoColorCharacteristics VideoFrameController::GetConversionTarget(const Render::VideoFrameFormat& best)
{
    VideoColorCharacteristics target;
    target.colorSpacePrimaries = best.colorPrimaries;
    target.transferCharacteristic = best.transferCharacteristic;
    target.lumaChromaMatrix = GetLumaChromaMatrixForPrimaries(best.colorPrimaries);
    target.videoRange = VideoRange::Limited;
    target.hdrMetadata.reset();
    return target;
}

// Runs on the conversion thread. Returns the same buffer, without a copy, when there is no window
// or the window can show the colours as received.
std::shared_ptr<VideoFrameBuffer> VideoFrameController::FrameToRender(const std::shared_ptr<VideoFrameBuffer>& frame)
{
    const VideoColorCharacteristics& color = frame->colorCharacteristics;
    VideoColorCharacteristics target;
    {
        // The window's two format queries read fixed tables; the lock keeps the window from being
        // replaced or forgotten while they run.
        std::lock_guard lock(windowMutex_);
        if (!window_)
            return frame;
        if (IsShownAsReceived(color, window_->GetSupportedFrameFormats()))
            return frame;
        if (color != cachedConversionSource_)
            cachedBestFormat_ = window_->GetBestFrameFormat(color);
    }
    // The lock is released by now, so a slow conversion does not hold up the GUI thread in
    // SetVulkanWindow.
    target = GetConversionTarget(cachedBestFormat_);
    // Keeps the log to one line for each change of colours instead of one for each frame.
    if (color != cachedConversionSource_ || target != cachedConversionTarget_) {
        LOG(Logger::Debug, "Render", "Using CPU to convert color from [%s] to [%s]", color.GetShortDescription().c_str(),
            target.GetShortDescription().c_str());
        cachedConversionSource_ = color;
        cachedConversionTarget_ = target;
    }
    // Size and pixel format are passed on as they are; the colours are what changes.
    return transformer_->ConvertFrame(frame, frame->width, frame->height, frame->GetFormat(), target);
}

void VideoFrameController::ConversionLoop()
{
    bool firstConverted = false; // once a view's life
    while (running_) {
        std::optional<std::shared_ptr<VideoFrameBuffer>> next = inputQueue_.dequeue(kConversionWaitMs);
        // An empty optional means the wait ran out, a null frame is the destructor's wake-up. Both
        // lead back to the test of running_.
        if (!next || !*next)
            continue;
        const std::shared_ptr<VideoFrameBuffer>& frame = *next;
        if (!hasRenderer_)
            continue; // a pending export waits for a renderer
        // The exchange reads and clears the request in one step, so one request exports one
        // picture. The picture is the received one, before any colour conversion.
        if (exportNextFrame_.exchange(false)) {
            std::string fileName;
            {
                // The name is copied under the lock and the file written after it, so
                // SetExportFrameFileName does not wait for the disk.
                std::lock_guard lock(windowMutex_);
                fileName = exportFileName_;
            }
            VideoUtils::ExportStillImageFromVideoFrameBuffer(fileName, frame);
        }
        // Queued before the announcement flag is tested: if a call is already pending, this frame
        // is in the queue when that call runs. Bit depth and colours describe the received frame,
        // not the converted one.
        processedQueue_.enqueue({FrameToRender(frame), GetBitDepth(frame->GetFormat()), frame->colorCharacteristics});
        if (!std::exchange(firstConverted, true))
            firstConvertedAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
        // The destructor joins this thread before the object goes, and Qt drops what is still posted then.
        if (!frameAnnounced_.exchange(true))
            QMetaObject::invokeMethod(this, &VideoFrameController::AnnounceProcessedFrame, Qt::QueuedConnection);
    }
}

QString VideoFrameController::DescribeForLog() const
{
    // A stream's tile says whose picture it shows; other views have no stream.
    const QVariant local = property("isLocalParticipant");
    if (!local.isValid())
        return {};
    return property("streamId").toString() + (local.toBool() ? QStringLiteral(" (own)") : QStringLiteral(" (remote)"));
}

void VideoFrameController::AnnounceProcessedFrame()
{
    // Cleared before the renderer is asked, so that a frame converted from here on posts a new
    // call. Frames converted while a call was pending share that one.
    frameAnnounced_ = false;
    // Zero stands for nothing to report. The exchange puts it back, and the loop sets a time once,
    // so the line is logged once in a view's life.
    if (const auto converted = firstConvertedAt_.exchange(0)) {
        const auto waited = std::chrono::steady_clock::now().time_since_epoch().count() - converted;
        LOG(Halvoren::Logger::Info, "Renderer", "Video view %s: first frame converted, announced %lld ms later",
            qPrintable(DescribeForLog()),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::duration(waited)).count()));
    }
    // The call was queued, and releaseResources may have dropped the renderer since it was posted.
    if (renderer_)
        renderer_->RequestVideoFrame();
}
