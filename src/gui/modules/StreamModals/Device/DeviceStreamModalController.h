#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "StreamUIUtils.h"
#include "audio/AudioTypes.h"
#include "capture/StreamSettings.h"
#include "colour/VideoColorCharacteristics.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "video/StreamPixelFormat.h"

class DeviceChangeWatcher;
class RoomModalHost;
class MainWindowServices;
class SourcePreview;

// The modal that publishes a camera or capture device as another room stream: sources, format,
// colour (capture devices of the game-capture kind only), audio layout and bit rate beside a live
// preview of the chosen device. START publishes and keeps the settings for the next opening.
// The choice is one DeviceStreamSettings record; the colour the person picks lives in the preview's
// tagged colour. Device lists follow hot-plug through DeviceChangeWatcher (cameras Qt cannot see are
// announced there). GUI thread only.
class DeviceStreamModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<OptionItem*> videoSources READ GetVideoSources NOTIFY VideoSourcesChanged)
    Q_PROPERTY(QList<OptionItem*> audioSources READ GetAudioSources NOTIFY AudioSourcesChanged)
    Q_PROPERTY(QList<OptionItem*> pixelFormatList READ GetPixelFormatList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> resolutionList READ GetResolutionList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> frameRateList READ GetFrameRateList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> audioChannelLayoutList READ GetAudioChannelLayoutList NOTIFY
                   AudioChannelLayoutListChanged)
    Q_PROPERTY(QList<OptionItem*> videoRangeList READ GetVideoRangeList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> predefinedColorCodePointsList READ GetPredefinedColorCodePointsList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> colorSpacePrimariesList READ GetColorSpacePrimariesList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> transferCharacteristicsList READ GetTransferCharacteristicsList CONSTANT)
    Q_PROPERTY(int specialization READ GetSpecialization CONSTANT)
    Q_PROPERTY(int videoSourceSelected READ GetVideoSourceSelected WRITE SetVideoSourceSelectedByUser NOTIFY
                   VideoSourceSelectedChanged)
    Q_PROPERTY(int audioSourceSelected READ GetAudioSourceSelected WRITE SetAudioSourceSelectedByUser NOTIFY
                   AudioSourceSelectedChanged)
    Q_PROPERTY(bool startStreamEnabled READ IsStartStreamEnabled NOTIFY StartStreamEnabledChanged)
    Q_PROPERTY(int resolutionSelected READ GetResolutionInt WRITE SetResolution NOTIFY ResolutionChanged)
    Q_PROPERTY(double frameRateSelected READ GetFrameRate WRITE SetFrameRate NOTIFY FrameRateChanged)
    Q_PROPERTY(QString frameRateSelectedString READ GetFrameRateString NOTIFY FrameRateChanged)
    Q_PROPERTY(int pixelFormatSelected READ GetPixelFormatInt WRITE SetPixelFormatInt NOTIFY PixelFormatChanged)
    Q_PROPERTY(int predefinedColorCodePointsSelected READ GetPredefinedColorCodePointsSelectedInt WRITE
                   SetPredefinedColorCodePointsSelectedInt NOTIFY PredefinedColorCodePointsSelectedChanged)
    Q_PROPERTY(int colorSpacePrimariesSelected READ GetColorSpacePrimariesSelectedInt WRITE
                   SetColorSpacePrimariesSelectedInt NOTIFY ColorCharacteristicsSelectedChanged)
    Q_PROPERTY(int transferCharacteristicSelected READ GetTransferCharacteristicSelectedInt WRITE
                   SetTransferCharacteristicSelectedInt NOTIFY ColorCharacteristicsSelectedChanged)
    Q_PROPERTY(int videoRangeSelected READ GetVideoRangeSelectedInt WRITE SetVideoRangeSelectedInt NOTIFY
                   ColorCharacteristicsSelectedChanged)
    Q_PROPERTY(int audioChannelLayoutSelected READ GetAudioChannelLayoutSelectedInt WRITE SetAudioChannelLayoutSelected
                   NOTIFY AudioChannelLayoutSelectedChanged)
    Q_PROPERTY(int bitRate READ GetBitRate WRITE SetBitRateByUser NOTIFY BitRateChanged)
    Q_PROPERTY(int minBitRate READ GetBitRateLimitMin CONSTANT)
    Q_PROPERTY(int maxBitRate READ GetBitRateLimitMax CONSTANT)
    // The help centre's article on the colour formats capture devices may send.
    Q_PROPERTY(QString colorFormatsHelpLink READ GetColorFormatsHelpLink CONSTANT)
