#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "StreamUIUtils.h"
#include "audio/AudioTypes.h"
#include "capture/decklink/DeckLinkInputDevice.h"
#include "colour/VideoColorCharacteristics.h"
#include "video/VideoFrameBuffer.h"

class MainWindowServices;
class VideoFrameController;
class VulkanRenderHost;

namespace Halvoren {
struct DeckLinkMetadata;
struct NDIMetadata;
struct OVLMetadata;
enum NDIPixelFormat : int32_t;
enum OVLPixelFormat : int32_t;
enum class DeckLinkDisplayMode : uint32_t;
} // namespace Halvoren

// The "detected source" column of a source modal: the live picture of the modal's preview capture, its
// audio level and what the source reports of its format, and the colour the stream will be tagged with
// (it follows the detected colour until the person picks another). The owner starts and stops the
// capture; the room hands this item the frames of its stream ID.
// Threads: SetCurrentVideoFrame runs on the capture's frame thread (under the preview registry's lock),
// the level callback on the meter's thread; both only keep their value under mutex_ and post to the GUI
// thread, where everything else runs. A post still queued when the item goes is dropped (the item is its
// context), and the callbacks handed to the core reach the item only through callbackGuard_, which the
// destructor clears, so none touches the item after it.
class SourcePreview : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SourcePreviewItem)
    Q_PROPERTY(QString streamId READ GetStreamIdText WRITE SetStreamIdText NOTIFY streamIdChanged)
    Q_PROPERTY(int deviceId READ GetDeviceID WRITE SetDeviceID NOTIFY deviceIdChanged)
    Q_PROPERTY(bool isVideoEnabled READ IsVideoEnabled NOTIFY VideoEnabledChanged)
    Q_PROPERTY(bool hasVideo READ HasVideo NOTIFY HasVideoChanged)
    Q_PROPERTY(float audioLevel READ GetAudioLevel WRITE SetAudioLevel NOTIFY AudioLevelChanged)
    Q_PROPERTY(QString resolutionName READ GetResolutionName NOTIFY ResolutionChanged)
    Q_PROPERTY(QString frameRateName READ GetFrameRateName NOTIFY FrameRateChanged)
    Q_PROPERTY(QString pixelFormatName READ GetPixelFormatName NOTIFY PixelFormatChanged)
    Q_PROPERTY(QString detectedColorSpacePrimariesName READ GetDetectedColorSpacePrimariesName NOTIFY
                   DetectedColorCharacteristicsChanged)
    Q_PROPERTY(QString detectedTransferCharacteristicName READ GetDetectedTransferCharacteristicName NOTIFY
                   DetectedColorCharacteristicsChanged)
    Q_PROPERTY(QString detectedLumaChromaMatrixName READ GetDetectedLumaChromaMatrixName NOTIFY
                   DetectedColorCharacteristicsChanged)
    Q_PROPERTY(QString detectedVideoRangeName READ GetDetectedVideoRangeName NOTIFY DetectedColorCharacteristicsChanged)
    Q_PROPERTY(QList<DetectableOptionItem*> lumaChromaMatrixList READ GetLumaChromaMatrixList NOTIFY
                   DetectedColorCharacteristicsChanged)
    Q_PROPERTY(int taggedLumaChromaMatrixValue READ GetTaggedLumaChromaMatrixValue WRITE SetTaggedLumaChromaMatrixValue
                   NOTIFY TaggedColorCharacteristicsChanged)
    Q_PROPERTY(QList<DetectableOptionItem*> videoRangeList READ GetVideoRangeList NOTIFY
                   DetectedColorCharacteristicsChanged)
    Q_PROPERTY(int taggedVideoRangeValue READ GetTaggedVideoRangeValue WRITE SetTaggedVideoRangeValue NOTIFY
                   TaggedColorCharacteristicsChanged)
    Q_PROPERTY(QString audioChannelLayoutName READ GetAudioChannelLayoutName NOTIFY AudioChannelLayoutChanged)
    Q_PROPERTY(QString audioSampleRateName READ GetAudioSampleRateName NOTIFY AudioSampleRateChanged)
