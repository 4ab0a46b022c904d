#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QList>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "StreamUIUtils.h"
#include "capture/decklink/DeckLinkUtils.h"
#include "colour/VideoColorCharacteristics.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "video/VideoFrameBuffer.h"

class StreamRoom;

// The playout of one room stream on a video I/O card as the output form sets it up: which card,
// connection, SDI link and display mode, the output colour (preset or primaries, transfer and range)
// and two switches, with the lists to pick from. It starts, saves and loads nothing; the dialog reads
// the getters on START.
// The card's configuration is read again when the chosen card changes, with the first card list, and
// when the chosen card leaves or comes back; another card arriving or leaving keeps what the person
// picked. The stream decides the presets offered, the pixel format shown and the display mode that
// matches its size and rate.
// Threads: everything runs on the GUI thread. The discovery callback runs on the card driver's thread
// under the discovery manager's lock; it copies the cards and posts them to the controller, which is
// the post's context, so a post still queued at destruction is dropped. The destructor's unsubscribe
// takes that lock, so no callback for this controller runs after it.
class DeckLinkOutputSettingsController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<OptionItem*> deviceList READ GetDeviceList NOTIFY DeviceListChanged)
    Q_PROPERTY(QList<OptionItem*> connectionTypeList READ GetConnectionTypeList NOTIFY ConnectionTypeListChanged)
    Q_PROPERTY(QList<OptionItem*> sdiLinkConfigList READ GetSDILinkConfigList NOTIFY SDILinkConfigListChanged)
    Q_PROPERTY(QList<OptionItem*> displayModeList READ GetDisplayModeList NOTIFY DisplayModeListChanged)
    Q_PROPERTY(QList<OptionItem*> predefinedColorCodePointsList READ GetPredefinedColorCodePointsList NOTIFY
                   PredefinedColorCodePointsListChanged)
    Q_PROPERTY(QList<OptionItem*> colorSpacePrimariesList READ GetColorSpacePrimariesList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> transferCharacteristicsList READ GetTransferCharacteristicsList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> videoRangeList READ GetVideoRangeList CONSTANT)
    Q_PROPERTY(int deviceIDSelected READ GetDeviceIDSelected WRITE SetDeviceIDSelected NOTIFY DeviceIDSelectedChanged)
    Q_PROPERTY(int connectionTypeSelected READ GetConnectionTypeSelectedInt WRITE SetConnectionTypeSelected NOTIFY
                   ConnectionTypeSelectedChanged)
    Q_PROPERTY(bool sdiLinkConfigSelectable READ IsSDILinkConfigSelectable NOTIFY SDILinkConfigSelectableChanged)
    Q_PROPERTY(int sdiLinkConfigSelected READ GetSDILinkConfigSelectedInt WRITE SetSDILinkConfigSelectedInt NOTIFY
                   SDILinkConfigSelectedChanged)
    Q_PROPERTY(int displayModeSelected READ GetDisplayModeSelectedInt WRITE SetDisplayModeSelected NOTIFY
                   DisplayModeSelectedChanged)
    Q_PROPERTY(QString videoFrameBufferTypeName READ GetVideoFrameBufferTypeName NOTIFY VideoFrameBufferTypeChanged)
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
public:
    using DeviceInfoList = std::vector<Halvoren::DeckLinkDeviceInfo>;

    explicit DeckLinkOutputSettingsController(QQuickItem* parent = nullptr);
    ~DeckLinkOutputSettingsController() override;

    // Neither starts anything; Init follows them once.
    void SetLiveRoom(std::weak_ptr<StreamRoom> room) { liveRoom_ = std::move(room); }
    void SetStreamID(std::string id) { streamId_ = std::move(id); }
    const std::string& GetStreamID() const { return streamId_; }
    void Init();

    void ReloadFieldsConfig();
    void SubscribeToDeviceDiscovery();
    void UnsubscribeDeviceDiscovery();
    void UpdateDevices(const DeviceInfoList& devices);
    int GetFirstUsableDevice() const;
    // The presets that suit a source of this colour; the caller owns the items.
    static QList<OptionItem*> CreateColorOutputList(Halvoren::VideoColorCharacteristics source);

    void SetConnectionTypeList(const std::vector<Halvoren::DeckLinkConnectionType>& types);
    void SetSDILinkConfigList(const std::vector<Halvoren::DeckLinkSDILinkConfig>& configs);
    void SetDisplayModeList(const std::vector<Halvoren::DeckLinkDisplayMode>& modes);
    // Takes the items over.
    void SetPredefinedColorCodePointsList(const QList<OptionItem*>& list);

    QList<OptionItem*> GetDeviceList() const { return deviceList_; }
    QList<OptionItem*> GetConnectionTypeList() const { return connectionTypeList_; }
    QList<OptionItem*> GetSDILinkConfigList() const { return sdiLinkList_; }
    QList<OptionItem*> GetDisplayModeList() const { return displayModeList_; }
    QList<OptionItem*> GetPredefinedColorCodePointsList() const { return presetList_; }
    QList<OptionItem*> GetColorSpacePrimariesList() const { return primariesList_; }
    QList<OptionItem*> GetTransferCharacteristicsList() const { return transferList_; }
    QList<OptionItem*> GetVideoRangeList() const { return rangeList_; }

    int GetDeviceIDSelected() const { return deviceId_; }
    void SetDeviceIDSelected(int id);
    Halvoren::DeckLinkConnectionType GetConnectionTypeSelected() const { return connectionType_; }
    int GetConnectionTypeSelectedInt() const { return static_cast<int>(connectionType_); }
    void SetConnectionTypeSelected(int type);
    void SetConnectionTypeSelected(Halvoren::DeckLinkConnectionType type);
    bool IsSDILinkConfigSelectable() const;
    Halvoren::DeckLinkSDILinkConfig GetSDILinkConfigSelected() const { return sdiLink_; }
    int GetSDILinkConfigSelectedInt() const { return static_cast<int>(sdiLink_); }
    void SetSDILinkConfigSelectedInt(int config);
    void SetSDILinkConfigSelected(Halvoren::DeckLinkSDILinkConfig config);
    Halvoren::DeckLinkDisplayMode GetDisplayModeSelected() const { return displayMode_; }
    int GetDisplayModeSelectedInt() const { return static_cast<int>(displayMode_); }
    void SetDisplayModeSelected(int mode);
    void SetDisplayModeSelected(Halvoren::DeckLinkDisplayMode mode);
    Halvoren::PixelFormat GetVideoFrameBufferType() const { return bufferType_; }
    void SetVideoFrameBufferType(Halvoren::PixelFormat type);
    QString GetVideoFrameBufferTypeName() const;
    PredefinedColorCodePoints GetPredefinedColorCodePointsSelected() const { return preset_; }
    int GetPredefinedColorCodePointsSelectedInt() const { return static_cast<int>(preset_); }
    void SetPredefinedColorCodePointsSelected(int preset);
    void SetPredefinedColorCodePointsSelected(PredefinedColorCodePoints preset);
    Halvoren::ColorSpacePrimaries GetColorSpacePrimariesSelected() const { return colour_.colorSpacePrimaries; }
    int GetColorSpacePrimariesSelectedInt() const { return static_cast<int>(colour_.colorSpacePrimaries); }
    void SetColorSpacePrimariesSelected(int primaries);
    void SetColorSpacePrimariesSelected(Halvoren::ColorSpacePrimaries primaries);
    Halvoren::TransferCharacteristic GetTransferCharacteristicSelected() const { return colour_.transferCharacteristic; }
    int GetTransferCharacteristicSelectedInt() const { return static_cast<int>(colour_.transferCharacteristic); }
    void SetTransferCharacteristicSelected(int transfer);
    void SetTransferCharacteristicSelected(Halvoren::TransferCharacteristic transfer);
    Halvoren::LumaChromaMatrix GetLumaChromaMatrixSelected() const { return colour_.lumaChromaMatrix; }
    int GetLumaChromaMatrixSelectedInt() const { return static_cast<int>(colour_.lumaChromaMatrix); }
    void SetLumaChromaMatrixSelected(int matrix);
    void SetLumaChromaMatrixSelected(Halvoren::LumaChromaMatrix matrix);
    Halvoren::VideoRange GetVideoRangeSelected() const { return colour_.videoRange; }
    int GetVideoRangeSelectedInt() const { return static_cast<int>(colour_.videoRange); }
    void SetVideoRangeSelected(int range);
    void SetVideoRangeSelected(Halvoren::VideoRange range);
    Halvoren::VideoColorCharacteristics GetColorCharacteristicsSelected() const { return colour_; }
    void SetColorCharacteristicsSelected(const Halvoren::VideoColorCharacteristics& colour);
    bool IsApproximateGammaAllowed() const { return approximateGamma_; }
    void SetApproximateGammaAllowed(bool allowed);
    bool IsTessalineScalingEnabled() const { return tessaline_; }
    void SetTessalineScalingEnabled(bool enabled);

