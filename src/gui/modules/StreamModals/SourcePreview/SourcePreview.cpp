/*
 * Shows one stream's picture, format, colour description and audio level to QML. Frames, metadata
 * and levels may arrive on other threads: the latest frame and metadata are held under a mutex,
 * and the visible changes are posted to the item's thread, where the setters store values and emit
 * signals. Observer callbacks reach the item through a shared guard, which the destructor empties.
 * The stream id must be set before a meter or an observer is started, and BindView must have found
 * the view before a picture can show.
 */
#include "modules/StreamModals/SourcePreview/SourcePreview.h"

#include <cmath>

#include <QLocale>

#include "audio/AudioUtils.h"
#include "capture/StreamSettings.h"
#include "capture/StreamUtils.h"
#include "capture/decklink/DeckLinkInputDevice.h"
#include "capture/editor/OVLTypes.h"
#include "capture/ndi/NDICapture.h"
#include "log/Logger.h"
#include "modules/Renderer/VideoFrameController.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "MainWindowServices.h"
#include "windows/VulkanWindow/VulkanWindow.h"

using namespace Halvoren;

namespace {

constexpr char kCategory[] = "SourcePreview";
// Shown wherever a value is missing.
const QString kMissing = QStringLiteral("\u2013");
// The level drops to zero when it has not changed for this long.
constexpr int kLevelFallOffMs = 1000;

// Returns true when the stored value changed, which is the caller's cue to emit its signal.
template <typename T>
bool StorePreviewValue(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// NaN counts as different from every value, itself included, so a NaN is passed on each time it is
// set.
bool Differs(double a, double b) { return a != b || std::isnan(a) || std::isnan(b); }

} // namespace

SourcePreview::SourcePreview(QQuickItem* parent)
    : QQuickItem(parent), callbackGuard_(std::make_shared<CallbackGuard>()), pixelFormatName_(kMissing),
      detected_(UnspecifiedColorCharacteristics()), tagged_(UnspecifiedColorCharacteristics())
{
    // The callbacks hold the guard by shared_ptr, so its mutex outlives the item and can still be
    // locked by a late call.
    callbackGuard_->item = this;
    held_ = std::make_unique<HeldMetadata>();
    // Built from the unspecified characteristics, so both lists exist before the first metadata
    // arrives.
    RebuildDetectedLists();
    levelTimer_.setSingleShot(true);
    connect(&levelTimer_, &QTimer::timeout, this, [this] { SetAudioLevel(0); });
    // Each change of level restarts the countdown. The drop to zero is itself a change and starts
    // it once more; that second timeout finds zero already set, emits nothing, and the timer
    // rests.
    connect(this, &SourcePreview::AudioLevelChanged, this, [this] { levelTimer_.start(kLevelFallOffMs); });
}

SourcePreview::~SourcePreview()
{
    {
        // Taking the lock waits for a callback that is already inside the item; those that come
        // later find item null and do nothing. The lock is released before unsubscribing, so a
        // callback waiting for it can finish meanwhile.
        std::lock_guard lock(callbackGuard_->mutex);
        callbackGuard_->item = nullptr;
    }
    UnsubscribeFromAudioMeter();
    qDeleteAll(matrixList_);
    qDeleteAll(rangeList_);
}

void SourcePreview::Init(const std::shared_ptr<MainWindowServices>& window) { BindView(GUI::WindowOf(window)); }

void SourcePreview::BindView(VulkanRenderHost* window)
{
    if (!window)
        return;
    // Until this lookup succeeds, view_ is null: SetVideoEnabled does nothing and delivered frames
    // are not drawn.
    view_ = findChild<VideoFrameController*>(QStringLiteral("capturerController"));
    if (!view_)
        return;
    view_->SetScaleMode(kFrameScaleModeFit);
    view_->SetVulkanWindow(window, true);
    // The view starts switched off; DeliverFrame turns it on with the first frame that has a size.
    if (view_->IsVideoFrameEnabled()) {
        view_->SetVideoFrameEnabled(false);
        Q_EMIT VideoEnabledChanged();
    }
}

std::string SourcePreview::GetStreamID() const
{
    std::lock_guard lock(mutex_);
    return streamId_;
}

void SourcePreview::SetStreamID(const std::string& id)
{
    {
        std::lock_guard lock(mutex_);
        if (streamId_ == id)
            return;
        streamId_ = id;
    }
    // Emitted after the lock is released, since a slot may well call GetStreamID, which takes the
    // same mutex.
    Q_EMIT streamIdChanged();
}

void SourcePreview::SetDeviceID(int id)
{
    // The exchange stores and compares in one step, so two threads setting the same new id give
    // one signal.
    if (deviceId_.exchange(id) != id)
        Q_EMIT deviceIdChanged();
}

void SourcePreview::SetVideoEnabled(bool on)
{
    if (!view_ || view_->IsVideoFrameEnabled() == on)
        return;
    view_->SetVideoFrameEnabled(on);
    Q_EMIT VideoEnabledChanged();
}

bool SourcePreview::IsVideoEnabled() const { return view_ && view_->IsVideoFrameEnabled(); }

bool SourcePreview::IsEmptyFrame(const std::shared_ptr<VideoFrameBuffer>& frame)
{
    return !frame || frame->width == 0 || frame->height == 0;
}

void SourcePreview::SetCurrentVideoFrame(const std::shared_ptr<VideoFrameBuffer>& frame)
{
    // Counts every frame handed in, also those replaced before they are shown. Relaxed order is
    // enough, as no other data depends on the count.
    frames_.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex_);
        currentFrame_ = frame;
        // At most one delivery is pending. If three frames arrive before the event loop runs, the
        // first posts the call, the other two just replace currentFrame_, and the third is shown.
        if (framePosted_)
            return;
        framePosted_ = true;
    }
    QMetaObject::invokeMethod(this, &SourcePreview::DeliverFrame, Qt::QueuedConnection);
}

