#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "StreamUIUtils.h"
#include "audio/AudioTypes.h"
#include "capture/StreamSettings.h"
#include "capture/ndi/NDIUtils.h"
#include "colour/VideoColorCharacteristics.h"
#include "modules/StreamModals/StreamModalCreate.h"

class RoomModalHost;
class MainWindowServices;
class SourcePreview;

namespace Halvoren {
struct NDISource;
}

// "Stream NDI": a network video source picked from those discovered, with how it is received and
// sent, beside a live preview of it at 480 lines; START publishes it and keeps the choices as the
// default for the next time.
// The source follows the discovery: an empty list keeps the choice, a list without the chosen source
// picks the saved one, else the first. A settings file applied locks the bit rate until the source's
// next metadata or Reset. The preview restarts on every change that alters what the capture delivers,
// once at the end of a metadata update; it keeps one registration with the live room for the dialog's
// life. The preview is bound before the saved settings are applied, so the saved video range is held.
// Threads: everything runs on the GUI thread; the discovery callback runs on the core's discovery
// thread (or inside the discovery start) and only posts the names to the controller, which is the
// post's context, so a post still queued at destruction is dropped.
class NDIModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool startStreamEnabled READ IsStartStreamEnabled NOTIFY StartStreamEnabledChanged)
    // Without the NDI runtime no source is ever found: the form says so instead of staying empty.
    Q_PROPERTY(bool runtimeAvailable READ IsRuntimeAvailable CONSTANT)
    Q_PROPERTY(QList<OptionItem*> sourcesAvailable READ GetSources NOTIFY SourcesChanged)
    Q_PROPERTY(QList<OptionItem*> bandwidthList READ GetBandwidthList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> resolutionList READ GetResolutionList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> frameRateList READ GetFrameRateList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> pixelFormatList READ GetPixelFormatList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> videoRangeList READ GetVideoRangeList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> audioChannelLayoutList READ GetAudioChannelLayoutList CONSTANT)
    Q_PROPERTY(QString sourceSelected READ GetSourceSelected WRITE SetSourceSelected NOTIFY SourceChanged)
    Q_PROPERTY(int bandwidthSelected READ GetBandwidthInt WRITE SetBandwidthInt NOTIFY BandwidthChanged)
    Q_PROPERTY(int resolutionSelected READ GetResolution WRITE SetResolution NOTIFY ResolutionChanged)
    Q_PROPERTY(double frameRateSelected READ GetFrameRate WRITE SetFrameRate NOTIFY FrameRateChanged)
    Q_PROPERTY(QString frameRateSelectedString READ GetFrameRateString NOTIFY FrameRateChanged)
    Q_PROPERTY(int pixelFormatSelected READ GetPixelFormatInt WRITE SetPixelFormatInt NOTIFY PixelFormatChanged)
    Q_PROPERTY(int videoRangeSelected READ GetVideoRangeInt WRITE SetVideoRangeInt NOTIFY ColorCharacteristicsChanged)
    Q_PROPERTY(bool enableTessalineScaling READ IsTessalineScalingEnabled WRITE SetTessalineScalingEnabled NOTIFY
                   EnableTessalineScalingChanged)
    Q_PROPERTY(bool enhanceQuality READ IsQualityEnhancementEnabled WRITE SetQualityEnhancementEnabled NOTIFY
                   EnableQualityEnhancementChanged)
    Q_PROPERTY(int audioChannelLayout READ GetAudioChannelLayoutInt WRITE SetAudioChannelLayout NOTIFY
                   AudioChannelLayoutChanged)
    Q_PROPERTY(int bitRate READ GetBitRate WRITE SetBitRateByUser NOTIFY BitRateChanged)
    Q_PROPERTY(int minBitRate READ GetBitRateLimitMin CONSTANT)
    Q_PROPERTY(int maxBitRate READ GetBitRateLimitMax CONSTANT)