public:
    enum DeviceStreamSpecialization { Generic = 0, Elgato = 1 };
    Q_ENUM(DeviceStreamSpecialization)

    explicit DeviceStreamModalController(QQuickItem* parent = nullptr);
    ~DeviceStreamModalController() override;

    // Null without window, parent, engine or a host with a room, or when the document cannot be made.
    static DeviceStreamModalController* Create(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent,
                                               DeviceStreamSpecialization specialization);

    // The whole name holds "elgato", "el gato" (one white space between) or "game", in any case.
    static bool MatchesElgatoName(const QString& name);

    QList<OptionItem*> GetVideoSources() const { return videoSources_; }
    QList<OptionItem*> GetAudioSources() const { return audioSources_; }
    QList<OptionItem*> GetPixelFormatList() const { return pixelFormatList_; }
    QList<OptionItem*> GetResolutionList() const { return resolutionList_; }
    QList<OptionItem*> GetFrameRateList() const { return frameRateList_; }
    QList<OptionItem*> GetAudioChannelLayoutList() const { return audioChannelLayoutList_; }
    QList<OptionItem*> GetVideoRangeList() const { return videoRangeList_; }
    QList<OptionItem*> GetPredefinedColorCodePointsList() const { return presetList_; }
    QList<OptionItem*> GetColorSpacePrimariesList() const { return primariesList_; }
    QList<OptionItem*> GetTransferCharacteristicsList() const { return transferList_; }
    int GetSpecialization() const { return specialization_; }

    int GetVideoSourceSelected() const { return settings_.video.sourceID; }
    int GetAudioSourceSelected() const { return settings_.audio.sourceID; }
    // QML's writers: an index that is no entry of the list is refused.
    void SetVideoSourceSelectedByUser(int index);
    void SetAudioSourceSelectedByUser(int index);
    void SetVideoSourceSelected(int index, bool force);
    void SetAudioSourceSelected(int index, bool force);
    bool IsStartStreamEnabled() const { return settings_.video.sourceID != -1 || settings_.audio.sourceID != -1; }
    // The list entry's name of the selection; empty when the selection is no entry.
    QString GetVideoSourceName() const;
    QString GetAudioSourceName() const;

    int GetResolutionInt() const { return settings_.video.resolution; }
    void SetResolution(int resolution);
    double GetFrameRate() const { return settings_.video.frameRate; }
    void SetFrameRate(double rate);
    QString GetFrameRateString() const;
    int GetPixelFormatInt() const { return settings_.video.pixelFormat; }
    void SetPixelFormatInt(int format) { SetPixelFormat(static_cast<Halvoren::StreamPixelFormat>(format)); }
    void SetPixelFormat(Halvoren::StreamPixelFormat format);
    int GetAudioChannelLayoutSelectedInt() const { return settings_.audio.channelLayout; }
    // -1, 0, 1, 2, 6 and 8; others are refused.
    void SetAudioChannelLayoutSelected(int layout);
    void SetAudioChannelLayoutSelected(Halvoren::StreamAudioChannelLayout layout);

    int GetBitRate() const { return settings_.maxBitRate; }
    void SetBitRateByUser(int kbps);
    // A proposal (default or saved): not taken once saved settings were applied and the person has not
    // set the bit rate since.
    void SetBitRate(int kbps);
    int GetBitRateLimitMin() const { return StreamUIUtils::GetDefaultMinBitRate(); }
    int GetBitRateLimitMax() const { return StreamUIUtils::GetDefaultMaxBitRate(); }
    static QString GetColorFormatsHelpLink();

    // The colour: the preview's tagged colour, BT.709 without a preview. The int writers take only the
    // low byte of a known code point.
    Halvoren::VideoColorCharacteristics GetColorCharacteristicsSelected() const;
    // The selection with its unspecified components filled from the preset (BT.709 for Custom).
    Halvoren::VideoColorCharacteristics GetColorCharacteristicsSelectedOrDefault() const;
    int GetPredefinedColorCodePointsSelectedInt() const { return static_cast<int>(preset_); }
    int GetColorSpacePrimariesSelectedInt() const;
    int GetTransferCharacteristicSelectedInt() const;
    int GetVideoRangeSelectedInt() const;
    void SetPredefinedColorCodePointsSelectedInt(int value);
    void SetColorSpacePrimariesSelectedInt(int value);
    void SetTransferCharacteristicSelectedInt(int value);
    void SetVideoRangeSelectedInt(int value);
    void SetPredefinedColorCodePointsSelected(PredefinedColorCodePoints preset);
    void SetColorSpacePrimariesSelected(Halvoren::ColorSpacePrimaries primaries);
    void SetTransferCharacteristicSelected(Halvoren::TransferCharacteristic transfer);
    void SetVideoRangeSelected(Halvoren::VideoRange range);
    void SetColorCharacteristicsSelected(const Halvoren::VideoColorCharacteristics& colour);
    void SetAllColorSettings(const Halvoren::VideoColorCharacteristics& colour);

    Q_INVOKABLE void closeModal();
    Q_INVOKABLE void resetSettings();
    Q_INVOKABLE void importSettings();
    Q_INVOKABLE void exportSettings();
    Q_INVOKABLE void execute();

    void UpdateVideoSources();
    void UpdateAudioSources();
    // The entry of the device the preview captures, -1 when it captures none or that device is gone.
    int GetUpdatedVideoDeviceIndex() const;
    int GetUpdatedAudioDeviceIndex() const;
    void StopPreview();
    void ReloadPreview();
    void VideoViewStartCapture();
    // Empty path: the default file of the kind's entity.
    void LoadSavedConfiguration(const std::string& path);
    void SaveConfiguration(const std::string& path) const;

    SourcePreview* GetSourcePreview() const { return sourcePreview_; }
    const std::string& GetPreviewStreamID() const { return previewStreamId_; }
    const Halvoren::DeviceStreamSettings& GetSettings() const { return settings_; }
    DeviceChangeWatcher* GetDeviceWatcher() const { return deviceWatcher_; }

    // Where the export and import dialogs are asked for a path; tests hand in their own answer.
    using PathDialog = StreamUIUtils::PathDialog;
    static void SetPathDialog(PathDialog dialog);