void SourcePreview::DeliverFrame()
{
    std::shared_ptr<VideoFrameBuffer> frame;
    {
        std::lock_guard lock(mutex_);
        // The frame is taken and the flag cleared under one lock, so a frame stored afterwards
        // posts a new delivery and is not lost. This happens before the view check; otherwise a
        // missing view would leave the flag set and block later posts.
        frame = currentFrame_;
        framePosted_ = false;
    }
    if (!view_)
        return;
    // A null or zero-sized frame switches the view off, and the next real one switches it back on.
    // The signal goes out only when that state flips.
    const bool content = !IsEmptyFrame(frame);
    if (view_->IsVideoFrameEnabled() != content) {
        view_->SetVideoFrameEnabled(content);
        Q_EMIT VideoEnabledChanged();
    }
    view_->SetCurrentFrame(frame);
}

std::shared_ptr<VideoFrameBuffer> SourcePreview::GetCurrentVideoFrame() const
{
    std::lock_guard lock(mutex_);
    return currentFrame_;
}

void SourcePreview::SubscribeToAudioMeter()
{
    const std::string streamId = GetStreamID();
    // The returned token marks an active subscription; UnsubscribeFromAudioMeter returns early
    // while it is empty.
    meterSubscription_ = VideoRoom::Instance()->GetOutgoingStreamManager()->SubscribeToAudioMeter(
        streamId, [guard = callbackGuard_](const std::vector<double>& levels, double minimum, double maximum) {
            // The lock is held for the whole call, which keeps the item from being destroyed
            // midway. The handler must therefore stay short and must not wait for the item's
            // thread.
            std::lock_guard lock(guard->mutex);
            if (guard->item)
                guard->item->OnAudioLevels(levels, minimum, maximum);
        });
}

void SourcePreview::UnsubscribeFromAudioMeter()
{
    if (meterSubscription_.empty())
        return;
    // The current stream id is sent with the token, so a subscription has to be ended before the
    // id changes.
    VideoRoom::Instance()->GetOutgoingStreamManager()->UnsubscribeFromAudioMeter(GetStreamID(), meterSubscription_);
    meterSubscription_.clear();
}

void SourcePreview::OnAudioLevels(const std::vector<double>& levels, double minimum, double maximum)
{
    // The average is worked out on the calling thread, and just the one number is posted. Qt
    // discards the posted call if the item is destroyed first.
    const float level = AudioUtils::CalculateAverageVolume(levels, minimum, maximum);
    QMetaObject::invokeMethod(this, [this, level] { SetAudioLevel(level); }, Qt::QueuedConnection);
}

