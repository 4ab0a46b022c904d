#pragma once

#include <memory>

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "StreamUIUtils.h"
#include "audio/AudioTypes.h"
#include "modules/StreamModals/Screenshare/ScreensharePreviewItemController.h"
#include "capture/StreamTypes.h"
#include "colour/VideoColorCharacteristics.h"
#include "video/StreamPixelFormat.h"

class DeviceChangeWatcher;
class RoomModalHost;
class MainWindowServices;
class ScreensharePreviewListModel;

namespace Halvoren {
class ScreenshareSettings;
}

// The modal that shares a screen or a window: the source tiles of its list model, the stream's
// resolution, frame rate, colour mode, audio and bit rate, and START, which publishes the chosen
// source when the room allows one more share. The choices of the last start (not the colour mode,
// quality or source) are saved and come back at the next opening. The bit rate follows the
// resolution and colour mode until the person types one; a frame-rate or audio change keeps it.
// GUI thread only; the source lists come back to it through the model.
class ScreenshareModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<ScreensharePreviewItemController*> previews READ GetPreviews NOTIFY PreviewsChanged)
    Q_PROPERTY(QList<OptionItem*> resolutionsList READ GetResolutionsList CONSTANT)
    Q_PROPERTY(int resolution READ GetResolution WRITE SetResolution NOTIFY ResolutionChanged)
    Q_PROPERTY(QList<OptionItem*> frameRatesList READ GetFrameRatesList CONSTANT)
    Q_PROPERTY(double frameRate READ GetFrameRate WRITE SetFrameRate NOTIFY FrameRateChanged)
    Q_PROPERTY(bool wideColorAvailable READ IsWideColorAvailable CONSTANT)
    Q_PROPERTY(bool enableWideColor READ IsWideColorEnabled WRITE SetWideColorEnabled NOTIFY EnableWideColorChanged)
    Q_PROPERTY(bool hdrAvailable READ IsHDRAvailable CONSTANT)
    Q_PROPERTY(bool enableHDR READ IsHDREnabled WRITE SetHDREnabled NOTIFY EnableHDRChanged)
    Q_PROPERTY(bool enableTessaline READ IsTessalineEnabled WRITE SetTessalineEnabled NOTIFY EnableTessalineChanged)
    Q_PROPERTY(bool enhanceQuality READ IsQualityEnhancementEnabled WRITE SetQualityEnhancementEnabled NOTIFY
                   EnableQualityEnhancementChanged)
    Q_PROPERTY(QList<OptionItem*> audioSources READ GetAudioSources NOTIFY AudioSourcesChanged)
    Q_PROPERTY(int selectedAudioSourceIndex READ GetSelectedAudioSourceIndex WRITE SetSelectedAudioSourceIndex NOTIFY
                   SelectedAudioSourceIndexChanged)
    Q_PROPERTY(QList<OptionItem*> audioChannelLayoutList READ GetAudioChannelLayoutList CONSTANT)
    Q_PROPERTY(int audioChannelLayoutSelected READ GetAudioChannelLayout WRITE SetAudioChannelLayout NOTIFY
                   AudioChannelLayoutChanged)
    Q_PROPERTY(int minBitRate READ GetBitRateLimitMin CONSTANT)
    Q_PROPERTY(int maxBitRate READ GetBitRateLimitMax CONSTANT)
    Q_PROPERTY(int bitRate READ GetBitRate WRITE SetBitRate NOTIFY BitRateChanged)
    Q_PROPERTY(bool startStreamEnabled READ IsStartStreamEnabled NOTIFY StartStreamEnabledChanged)