public:
    explicit SourcePreview(QQuickItem* parent = nullptr);
    ~SourcePreview() override;

    // Binds the child view "capturerController" to the window, its intake off. The level's fall-off
    // runs with or without a window.
    void Init(const std::shared_ptr<MainWindowServices>& window);
    // The same on any render host (the main window, or an offscreen one); nothing without one.
    void BindView(VulkanRenderHost* window);

    std::string GetStreamID() const;
    void SetStreamID(const std::string& id);
    int GetDeviceID() const { return deviceId_.load(std::memory_order_relaxed); }
    void SetDeviceID(int id);

    // The view's intake; nothing without a view.
    void SetVideoEnabled(bool on);
    bool IsVideoEnabled() const;
    // Frame thread. The latest frame goes to the view on the GUI thread: a frame with content turns the
    // intake on, one without turns it off. No plane is copied.
    void SetCurrentVideoFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    static bool IsEmptyFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    std::shared_ptr<Halvoren::VideoFrameBuffer> GetCurrentVideoFrame() const;
    int GetFrameCount() const { return frames_.load(std::memory_order_relaxed); }

    // The level of the preview stream's audio, from the outgoing stream manager's meter.
    void SubscribeToAudioMeter();
    void UnsubscribeFromAudioMeter();
    float GetAudioLevel() const { return audioLevel_; }
    void SetAudioLevel(float level);
    // Meter thread: the mean of the channels' levels between the bounds, posted to the GUI thread.
    void OnAudioLevels(const std::vector<double>& levels, double minimum, double maximum);
    void StopStreamMetadataObserver();
    // Kept for the card modal; the item never reads it.
    void SetResetOnNextMetadataChange(bool reset) { resetOnNextMetadataChange_ = reset; }
    bool GetResetOnNextMetadataChange() const { return resetOnNextMetadataChange_; }

    // The observer of the source's kind on the preview stream's capture (the manager attaches it only
    // to a capture of that kind). Their callbacks run on the capture's threads and reach the item
    // through callbackGuard_; texts change on the GUI thread, through posts.
    void StartDeckLinkMetadataObserver();
    void StartNDIMetadataObserver();
    void StartOVLMetadataObserver();
    // Capture threads. The held metadata is replaced when it differs; a card's invalid picture only
    // turns the intake off; an editor's new content ID is told at once, before anything else.
    void OnDeckLinkMetadata(const Halvoren::DeckLinkMetadata& metadata);
    void OnNDIMetadata(const Halvoren::NDIMetadata& metadata);
    void OnOVLMetadata(const Halvoren::OVLMetadata& metadata);
    static bool HasInvalidImage(const Halvoren::DeckLinkMetadata& metadata);
    using HeldMetadata = std::variant<Halvoren::OVLMetadata, Halvoren::NDIMetadata, Halvoren::DeckLinkMetadata>;
    void SetCurrentMetadata(const HeldMetadata& metadata);
    HeldMetadata GetCurrentMetadata() const;
    std::optional<Halvoren::OVLMetadata> GetCurrentOVLMetadata() const;
    std::optional<Halvoren::NDIMetadata> GetCurrentNDIMetadata() const;
    void SetDisplayMode(Halvoren::DeckLinkDisplayMode mode);
    Halvoren::DeckLinkDisplayMode GetDisplayMode() const { return static_cast<Halvoren::DeckLinkDisplayMode>(displayMode_); }

    void SetResolution(int width, int height);
    bool HasVideo() const { return height_ != 0; }
    int GetFrameHeight() const { return height_; }
    void SetFrameRate(double rate);
    void SetPixelFormatName(const QString& name);
    QString GetPixelFormatName() const { return pixelFormatName_; }
    static QString GetPixelFormatName(Halvoren::NDIPixelFormat format);
    static QString GetPixelFormatName(Halvoren::OVLPixelFormat format);
    void SetAudioChannelLayout(Halvoren::StreamAudioChannelLayout layout);
    Halvoren::StreamAudioChannelLayout GetAudioChannelLayout() const { return audioChannelLayout_; }
    void SetAudioSampleRate(int rate);

    // Each component of the tagged set that was unspecified or equalled the old detection follows.
    void SetDetectedColorCharacteristics(const Halvoren::VideoColorCharacteristics& detected);
    Halvoren::VideoColorCharacteristics GetDetectedColorCharacteristics() const { return detected_; }
    Halvoren::VideoColorCharacteristics GetTaggedColorCharacteristics() const { return tagged_; }
    void SetTaggedColorCharacteristics(const Halvoren::VideoColorCharacteristics& tagged);
    int GetTaggedLumaChromaMatrixValue() const { return static_cast<int>(tagged_.lumaChromaMatrix); }
    int GetTaggedVideoRangeValue() const { return static_cast<int>(tagged_.videoRange); }
    void SetTaggedLumaChromaMatrixValue(int value);
    void SetTaggedVideoRangeValue(int value);

    QString GetResolutionName() const;
    QString GetFrameRateName() const;
    QString GetDetectedColorSpacePrimariesName() const;
    QString GetDetectedTransferCharacteristicName() const;
    QString GetDetectedLumaChromaMatrixName() const;
    QString GetDetectedVideoRangeName() const;
    QList<DetectableOptionItem*> GetLumaChromaMatrixList();
    QList<DetectableOptionItem*> GetVideoRangeList();
    QString GetAudioChannelLayoutName() const;
    QString GetAudioSampleRateName() const;

    // "25", "23.98", "29.97": two decimals when that is shorter than the shortest exact form.
    static QString FrameRateText(double rate);