void SourcePreview::SetAudioLevel(float level)
{
    if (!Differs(audioLevel_, level))
        return;
    audioLevel_ = level;
    Q_EMIT AudioLevelChanged();
}

void SourcePreview::StopStreamMetadataObserver()
{
    const std::string streamId = GetStreamID();
    if (!streamId.empty())
        VideoRoom::Instance()->GetOutgoingStreamManager()->StopStreamMetadataObserver(streamId);
}

void SourcePreview::StartDeckLinkMetadataObserver()
{
    const std::string streamId = GetStreamID();
    // Without a stream id there is nothing to observe, so no observer is started.
    if (streamId.empty())
        return;
    VideoRoom::Instance()->GetOutgoingStreamManager()->StartDeckLinkMetadataObserver(
        streamId, [guard = callbackGuard_](DeckLinkMetadata metadata) {
            std::lock_guard lock(guard->mutex);
            if (guard->item)
                guard->item->OnDeckLinkMetadata(metadata);
        });
}

void SourcePreview::StartNDIMetadataObserver()
{
    const std::string streamId = GetStreamID();
    VideoRoom::Instance()->GetOutgoingStreamManager()->StartNDIMetadataObserver(
        streamId, [guard = callbackGuard_](NDIMetadata metadata) {
            std::lock_guard lock(guard->mutex);
            if (guard->item)
                guard->item->OnNDIMetadata(metadata);
        });
}

void SourcePreview::StartOVLMetadataObserver()
{
    const std::string streamId = GetStreamID();
    VideoRoom::Instance()->GetOutgoingStreamManager()->StartOVLSourceMetadataObserver(
        streamId, [guard = callbackGuard_](OVLMetadata metadata) {
            std::lock_guard lock(guard->mutex);
            if (guard->item)
                guard->item->OnOVLMetadata(metadata);
        });
}

bool SourcePreview::HasInvalidImage(const DeckLinkMetadata& metadata)
{
    // One missing value is enough: a signal of 1920 by 1080 with a frame rate of 0 still counts as
    // having no picture.
    return metadata.width == 0 || metadata.height == 0 || metadata.frameRate == 0 ||
           metadata.displayMode == DeckLinkDisplayMode::Unknown;
}

bool SourcePreview::Hold(const HeldMetadata& metadata)
{
    // The DeckLink, NDI and OVL metadata share this one slot, so storing one kind replaces
    // another. The lock covers comparison and assignment together, because the getters may read
    // from a different thread.
    std::lock_guard lock(metadataMutex_);
    if (*held_ == metadata)
        return false;
    *held_ = metadata;
    return true;
}

void SourcePreview::SetCurrentMetadata(const HeldMetadata& metadata) { Hold(metadata); }

SourcePreview::HeldMetadata SourcePreview::GetCurrentMetadata() const
{
    std::lock_guard lock(metadataMutex_);
    return *held_;
}

std::optional<OVLMetadata> SourcePreview::GetCurrentOVLMetadata() const
{
    std::lock_guard lock(metadataMutex_);
    // Empty when the held metadata is of another kind, for example after an NDI update.
    if (const auto* ovl = std::get_if<OVLMetadata>(held_.get()))
        return *ovl;
    return std::nullopt;
}

std::optional<NDIMetadata> SourcePreview::GetCurrentNDIMetadata() const
{
    std::lock_guard lock(metadataMutex_);
    if (const auto* ndi = std::get_if<NDIMetadata>(held_.get()))
        return *ndi;
    return std::nullopt;
}

// A person reads the bit depth and the chroma sampling, whatever the transfer's layout; an unknown
// format has no text, which hides its box.
QString SourcePreview::GetPixelFormatName(NDIPixelFormat format)
{
    switch (format) {
    case kNDIPixelFormat8Bit420: return QStringLiteral("8-bit 4:2:0");
    case kNDIPixelFormat8Bit422: return QStringLiteral("8-bit 4:2:2");
    case kNDIPixelFormat8Bit444: return QStringLiteral("8-bit 4:4:4");
    case kNDIPixelFormat10Bit420: return QStringLiteral("10-bit 4:2:0");
    case kNDIPixelFormat10Bit422: return QStringLiteral("10-bit 4:2:2");
    }
    return {};
}

