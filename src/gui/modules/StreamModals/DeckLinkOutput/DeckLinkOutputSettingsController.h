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
#include "modules/StreamModals/DeckLink/DeckLinkCardForm.h"
#include "video/VideoFrameBuffer.h"

class RoomStreamList;

// The playout of one room stream on a video I/O card as the output form sets it up: which card,
// connection, SDI link and display mode, the output colour (preset or primaries, transfer and range)
// and two switches, with the lists to pick from. It starts, saves and loads nothing; the dialog reads
// the getters on START.
// The card's configuration is read again when the chosen card changes, with the first card list, and
// when the chosen card leaves or comes back; another card arriving or leaving keeps what the person
// picked. The stream decides the presets offered, the pixel format shown and the display mode that
// matches its size and rate.
// Threads: everything runs on the GUI thread; the card discovery as DeckLinkCardForm says.
class DeckLinkOutputSettingsController : public QQuickItem,
                                         public DeckLinkCardForm<DeckLinkOutputSettingsController> {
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
    explicit DeckLinkOutputSettingsController(QQuickItem* parent = nullptr);
    ~DeckLinkOutputSettingsController() override;

    // Neither starts anything; Init follows them once. The room's streams give the format of the
    // stream of that ID.
    void SetStreamList(std::weak_ptr<RoomStreamList> streams) { streams_ = std::move(streams); }
    void SetStreamID(std::string id) { streamId_ = std::move(id); }
    const std::string& GetStreamID() const { return streamId_; }
    void Init();

    void ReloadFieldsConfig();
    // The presets that suit a source of this colour; the caller owns the items.
    static QList<OptionItem*> CreateColorOutputList(Halvoren::VideoColorCharacteristics source);

    void SetSDILinkConfigList(const std::vector<Halvoren::DeckLinkSDILinkConfig>& configs);

    QList<OptionItem*> GetSDILinkConfigList() const { return sdiLinkList_; }
    bool IsSDILinkConfigSelectable() const { return IsSDIConnection(connectionType_); }
    Halvoren::DeckLinkSDILinkConfig GetSDILinkConfigSelected() const { return sdiLink_; }
    int GetSDILinkConfigSelectedInt() const { return static_cast<int>(sdiLink_); }
    void SetSDILinkConfigSelectedInt(int config);
    void SetSDILinkConfigSelected(Halvoren::DeckLinkSDILinkConfig config);
    Halvoren::PixelFormat GetVideoFrameBufferType() const { return bufferType_; }
    void SetVideoFrameBufferType(Halvoren::PixelFormat type);
    QString GetVideoFrameBufferTypeName() const;
    Halvoren::VideoColorCharacteristics GetColorCharacteristicsSelected() const { return colour_; }
    void SetColorCharacteristicsSelected(const Halvoren::VideoColorCharacteristics& colour);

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
    friend class DeckLinkCardForm<DeckLinkOutputSettingsController>;
    static bool IsSDIConnection(Halvoren::DeckLinkConnectionType type);
    void OnDevicesDelivered(const DeviceInfoList& devices);
    void DeviceIDStored() { selectedListed_ = HasDevice(deviceId_); }
    void ConnectionTypeStored(Halvoren::DeckLinkConnectionType previous);
    bool HasDevice(int id) const;

    std::weak_ptr<RoomStreamList> streams_;
    std::string streamId_;
    // Whether a card list came, and whether the chosen card was in the last one.
    bool listDelivered_ = false;
    bool selectedListed_ = false;
    Halvoren::DeckLinkSDILinkConfig sdiLink_ = Halvoren::DeckLinkSDILinkConfig::Single;
    // Outside the formats until a stream told its own: reads "Unknown".
    Halvoren::PixelFormat bufferType_ = static_cast<Halvoren::PixelFormat>(-1);
    Halvoren::VideoColorCharacteristics colour_ = Halvoren::VideoColorCharacteristics::BT709();
    QList<OptionItem*> sdiLinkList_;
};