Q_SIGNALS:
    void streamIdChanged();
    void deviceIdChanged();
    void VideoEnabledChanged();
    void HasVideoChanged();
    void AudioLevelChanged();
    void MetadataChanged();
    void ResolutionChanged();
    void FrameRateChanged();
    void PixelFormatChanged();
    void DetectedColorCharacteristicsChanged();
    void TaggedColorCharacteristicsChanged();
    void AudioChannelLayoutChanged();
    void AudioSampleRateChanged();
    void ContentIDChanged();
    void DisplayModeChanged();

private:
    QString GetStreamIdText() const { return QString::fromStdString(GetStreamID()); }
    void SetStreamIdText(const QString& id) { SetStreamID(id.toStdString()); }
    void DeliverFrame();
    // GUI thread: the texts of a reported format.
    void ApplyFormat(int width, int height, double rate, const QString& pixelFormat,
                     const Halvoren::VideoColorCharacteristics& colour);
    // Replaces the held metadata when it differs; true when it did.
    bool Hold(const HeldMetadata& metadata);
    void RebuildDetectedLists();

    // Between the core's callbacks and the item: cleared by the destructor under its mutex.
    struct CallbackGuard {
        std::mutex mutex;
        SourcePreview* item = nullptr;
    };
    std::shared_ptr<CallbackGuard> callbackGuard_;

    QPointer<VideoFrameController> view_;
    QTimer levelTimer_;
    mutable std::mutex mutex_;
    std::string streamId_;
    std::shared_ptr<Halvoren::VideoFrameBuffer> currentFrame_;
    bool framePosted_ = false;
    std::atomic<int> deviceId_{-1};
    std::atomic<int> frames_{0};
    float audioLevel_ = 0;
    std::string meterSubscription_;
    mutable std::mutex metadataMutex_;
    std::unique_ptr<HeldMetadata> held_; // guarded by metadataMutex_; never null
    uint32_t displayMode_ = 110;         // a DeckLinkDisplayMode; unknown
    int width_ = 0;
    int height_ = 0;
    double frameRate_ = 0;
    QString pixelFormatName_;
    Halvoren::VideoColorCharacteristics detected_;
    Halvoren::VideoColorCharacteristics tagged_;
    Halvoren::StreamAudioChannelLayout audioChannelLayout_ = Halvoren::StreamAudioChannelLayoutNone;
    int audioSampleRate_ = 0;
    bool resetOnNextMetadataChange_ = false;
    // Of the detected values; replaced when the detection changes.
    QList<DetectableOptionItem*> matrixList_;
    QList<DetectableOptionItem*> rangeList_;
};