Q_SIGNALS:
    void DeviceIDSelectedChanged();
    void ConnectionTypeSelectedChanged();
    void SDILinkConfigSelectableChanged();
    void SDILinkConfigSelectedChanged();
    void DisplayModeSelectedChanged();
    void VideoFrameBufferTypeChanged();
    void ColorCharacteristicsSelectedChanged();
    void AllowApproximateGammaChanged();
    void EnableTessalineScalingChanged();
    void DeviceListChanged();
    void ConnectionTypeListChanged();
    void SDILinkConfigListChanged();
    void DisplayModeListChanged();
    void PredefinedColorCodePointsListChanged();
    void DevicesReady();

private:
    void OnDeviceListUpdated();
    void OnDevicesDelivered(const DeviceInfoList& devices);
    bool HasDevice(int id) const;

    std::weak_ptr<StreamRoom> liveRoom_;
    std::string streamId_;
    std::function<void(const DeviceInfoList&)> deviceCallback_;
    int64_t subscriptionId_ = -1;
    int deviceId_ = -1;
    // Whether a card list came, and whether the chosen card was in the last one.
    bool listDelivered_ = false;
    bool selectedListed_ = false;
    Halvoren::DeckLinkConnectionType connectionType_ = Halvoren::DeckLinkConnectionType::Unspecified;
    Halvoren::DeckLinkSDILinkConfig sdiLink_ = Halvoren::DeckLinkSDILinkConfig::Single;
    Halvoren::DeckLinkDisplayMode displayMode_ = Halvoren::DeckLinkDisplayMode::Unknown;
    // Outside the formats until a stream told its own: reads "Unknown".
    Halvoren::PixelFormat bufferType_ = static_cast<Halvoren::PixelFormat>(-1);
    PredefinedColorCodePoints preset_ = PredefinedColorCodePoints::Rec709Gamma24;
    Halvoren::VideoColorCharacteristics colour_ = Halvoren::VideoColorCharacteristics::BT709();
    bool approximateGamma_ = true;
    bool tessaline_ = true;
    QList<OptionItem*> deviceList_;
    QList<OptionItem*> connectionTypeList_;
    QList<OptionItem*> sdiLinkList_;
    QList<OptionItem*> displayModeList_;
    QList<OptionItem*> presetList_;
    QList<OptionItem*> primariesList_;
    QList<OptionItem*> transferList_;
    QList<OptionItem*> rangeList_;
};