QString SourcePreview::GetPixelFormatName(OVLPixelFormat format)
{
    switch (format) {
    // BGRA carries full colour for each pixel, hence 4:4:4; the alpha channel is left out of the
    // text.
    case kOVLPixelFormatBGRA: return QStringLiteral("8-bit 4:4:4");
    case kOVLPixelFormatUYVY: return QStringLiteral("8-bit 4:2:2");
    case kOVLPixelFormatRGB10X2LE: return QStringLiteral("10-bit 4:4:4");
    // Two memory layouts with the same depth and sampling share one text.
    case kOVLPixelFormatV210:
    case kOVLPixelFormatP210: return QStringLiteral("10-bit 4:2:2");
    case kOVLPixelFormatUnknown: break;
    }
    return {};
}

void SourcePreview::OnDeckLinkMetadata(const DeckLinkMetadata& m)
{
    // Stored before the validity check, so GetCurrentMetadata also reports a lost signal.
    Hold(m);
    if (HasInvalidImage(m)) {
        // No picture comes: the view shows none, the texts keep the last format.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked when the posted call runs, because the view belongs to the item's thread
                // and its state may have changed since. DeliverFrame shows the view again when a
                // frame with content comes.
                if (view_ && view_->IsVideoFrameEnabled()) {
                    view_->SetVideoFrameEnabled(false);
                    Q_EMIT VideoEnabledChanged();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, m] {
            // The metadata is captured by value, since the reference ends with the callback.
            // MetadataChanged follows the single setters, so its listeners find all of the new
            // values in place.
            SetDisplayMode(m.displayMode);
            ApplyFormat(m.width, m.height, m.frameRate,
                        QString::fromStdString(StreamUtils::GetStreamPixelFormatName(m.pixelFormat)),
                        m.colorCharacteristics);
            Q_EMIT MetadataChanged();
        },
        Qt::QueuedConnection);
}

void SourcePreview::OnNDIMetadata(const NDIMetadata& m)
{
    Hold(m);
    QMetaObject::invokeMethod(
        this,
        [this, m] {
            ApplyFormat(m.width, m.height, m.frameRate, GetPixelFormatName(m.pixelFormat), m.colorCharacteristics);
            Q_EMIT MetadataChanged();
        },
        Qt::QueuedConnection);
}

void SourcePreview::OnOVLMetadata(const OVLMetadata& m)
{
    bool newContent = false;
    {
        std::lock_guard lock(metadataMutex_);
        const auto* held = std::get_if<OVLMetadata>(held_.get());
        // Must be compared before Hold overwrites the old id. Going from content 4 to content 5
        // gives a signal; the first OVL metadata, with nothing of its kind held, does not.
        newContent = held && held->contentID != m.contentID;
    }
    // Emitted outside the lock, so a slot can read the held metadata without blocking on the same
    // mutex. It runs on the thread that called, unlike the posted changes below.
    if (newContent)
        Q_EMIT ContentIDChanged();
    Hold(m);
    QMetaObject::invokeMethod(
        this,
        [this, m] {
            ApplyFormat(m.video.width, m.video.height, m.video.frameRate, GetPixelFormatName(m.video.pixelFormat),
                        m.video.colorCharacteristics);
            // OVL metadata is the one kind here that also sets the audio layout and sample rate;
            // the DeckLink and NDI handlers leave both as they were.
            SetAudioChannelLayout(m.audio.channelLayout);
            SetAudioSampleRate(m.audio.sampleRate);
            Q_EMIT MetadataChanged();
        },
        Qt::QueuedConnection);
}

void SourcePreview::ApplyFormat(int width, int height, double rate, const QString& pixelFormat,
                                const VideoColorCharacteristics& colour)
{
    SetResolution(width, height);
    SetFrameRate(rate);
    SetPixelFormatName(pixelFormat);
    // Each setter emits for its own value. The colour comes last and may also rebuild the option
    // lists.
    SetDetectedColorCharacteristics(colour);
}

