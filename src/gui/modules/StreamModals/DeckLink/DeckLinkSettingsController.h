#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "StreamUIUtils.h"
#include "modules/StreamModals/DeckLink/DeckLinkCardForm.h"
#include "audio/AudioTypes.h"
#include "capture/StreamSettings.h"
#include "capture/decklink/DeckLinkUtils.h"
#include "colour/VideoColorCharacteristics.h"
#include "video/StreamPixelFormat.h"

class RoomModalHost;
class SourcePreview;

// The input of a video I/O card as the card forms set it up: which card, connection, display mode,
// pixel format, source colour, audio layout, bit rate and three switches, with the lists to pick from.
// The colour is kept by the attached source preview, so the preview shows exactly what is picked.
// A card change (and, unless a settings file was applied, a new card list) re-reads the card's own
// configuration; a display-mode or pixel-format change sets the bit rate for that quality.
// Threads: everything runs on the GUI thread; the card discovery as DeckLinkCardForm says.
class DeckLinkSettingsController : public QQuickItem, public DeckLinkCardForm<DeckLinkSettingsController> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<OptionItem*> deviceList READ GetDeviceList NOTIFY DeviceListChanged)
    Q_PROPERTY(QList<OptionItem*> connectionTypeList READ GetConnectionTypeList NOTIFY ConnectionTypeListChanged)
    Q_PROPERTY(QList<OptionItem*> displayModeList READ GetDisplayModeList NOTIFY DisplayModeListChanged)
    Q_PROPERTY(QList<OptionItem*> pixelFormatList READ GetPixelFormatList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> predefinedColorCodePointsList READ GetPredefinedColorCodePointsList NOTIFY
                   PredefinedColorCodePointsListChanged)
    Q_PROPERTY(QList<OptionItem*> colorSpacePrimariesList READ GetColorSpacePrimariesList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> transferCharacteristicsList READ GetTransferCharacteristicsList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> videoRangeList READ GetVideoRangeList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> audioChannelLayoutList READ GetAudioChannelLayoutList CONSTANT)
    Q_PROPERTY(int deviceIDSelected READ GetDeviceIDSelected WRITE SetDeviceIDSelected NOTIFY DeviceIDSelectedChanged)
    Q_PROPERTY(int connectionTypeSelected READ GetConnectionTypeSelectedInt WRITE SetConnectionTypeSelected NOTIFY
                   ConnectionTypeSelectedChanged)
    Q_PROPERTY(int displayModeSelected READ GetDisplayModeSelectedInt WRITE SetDisplayModeSelected NOTIFY
                   DisplayModeSelectedChanged)
    Q_PROPERTY(int pixelFormatSelected READ GetPixelFormatSelectedInt WRITE SetPixelFormatSelected NOTIFY
                   PixelFormatSelectedChanged)
    Q_PROPERTY(int predefinedColorCodePointsSelected READ GetPredefinedColorCodePointsSelectedInt WRITE
                   SetPredefinedColorCodePointsSelected NOTIFY ColorCharacteristicsSelectedChanged)
    Q_PROPERTY(int colorSpacePrimariesSelected READ GetColorSpacePrimariesSelectedInt WRITE
                   SetColorSpacePrimariesSelected NOTIFY ColorCharacteristicsSelectedChanged)
    Q_PROPERTY(int transferCharacteristicSelected READ GetTransferCharacteristicSelectedInt WRITE
                   SetTransferCharacteristicSelected NOTIFY ColorCharacteristicsSelectedChanged)
    Q_PROPERTY(int videoRangeSelected READ GetVideoRangeSelectedInt WRITE SetVideoRangeSelected NOTIFY
                   ColorCharacteristicsSelectedChanged)
    Q_PROPERTY(bool allowApproximateGamma READ IsApproximateGammaAllowed WRITE SetApproximateGammaAllowed NOTIFY
                   AllowApproximateGammaChanged)
    Q_PROPERTY(bool enableTessalineScaling READ IsTessalineScalingEnabled WRITE SetTessalineScalingEnabled NOTIFY
                   EnableTessalineScalingChanged)
    Q_PROPERTY(bool enhanceQuality READ IsQualityEnhancementEnabled WRITE SetQualityEnhancementEnabled NOTIFY
                   EnableQualityEnhancementChanged)
    Q_PROPERTY(int audioChannelLayoutSelected READ GetAudioChannelLayoutSelectedInt WRITE
                   SetAudioChannelLayoutSelected NOTIFY AudioChannelLayoutSelectedChanged)
    Q_PROPERTY(int minBitRate READ GetBitRateLimitMin CONSTANT)
    Q_PROPERTY(int maxBitRate READ GetBitRateLimitMax CONSTANT)
    Q_PROPERTY(int bitRate READ GetBitRate WRITE SetBitRate NOTIFY BitRateChanged)
    Q_PROPERTY(QString deviceLabel READ GetDeviceLabel NOTIFY SettingLabelsChanged)
    Q_PROPERTY(QString displayModeLabel READ GetDisplayModeLabel NOTIFY SettingLabelsChanged)
    Q_PROPERTY(QString lumaChromaMatrixLabel READ GetLumaChromaMatrixLabel NOTIFY SettingLabelsChanged)
    Q_PROPERTY(QString resolutionLabel READ GetResolutionLabel NOTIFY SettingLabelsChanged)
    Q_PROPERTY(QString frameRateLabel READ GetFrameRateLabel NOTIFY SettingLabelsChanged)
    Q_PROPERTY(QString pixelFormatLabel READ GetPixelFormatLabel NOTIFY SettingLabelsChanged)