Q_SIGNALS:
    void StartStreamEnabledChanged();
    void VideoSourceSelectedChanged();
    void AudioSourceSelectedChanged();
    void ResolutionChanged();
    void FrameRateChanged();
    void PixelFormatChanged();
    void BitRateChanged();
    void VideoSourcesChanged();
    void AudioSourcesChanged();
    void AudioChannelLayoutSelectedChanged();
    void AudioChannelLayoutListChanged();
    void ColorCharacteristicsSelectedChanged();
    // The preset alone may change (Custom keeps the colour): the box must show it all the same.
    void PredefinedColorCodePointsSelectedChanged();

protected:
    void componentComplete() override;

private:
    void RebuildSources(QList<OptionItem*>& list, bool video);
    void OnVideoInputsChanged();
    void OnAudioInputsChanged();
    void StoreColour(const Halvoren::VideoColorCharacteristics& colour);
    void StorePreset(PredefinedColorCodePoints preset);
    void ApplyDefaultBitRate();
    QString Filter() const;
    std::shared_ptr<RoomModalHost> Host() const { return host_.lock(); }

    std::weak_ptr<RoomModalHost> host_;
    std::weak_ptr<MainWindowServices> mainWindow_;
    int specialization_ = Generic;
    bool reloadPreview_ = false;
    bool bitRateLoaded_ = false;
    bool bitRateByUser_ = false;
    PredefinedColorCodePoints preset_ = PredefinedColorCodePoints::Rec709Gamma24;
    Halvoren::DeviceStreamSettings settings_;
    QPointer<SourcePreview> sourcePreview_;
    StreamModals::PreviewRegistration registration_;
    std::string previewStreamId_;
    DeviceChangeWatcher* deviceWatcher_ = nullptr; // a child

    QList<OptionItem*> videoSources_;
    QList<OptionItem*> audioSources_;
    QList<OptionItem*> resolutionList_;
    QList<OptionItem*> frameRateList_;
    QList<OptionItem*> pixelFormatList_;
    QList<OptionItem*> presetList_;
    QList<OptionItem*> primariesList_;
    QList<OptionItem*> transferList_;
    QList<OptionItem*> videoRangeList_;
    QList<OptionItem*> audioChannelLayoutList_;
};