void SourcePreview::SetDisplayMode(DeckLinkDisplayMode mode)
{
    if (static_cast<uint32_t>(mode) == displayMode_)
        return;
    displayMode_ = static_cast<uint32_t>(mode);
    Q_EMIT DisplayModeChanged();
}

void SourcePreview::SetResolution(int width, int height)
{
    if (width == width_ && height == height_)
        return;
    // Both sides are stored before any signal, so a change from 1920 × 1080 to 1280 × 720 is not
    // seen as 1280 × 1080.
    width_ = width;
    height_ = height;
    Q_EMIT ResolutionChanged();
    Q_EMIT HasVideoChanged();
}

void SourcePreview::SetFrameRate(double rate)
{
    // An unchanged rate stays silent, while a NaN rate signals at each update.
    if (!Differs(frameRate_, rate))
        return;
    frameRate_ = rate;
    Q_EMIT FrameRateChanged();
}

void SourcePreview::SetPixelFormatName(const QString& name)
{
    if (StorePreviewValue(pixelFormatName_, name))
        Q_EMIT PixelFormatChanged();
}

void SourcePreview::SetAudioChannelLayout(StreamAudioChannelLayout layout)
{
    if (StorePreviewValue(audioChannelLayout_, layout))
        Q_EMIT AudioChannelLayoutChanged();
}

void SourcePreview::SetAudioSampleRate(int rate)
{
    if (StorePreviewValue(audioSampleRate_, rate))
        Q_EMIT AudioSampleRateChanged();
}

void SourcePreview::SetDetectedColorCharacteristics(const VideoColorCharacteristics& detected)
{
    if (detected == detected_)
        return;
    VideoColorCharacteristics tagged = tagged_;
    // A tag follows the detection while it is unspecified or equal to the old detected value; any
    // other tag counts as a deliberate choice. If A was detected and B is now, a tag of A becomes
    // B and a tag of C stays C. The four characteristics are judged separately, so one can follow
    // while another stays.
    const auto follow = [](auto& taggedValue, auto oldDetected, auto newDetected, auto unspecified) {
        if (taggedValue == unspecified || taggedValue == oldDetected)
            taggedValue = newDetected;
    };
    follow(tagged.colorSpacePrimaries, detected_.colorSpacePrimaries, detected.colorSpacePrimaries,
           ColorSpacePrimaries::Unspecified);
    follow(tagged.transferCharacteristic, detected_.transferCharacteristic, detected.transferCharacteristic,
           TransferCharacteristic::Unspecified);
    follow(tagged.lumaChromaMatrix, detected_.lumaChromaMatrix, detected.lumaChromaMatrix, LumaChromaMatrix::Unspecified);
    follow(tagged.videoRange, detected_.videoRange, detected.videoRange, VideoRange::Unspecified);
    // Replaced only after the tags were compared with the old values, and before the lists, which
    // are built from detected_.
    detected_ = detected;
    RebuildDetectedLists();
    Q_EMIT DetectedColorCharacteristicsChanged();
    tagged_ = tagged;
    // Goes out on every new detection, even when all four tags kept their values.
    Q_EMIT TaggedColorCharacteristicsChanged();
}

void SourcePreview::SetTaggedColorCharacteristics(const VideoColorCharacteristics& tagged)
{
    if (StorePreviewValue(tagged_, tagged))
        Q_EMIT TaggedColorCharacteristicsChanged();
}

void SourcePreview::SetTaggedLumaChromaMatrixValue(int value)
{
    // Only the low byte counts: 257 becomes 1 and is accepted, while -1 becomes 255 and is
    // refused. Codes 0 to 14 except 3 pass; a refused value leaves the tag as it was.
    const int code = value & 0xff;
    if (code > 14 || code == 3) {
        LOG(Logger::Error, kCategory, "Tried to set luma-chroma matrix to invalid value: %i", value);
        return;
    }
    // The whole set is copied and one field changed, so the other three tags are kept and the
    // usual comparison decides about the signal.
    VideoColorCharacteristics tagged = tagged_;
    tagged.lumaChromaMatrix = static_cast<LumaChromaMatrix>(code);
    SetTaggedColorCharacteristics(tagged);
}