public:
    // The audio-source values besides device indices.
    static constexpr int kNoAudio = -1;
    static constexpr int kDesktopAudio = -2;

    explicit ScreenshareModalController(QQuickItem* parent = nullptr);
    ~ScreenshareModalController() override;

    // Null without window, parent, engine or a host with a room, or when the document cannot be made.
    static ScreenshareModalController* Create(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent);

    QList<ScreensharePreviewItemController*> GetPreviews() const;
    QList<OptionItem*> GetResolutionsList() const { return resolutionsList_; }
    int GetResolution() const { return resolution_; }
    void SetResolution(int resolution);
    QList<OptionItem*> GetFrameRatesList() const { return frameRatesList_; }
    double GetFrameRate() const { return frameRate_; }
    void SetFrameRate(double rate);
    static bool IsWideColorAvailable();
    bool IsWideColorEnabled() const { return wideColor_; }
    void SetWideColorEnabled(bool on);
    static bool IsHDRAvailable();
    bool IsHDREnabled() const { return hdr_; }
    void SetHDREnabled(bool on);
    bool IsTessalineEnabled() const { return tessaline_; }
    void SetTessalineEnabled(bool on);
    bool IsQualityEnhancementEnabled() const { return enhanceQuality_; }
    void SetQualityEnhancementEnabled(bool on);
    QList<OptionItem*> GetAudioSources() const { return audioSources_; }
    int GetSelectedAudioSourceIndex() const { return selectedAudioSource_; }
    void SetSelectedAudioSourceIndex(int value);
    QList<OptionItem*> GetAudioChannelLayoutList() const { return audioChannelLayoutList_; }
    int GetAudioChannelLayout() const { return audioChannelLayout_; }
    void SetAudioChannelLayout(int layout);
    static int GetBitRateLimitMin() { return StreamUIUtils::GetDefaultMinBitRate(); }
    static int GetBitRateLimitMax() { return StreamUIUtils::GetDefaultMaxBitRate(); }
    int GetBitRate() const { return bitRate_; }
    void SetBitRate(int kbps);
    bool IsStartStreamEnabled() const;

    Halvoren::StreamPixelFormat GetPixelFormat() const;
    Halvoren::VideoColorCharacteristics GetVideoColorCharacteristics() const;
    std::shared_ptr<ScreensharePreviewListModel> GetModel() const { return model_; }
    // The settings START publishes for the selected source; false without one.
    bool BuildSettings(Halvoren::ScreenshareSettings& settings) const;

    Q_INVOKABLE void execute();
    Q_INVOKABLE void resetSettings();
    Q_INVOKABLE void closeModal();
    // Lists the audio inputs again, keeping the choice by the device's name.
    Q_INVOKABLE void updateAudioSources();

Q_SIGNALS:
    void PreviewsChanged();
    void ResolutionChanged();
    void FrameRateChanged();
    void EnableWideColorChanged();
    void EnableHDRChanged();
    void EnableTessalineChanged();
    void EnableQualityEnhancementChanged();
    void SelectedAudioSourceIndexChanged();
    void AudioSourcesChanged();
    void AudioChannelLayoutChanged();
    void BitRateChanged();
    void StartStreamEnabledChanged();

protected:
    void componentComplete() override;
    void timerEvent(QTimerEvent* event) override;

private:
    void ApplyDefaultBitRate();
    void AttachGrid();
    static int ClampBitRate(int kbps);
    static double ClampFrameRate(double rate);

    std::weak_ptr<MainWindowServices> mainWindow_;
    std::weak_ptr<RoomModalHost> host_;
    std::shared_ptr<ScreensharePreviewListModel> model_;
    DeviceChangeWatcher* devices_ = nullptr; // a child
    QPointer<QQuickItem> grid_;
    int refreshTimer_ = -1;

    int resolution_ = Halvoren::k1080p;
    double frameRate_ = 60.0;
    bool wideColor_ = false;
    bool hdr_ = false;
    bool tessaline_ = true;
    bool enhanceQuality_ = true;
    int selectedAudioSource_ = kNoAudio;
    int audioChannelLayout_ = -1;
    int bitRate_ = 6000;

    QList<OptionItem*> resolutionsList_;
    QList<OptionItem*> frameRatesList_;
    QList<OptionItem*> audioSources_;
    QList<OptionItem*> audioChannelLayoutList_;
};