public:
    // The file dialogs of import and export: (save, caption, folder, filter) -> the chosen path or "".
    // Tests set one; empty means the system's dialogs.
    using PathDialog = std::function<QString(bool, const QString&, const QString&, const QString&)>;
    static void SetPathDialog(PathDialog dialog);

    explicit DeckLinkSettingsController(QQuickItem* parent = nullptr);
    ~DeckLinkSettingsController() override;

    void SetHost(std::weak_ptr<RoomModalHost> host) { host_ = std::move(host); }
    void SetSourcePreview(SourcePreview* preview);
    void Init();

    void ReloadFieldsConfig();
    void ResetFieldsToDefault();
    bool LoadSavedConfiguration(const QString& path);
    void SaveConfiguration(const QString& path);
    bool IsUpdatingMetadata() const { return updatingMetadata_; }
    void AwaitMetadataUpdate() { settingsChangeAwaited_ = true; }
    bool IsSettingsOverriddenByUser() const { return overriddenByUser_; }
    void SetSettingsOverriddenByUser(bool overridden) { overriddenByUser_ = overridden; }

    // The record a card stream starts with: the form's bit rate as the maximum, the lowest accepted as
    // the minimum, both in bit/s.
    Halvoren::DeckLinkStreamSettings MakeStreamSettings() const;

    // The capture the integration window shows: its own preview item, one registration, freed when
    // the capture stops or fails to start.
    void StartVideoViewIntegrationCapture();
    void StopVideoViewIntegrationCapture();
    int GetIntegrationVideoViewIndex() const { return integrationIndex_; }
    SourcePreview* GetIntegrationPreview() const { return integrationPreview_.get(); }

    QList<OptionItem*> GetPixelFormatList() const { return pixelFormatList_; }
    QList<OptionItem*> GetAudioChannelLayoutList();

    Halvoren::StreamPixelFormat GetPixelFormatSelected() const { return pixelFormat_; }
    int GetPixelFormatSelectedInt() const { return static_cast<int>(pixelFormat_); }
    void SetPixelFormatSelected(int format);
    void SetPixelFormatSelected(Halvoren::StreamPixelFormat format);
    // Kept by the source preview; BT.709 without one.
    Halvoren::VideoColorCharacteristics GetColorCharacteristicsSelected() const;
    void SetColorCharacteristicsSelected(const Halvoren::VideoColorCharacteristics& colour);
    bool IsQualityEnhancementEnabled() const { return enhanceQuality_; }
    void SetQualityEnhancementEnabled(bool enabled);
    Halvoren::StreamAudioChannelLayout GetAudioChannelLayoutSelected() const { return audioLayout_; }
    int GetAudioChannelLayoutSelectedInt() const { return static_cast<int>(audioLayout_); }
    void SetAudioChannelLayoutSelected(int layout);
    void SetAudioChannelLayoutSelected(Halvoren::StreamAudioChannelLayout layout);
    static int GetBitRateLimitMin();
    static int GetBitRateLimitMax();
    int GetBitRate() const { return bitRate_; }
    void SetBitRate(int kbps);

    QString GetDeviceLabel() const;
    QString GetDisplayModeLabel() const;
    QString GetLumaChromaMatrixLabel() const;
    QString GetResolutionLabel() const;
    QString GetFrameRateLabel() const;
    QString GetPixelFormatLabel() const;

    Q_INVOKABLE void importSettings();
    Q_INVOKABLE void exportSettings();

Q_SIGNALS:
    void DeviceIDSelectedChanged();
    void ConnectionTypeSelectedChanged();
    void DisplayModeSelectedChanged();
    void PixelFormatSelectedChanged();
    void ColorCharacteristicsSelectedChanged();
    void AllowApproximateGammaChanged();
    void EnableTessalineScalingChanged();
    void EnableQualityEnhancementChanged();
    void AudioChannelLayoutSelectedChanged();
    void BitRateChanged();
    void DeviceListChanged();
    void ConnectionTypeListChanged();
    void DisplayModeListChanged();
    void PredefinedColorCodePointsListChanged();
    void DevicesReady();
    void SettingsChanged();
    void SettingLabelsChanged();
    void IntegrationVideoViewStarted();

private:
    friend class DeckLinkCardForm<DeckLinkSettingsController>;
    void OnDevicesDelivered(const DeviceInfoList& devices);
    void DisplayModeStored() { ApplyBitRateForQuality(); }
    void ApplyBitRateForQuality();
    void ApplyColour(const Halvoren::VideoColorCharacteristics& colour);
    void StoreBitRate(int kbps);
    // The card's own configuration over the given start values.
    void ReadInputConfiguration(Halvoren::DeckLinkConnectionType& connection, Halvoren::DeckLinkDisplayMode& mode,
                                Halvoren::StreamPixelFormat& format, Halvoren::VideoColorCharacteristics& colour);
    void FreeIntegrationPreview();

    std::weak_ptr<RoomModalHost> host_;
    int integrationIndex_ = -1;
    // Ours; the live room holds it only while registered.
    std::unique_ptr<SourcePreview> integrationPreview_;
    QPointer<SourcePreview> preview_;
    bool enhanceQuality_ = false;
    Halvoren::StreamPixelFormat pixelFormat_ = Halvoren::kStreamPixelFormat8Bit420;
    Halvoren::StreamAudioChannelLayout audioLayout_ = Halvoren::StreamAudioChannelLayoutStereo;
    int bitRate_ = 1000;
    bool updatingMetadata_ = false;
    bool settingsChangeAwaited_ = false;
    bool overriddenByUser_ = false;
    QList<OptionItem*> pixelFormatList_;
    QList<OptionItem*> audioLayoutList_;
};