public:
    // The file dialogs of import and export: (save, caption, folder, filter) -> the chosen path or "".
    // Tests set one; empty means the system's dialogs.
    using PathDialog = std::function<QString(bool, const QString&, const QString&, const QString&)>;
    static void SetPathDialog(PathDialog dialog);

    explicit NDIModalController(QQuickItem* parent = nullptr);
    ~NDIModalController() override;

    // Null without the window's scene, the parent or a host with a room, or when the document fails.
    static NDIModalController* Create(const std::shared_ptr<MainWindowServices>& mainWindow, const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent);

    bool IsStartStreamEnabled() const { return !source_.empty(); }
    static bool IsRuntimeAvailable();
    QList<OptionItem*> GetSources() const { return sources_; }
    QList<OptionItem*> GetBandwidthList() const { return bandwidthList_; }
    QList<OptionItem*> GetResolutionList() const { return resolutionList_; }
    QList<OptionItem*> GetFrameRateList() const { return frameRateList_; }
    QList<OptionItem*> GetPixelFormatList() const { return pixelFormatList_; }
    QList<OptionItem*> GetVideoRangeList() const { return videoRangeList_; }
    QList<OptionItem*> GetAudioChannelLayoutList() const { return audioLayoutList_; }

    QString GetSourceSelected() const { return QString::fromStdString(source_); }
    void SetSourceSelected(const QString& name) { SetSourceSelected(name.toStdString()); }
    void SetSourceSelected(const std::string& name);
    Halvoren::NDIBandwidth GetBandwidth() const { return bandwidth_; }
    int GetBandwidthInt() const { return static_cast<int>(bandwidth_); }
    void SetBandwidth(Halvoren::NDIBandwidth bandwidth);
    void SetBandwidthInt(int bandwidth);
    int GetResolution() const { return resolution_; }
    void SetResolution(int height);
    int GetSourceDefaultResolution() const { return sourceDefaultResolution_; }
    double GetFrameRate() const { return frameRate_; }
    void SetFrameRate(double rate);
    QString GetFrameRateString() const;
    Halvoren::NDIPixelFormat GetPixelFormat() const { return pixelFormat_; }
    int GetPixelFormatInt() const { return static_cast<int>(pixelFormat_); }
    void SetPixelFormat(Halvoren::NDIPixelFormat format);
    void SetPixelFormatInt(int format);
    Halvoren::VideoRange GetVideoRange() const { return GetColorCharacteristics().videoRange; }
    int GetVideoRangeInt() const { return static_cast<int>(GetVideoRange()); }
    void SetVideoRange(Halvoren::VideoRange range);
    void SetVideoRangeInt(int range);
    Halvoren::VideoColorCharacteristics GetColorCharacteristics() const;
    void SetColorCharacteristics(const Halvoren::VideoColorCharacteristics& colour);
    bool IsTessalineScalingEnabled() const { return tessaline_; }
    void SetTessalineScalingEnabled(bool enabled);
    bool IsQualityEnhancementEnabled() const { return enhanceQuality_; }
    void SetQualityEnhancementEnabled(bool enabled);
    Halvoren::StreamAudioChannelLayout GetAudioChannelLayout() const { return audioLayout_; }
    int GetAudioChannelLayoutInt() const { return static_cast<int>(audioLayout_); }
    void SetAudioChannelLayout(int layout);
    void SetAudioChannelLayout(Halvoren::StreamAudioChannelLayout layout);
    int GetBitRate() const { return bitRate_; }
    void SetBitRateByUser(int kbps);
    void SetBitRate(int kbps);
    bool IsBitRateLocked() const { return bitRateLocked_; }
    static int GetBitRateLimitMin();
    static int GetBitRateLimitMax();

    // The record the stream starts with; the preview's is the same at 480 lines.
    Halvoren::NDIStreamSettings MakeStreamSettings(bool preview) const;
    bool LoadSavedConfiguration(const QString& path);
    void SaveConfiguration(const QString& path) const;
    void UpdateSources(const QList<QString>& names);
    // The preview the document holds; Create finds it, tests hand one in.
    void SetSourcePreview(SourcePreview* preview);
    SourcePreview* GetSourcePreview() const { return preview_; }
    int GetVideoViewID() const { return registration_.GetHandle(); }
    void StopPreview();
    void ReloadPreview();

    Q_INVOKABLE void selectDefaultFrameRateOption(bool isDefault) { followSourceFrameRate_ = isDefault; }
    Q_INVOKABLE void importSettings();
    Q_INVOKABLE void exportSettings();
    Q_INVOKABLE void execute();
    Q_INVOKABLE void resetSettings();
    Q_INVOKABLE void closeModal();

Q_SIGNALS:
    void StartStreamEnabledChanged();
    void SourcesChanged();
    void SourceChanged();
    void BandwidthChanged();
    void ResolutionChanged();
    void FrameRateChanged();
    void DefaultFrameRateChanged();
    void PixelFormatChanged();
    void ColorCharacteristicsChanged();
    void EnableTessalineScalingChanged();
    void EnableQualityEnhancementChanged();
    void AudioChannelLayoutChanged();
    void BitRateChanged();

protected:
    void componentComplete() override;

private Q_SLOTS:
    void OnMetadataChanged();
    void OnSettingsChanged();

private:
    void StartSourceDiscovery();
    void StopSourceDiscovery();
    void SetSources(const QList<QString>& names);
    void VideoViewStartCapture();
    void ApplyDefaultBitRate();
    void StoreFrameRate(double rate);

    std::weak_ptr<RoomModalHost> host_;
    std::weak_ptr<MainWindowServices> mainWindow_;
    QPointer<SourcePreview> preview_;
    StreamModals::PreviewRegistration registration_;
    std::function<void(const std::vector<Halvoren::NDISource>&)> sourcesCallback_;
    uint64_t listenerId_ = UINT64_MAX;
    std::string source_;
    QString savedSourceName_;
    Halvoren::NDIBandwidth bandwidth_ = Halvoren::kNDIBandwidthHighest;
    int sourceDefaultResolution_ = 1080;
    int resolution_ = 1080;
    bool enhanceQuality_ = false;
    double sourceFrameRate_ = 0.0;
    double frameRate_ = 0.0;
    bool followSourceFrameRate_ = false;
    Halvoren::NDIPixelFormat pixelFormat_ = Halvoren::kNDIPixelFormat8Bit420;
    bool tessaline_ = true;
    Halvoren::StreamAudioChannelLayout audioLayout_ = Halvoren::StreamAudioChannelLayoutStereo;
    int bitRate_ = 5000;
    bool bitRateLocked_ = false;
    bool bitRateByUser_ = false;
    bool updatingMetadata_ = false;
    bool reloadPending_ = false;
    QList<OptionItem*> sources_;
    QList<OptionItem*> bandwidthList_;
    QList<OptionItem*> resolutionList_;
    QList<OptionItem*> frameRateList_;
    QList<OptionItem*> pixelFormatList_;
    QList<OptionItem*> videoRangeList_;
    QList<OptionItem*> audioLayoutList_;
};