void SourcePreview::SetTaggedVideoRangeValue(int value)
{
    // The low byte again, here with codes 0 to 2: 258 becomes 2, and -1 becomes 255 and is
    // refused.
    const int code = value & 0xff;
    if (code > 2) {
        LOG(Logger::Error, kCategory, "Tried to set video range to invalid value: %i", value);
        return;
    }
    VideoColorCharacteristics tagged = tagged_;
    tagged.videoRange = static_cast<VideoRange>(code);
    SetTaggedColorCharacteristics(tagged);
}

QString SourcePreview::GetResolutionName() const
{
    if (width_ == 0 || height_ == 0)
        return kMissing;
    return QStringLiteral("%1 \u00d7 %2").arg(width_).arg(height_);
}

QString SourcePreview::FrameRateText(double rate)
{
    const QString fixed = QString::number(rate, 'f', 2);
    const QString shortest = QString::number(rate, 'f', QLocale::FloatingPointShortest);
    // The shorter text wins. A rate of 60000/1001 gives "59.94" against a long row of digits, so
    // the fixed form is used; 25 gives "25.00" against "25", so the shortest form is. For 29.97
    // both are equal.
    return fixed.size() < shortest.size() ? fixed : shortest;
}

QString SourcePreview::GetFrameRateName() const
{
    // Written as a negated comparison so that NaN, which is not greater than zero, also shows the
    // dash.
    if (!(frameRate_ > 0))
        return kMissing;
    return FrameRateText(frameRate_) + QStringLiteral(" fps");
}

QString SourcePreview::GetDetectedColorSpacePrimariesName() const
{
    return QString::fromStdString(GetColorSpacePrimariesName(detected_.colorSpacePrimaries));
}

QString SourcePreview::GetDetectedTransferCharacteristicName() const
{
    return QString::fromStdString(GetTransferCharacteristicName(detected_.transferCharacteristic));
}

QString SourcePreview::GetDetectedLumaChromaMatrixName() const
{
    return QString::fromStdString(GetLumaChromaMatrixName(detected_.lumaChromaMatrix));
}

QString SourcePreview::GetDetectedVideoRangeName() const
{
    return QString::fromStdString(GetVideoRangeName(detected_.videoRange));
}

// The list is a copy but the entries still belong to this item: they live until the next rebuild
// or the item's destruction.
QList<DetectableOptionItem*> SourcePreview::GetLumaChromaMatrixList() { return matrixList_; }

QList<DetectableOptionItem*> SourcePreview::GetVideoRangeList() { return rangeList_; }

void SourcePreview::RebuildDetectedLists()
{
    // QML may still hold the old entries until it has read the new lists.
    for (auto* item : std::as_const(matrixList_))
        item->deleteLater();
    for (auto* item : std::as_const(rangeList_))
        item->deleteLater();
    // detected_ must already hold the new values here; the constructor and
    // SetDetectedColorCharacteristics both see to that.
    matrixList_ = StreamUIUtils::CreateLumaChromaMatrixList(detected_.lumaChromaMatrix);
    rangeList_ = StreamUIUtils::CreateVideoRangeList(detected_.videoRange);
}

QString SourcePreview::GetAudioChannelLayoutName() const
{
    switch (audioChannelLayout_) {
    // No layout at all shows the dash, while a layout without a case here is called unknown.
    case StreamAudioChannelLayoutNone:
        return kMissing;
    case StreamAudioChannelLayoutMono:
        return QStringLiteral("Mono");
    case StreamAudioChannelLayoutStereo:
        return QStringLiteral("Stereo");
    case StreamAudioChannelLayout5_1:
        return QStringLiteral("5.1");
    case StreamAudioChannelLayout7_1:
        return QStringLiteral("7.1");
    default:
        return QStringLiteral("Unknown");
    }
}

QString SourcePreview::GetAudioSampleRateName() const
{
    // Zero and negative rates count as missing; 48000 reads "48000 Hz".
    if (audioSampleRate_ <= 0)
        return kMissing;
    return QStringLiteral("%1 Hz").arg(audioSampleRate_);
}
