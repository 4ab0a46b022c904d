#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputSettingsController.h"

#include <optional>

#include "capture/decklink/DeckLinkManager.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"

using namespace Halvoren;

namespace {

bool IsOutputPrimaries(int value)
{
    return value == 1 || value == 2 || (value >= 4 && value <= 12) || value == 22;
}

bool IsOutputTransfer(int value)
{
    return value == 1 || value == 2 || (value >= 4 && value <= 18) || value == 64;
}

bool IsOutputMatrix(int value)
{
    return value == 0 || value == 1 || value == 2 || (value >= 4 && value <= 14);
}

template <typename T>
bool StoreOutputChange(T& member, T value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

template <typename Value, typename Name>
QList<OptionItem*> OutputNamedItems(const std::vector<Value>& values, Name name)
{
    QList<OptionItem*> items;
    for (const auto value : values)
        items.append(new OptionItem(QString::fromStdString(name(value)), static_cast<int>(value)));
    return items;
}

} // namespace

DeckLinkOutputSettingsController::DeckLinkOutputSettingsController(QQuickItem* parent)
    : QQuickItem(parent)
{
    primariesList_ = StreamUIUtils::CreateColorSpacePrimariesList();
    transferList_ = StreamUIUtils::CreateTransferCharacteristicsList(true);
    rangeList_ = StreamUIUtils::CreateVideoRangeList();
}

DeckLinkOutputSettingsController::~DeckLinkOutputSettingsController()
{
    UnsubscribeDeviceDiscovery();
    for (auto* list : {&deviceList_, &connectionTypeList_, &sdiLinkList_, &displayModeList_, &presetList_,
                       &primariesList_, &transferList_, &rangeList_})
        qDeleteAll(*list);
    disconnect(this, nullptr, this, nullptr);
}

void DeckLinkOutputSettingsController::Init()
{
    connect(this, &DeckLinkOutputSettingsController::DeviceIDSelectedChanged, this,
            &DeckLinkOutputSettingsController::ReloadFieldsConfig);
    connect(this, &DeckLinkOutputSettingsController::DeviceListChanged, this,
            &DeckLinkOutputSettingsController::OnDeviceListUpdated);
    SubscribeToDeviceDiscovery();
    Q_EMIT ColorCharacteristicsSelectedChanged();
    Q_EMIT AllowApproximateGammaChanged();
    Q_EMIT EnableTessalineScalingChanged();
}

void DeckLinkOutputSettingsController::OnDeviceListUpdated()
{
    if (deviceId_ == -1) {
        const int first = GetFirstUsableDevice();
        if (first != -1)
            SetDeviceIDSelected(first);
    }
    Q_EMIT DevicesReady();
}

bool DeckLinkOutputSettingsController::HasDevice(int id) const
{
    for (const OptionItem* item : deviceList_) {
        if (item->GetValue() == id)
            return true;
    }
    return false;
}

void DeckLinkOutputSettingsController::OnDevicesDelivered(const DeviceInfoList& devices)
{
    // A card arriving or leaving elsewhere must not take back what the person picked on the chosen
    // card; only the first list and the chosen card's own leaving or return read its configuration.
    UpdateDevices(devices);
    const bool listed = HasDevice(deviceId_);
    const bool reload = !listDelivered_ || listed != selectedListed_;
    listDelivered_ = true;
    selectedListed_ = listed;
    if (reload)
        ReloadFieldsConfig();
}

void DeckLinkOutputSettingsController::SubscribeToDeviceDiscovery()
{
    const auto manager = DeckLinkManager::Instance();
    UnsubscribeDeviceDiscovery();
    manager->Init();
    deviceCallback_ = [this](const DeviceInfoList& devices) {
        QMetaObject::invokeMethod(
            this, [this, devices] { OnDevicesDelivered(devices); }, Qt::QueuedConnection);
    };
    // Runs under the discovery manager's lock: it reads the cards and posts, nothing more.
    subscriptionId_ = static_cast<int64_t>(manager->Subscribe([callback = deviceCallback_](const DeckLinkDeviceList& cards) {
        DeviceInfoList devices;
        for (const auto& card : cards) {
            if (card && card->SupportsMode(DeckLinkDeviceMode::Output))
                devices.push_back({card->GetID(), card->GetName(), card->IsOutputDeviceInUse()});
        }
        callback(devices);
    }));
}

void DeckLinkOutputSettingsController::UnsubscribeDeviceDiscovery()
{
    if (subscriptionId_ < 0)
        return;
    DeckLinkManager::Instance()->Unsubscribe(static_cast<uint64_t>(subscriptionId_));
    subscriptionId_ = -1;
}

void DeckLinkOutputSettingsController::UpdateDevices(const DeviceInfoList& devices)
{
    StreamUIUtils::ReplaceOptionList(deviceList_, CreateCardOptionList(devices));
    Q_EMIT DeviceListChanged();
}

int DeckLinkOutputSettingsController::GetFirstUsableDevice() const
{
    return FirstUsableCard(deviceList_);
}

QList<OptionItem*> DeckLinkOutputSettingsController::CreateColorOutputList(VideoColorCharacteristics source)
{
    std::vector<std::pair<QString, int>> entries = {{QStringLiteral("Rec. 709 / Gamma 2.4"), 1},
                                                    {QStringLiteral("Rec. 2020 / Gamma 2.4"), 5}};
    if (source.transferCharacteristic == TransferCharacteristic::SMPTE_ST2084)
        entries.emplace_back(QStringLiteral("Rec. 2020 / PQ (ST 2084)"), 6);
    else if (source.transferCharacteristic == TransferCharacteristic::ARIB_STD_B67)
        entries.emplace_back(QStringLiteral("Rec. 2020 / HLG"), 7);
    entries.emplace_back(QStringLiteral("Custom"), 0);
    return StreamUIUtils::CreateOptionList<OptionItem>(entries);
}

void DeckLinkOutputSettingsController::SetConnectionTypeList(const std::vector<DeckLinkConnectionType>& types)
{
    StreamUIUtils::ReplaceOptionList(connectionTypeList_, OutputNamedItems(types, DeckLinkUtils::GetConnectionTypeName));
    Q_EMIT ConnectionTypeListChanged();
    Q_EMIT ConnectionTypeSelectedChanged();
}

void DeckLinkOutputSettingsController::SetSDILinkConfigList(const std::vector<DeckLinkSDILinkConfig>& configs)
{
    StreamUIUtils::ReplaceOptionList(sdiLinkList_, OutputNamedItems(configs, DeckLinkUtils::GetSDILinkConfigName));
    Q_EMIT SDILinkConfigListChanged();
    Q_EMIT SDILinkConfigSelectedChanged();
}

void DeckLinkOutputSettingsController::SetDisplayModeList(const std::vector<DeckLinkDisplayMode>& modes)
{
    StreamUIUtils::ReplaceOptionList(displayModeList_, OutputNamedItems(modes, DeckLinkUtils::GetDisplayModeName));
    Q_EMIT DisplayModeListChanged();
    Q_EMIT DisplayModeSelectedChanged();
}

void DeckLinkOutputSettingsController::SetPredefinedColorCodePointsList(const QList<OptionItem*>& list)
{
    StreamUIUtils::ReplaceOptionList(presetList_, list);
    Q_EMIT PredefinedColorCodePointsListChanged();
    Q_EMIT ColorCharacteristicsSelectedChanged();
}

void DeckLinkOutputSettingsController::ReloadFieldsConfig()
{
    if (deviceId_ == -1)
        return;
    const auto manager = DeckLinkManager::Instance();
    // The ID was narrowed from the manager's counter; widened back with its sign.
    const auto card = static_cast<uint64_t>(static_cast<int64_t>(deviceId_));
    std::vector<DeckLinkConnectionType> connections;
    manager->GetDeviceSupportedConnectionTypes(card, DeckLinkDeviceMode::Output, connections);
    std::vector<DeckLinkSDILinkConfig> links;
    manager->GetDeviceSupportedSDILinkConfigs(card, DeckLinkDeviceMode::Output, links);
    std::vector<DeckLinkDisplayMode> modes;
    manager->GetDeviceSupportedDisplayModes(card, DeckLinkDeviceMode::Output, modes);
    SetConnectionTypeList(connections);
    SetSDILinkConfigList(links);
    SetDisplayModeList(modes);

    DeckLinkConnectionType connection = connectionType_;
    DeckLinkSDILinkConfig link = sdiLink_;
    DeckLinkDisplayMode mode = displayMode_;
    const VideoColorCharacteristics colour = colour_;
    std::optional<DeckLinkConnectionType> reportedConnection;
    std::optional<DeckLinkSDILinkConfig> reportedLink;
    std::optional<DeckLinkDisplayMode> reportedMode;
    manager->GetOutputDeviceConfiguration(card, &reportedConnection, &reportedLink, &reportedMode);
    connection = reportedConnection.value_or(connection);
    link = reportedLink.value_or(link);
    mode = reportedMode.value_or(mode);
    if (connection == DeckLinkConnectionType::Unspecified)
        connection = connections.empty() ? DeckLinkConnectionType::Unspecified : connections.front();
    if (mode == DeckLinkDisplayMode::Unknown && !modes.empty())
        mode = static_cast<DeckLinkDisplayMode>(5);

    const auto room = liveRoom_.lock();
    if (const auto stream = room ? room->GetStream(streamId_) : nullptr) {
        SetVideoFrameBufferType(stream->GetSourceFrameBufferType());
        SetPredefinedColorCodePointsList(CreateColorOutputList(stream->GetSourceColorCharacteristics()));
        manager->GetDisplayModeForOutput(card, stream->GetSourceWidth(), stream->GetSourceHeight(),
                                         stream->GetSourceFrameRate(), mode);
    }

    SetConnectionTypeSelected(connection);
    SetSDILinkConfigSelected(link);
    SetDisplayModeSelected(mode);
    const PredefinedColorCodePoints before = preset_;
    SetPredefinedColorCodePointsSelected(
        StreamUIUtils::GetPredefinedColorCodePoints(colour.colorSpacePrimaries, colour.transferCharacteristic));
    const bool colourChanged = colour_ != colour;
    colour_ = colour;
    // The preset may change alone (the colour stays); the form shows it through the colour's signal.
    if (colourChanged || preset_ != before)
        Q_EMIT ColorCharacteristicsSelectedChanged();
}

void DeckLinkOutputSettingsController::SetDeviceIDSelected(int id)
{
    if (!StoreOutputChange(deviceId_, id))
        return;
    selectedListed_ = HasDevice(id);
    Q_EMIT DeviceIDSelectedChanged();
}

void DeckLinkOutputSettingsController::SetConnectionTypeSelected(int type)
{
    if (static_cast<unsigned>(type) <= 6)
        SetConnectionTypeSelected(static_cast<DeckLinkConnectionType>(type));
}

void DeckLinkOutputSettingsController::SetConnectionTypeSelected(DeckLinkConnectionType type)
{
    const bool selectable = IsSDILinkConfigSelectable();
    if (!StoreOutputChange(connectionType_, type))
        return;
    Q_EMIT ConnectionTypeSelectedChanged();
    if (selectable != IsSDILinkConfigSelectable())
        Q_EMIT SDILinkConfigSelectableChanged();
}

bool DeckLinkOutputSettingsController::IsSDILinkConfigSelectable() const
{
    return connectionType_ == DeckLinkConnectionType::SDI || connectionType_ == DeckLinkConnectionType::OpticalSDI;
}

void DeckLinkOutputSettingsController::SetSDILinkConfigSelectedInt(int config)
{
    if (static_cast<unsigned>(config) <= 2)
        SetSDILinkConfigSelected(static_cast<DeckLinkSDILinkConfig>(config));
}

void DeckLinkOutputSettingsController::SetSDILinkConfigSelected(DeckLinkSDILinkConfig config)
{
    if (StoreOutputChange(sdiLink_, config))
        Q_EMIT SDILinkConfigSelectedChanged();
}

void DeckLinkOutputSettingsController::SetDisplayModeSelected(int mode)
{
    if (static_cast<unsigned>(mode) <= 110)
        SetDisplayModeSelected(static_cast<DeckLinkDisplayMode>(mode));
}

void DeckLinkOutputSettingsController::SetDisplayModeSelected(DeckLinkDisplayMode mode)
{
    if (StoreOutputChange(displayMode_, mode))
        Q_EMIT DisplayModeSelectedChanged();
}

void DeckLinkOutputSettingsController::SetVideoFrameBufferType(PixelFormat type)
{
    if (StoreOutputChange(bufferType_, type))
        Q_EMIT VideoFrameBufferTypeChanged();
}

QString DeckLinkOutputSettingsController::GetVideoFrameBufferTypeName() const
{
    switch (static_cast<int>(bufferType_)) {
    case 0: return QStringLiteral("8-bit RGB");
    case 1: return QStringLiteral("8-bit 4:2:0");
    case 2: return QStringLiteral("8-bit 4:2:2");
    case 3: return QStringLiteral("8-bit 4:4:4");
    case 4: return QStringLiteral("10-bit 4:2:0");
    case 5: return QStringLiteral("10-bit 4:2:2");
    case 6: return QStringLiteral("10-bit 4:4:4");
    default: return QStringLiteral("Unknown");
    }
}

void DeckLinkOutputSettingsController::SetPredefinedColorCodePointsSelected(int preset)
{
    if (static_cast<unsigned>(preset) <= 7)
        SetPredefinedColorCodePointsSelected(static_cast<PredefinedColorCodePoints>(preset));
}

void DeckLinkOutputSettingsController::SetPredefinedColorCodePointsSelected(PredefinedColorCodePoints preset)
{
    if (!StoreOutputChange(preset_, preset) || preset == PredefinedColorCodePoints::Custom)
        return;
    VideoColorCharacteristics colour = colour_;
    const VideoColorCharacteristics predefined = StreamUIUtils::GetPredefinedColorCharacteristics(preset);
    colour.colorSpacePrimaries = predefined.colorSpacePrimaries;
    colour.transferCharacteristic = predefined.transferCharacteristic;
    colour.lumaChromaMatrix = predefined.lumaChromaMatrix;
    SetColorCharacteristicsSelected(colour);
}

void DeckLinkOutputSettingsController::SetColorSpacePrimariesSelected(int primaries)
{
    const int code = primaries & 0xff;
    if (IsOutputPrimaries(code))
        SetColorSpacePrimariesSelected(static_cast<ColorSpacePrimaries>(code));
}

void DeckLinkOutputSettingsController::SetColorSpacePrimariesSelected(ColorSpacePrimaries primaries)
{
    VideoColorCharacteristics colour = colour_;
    colour.colorSpacePrimaries = primaries;
    SetColorCharacteristicsSelected(colour);
}

void DeckLinkOutputSettingsController::SetTransferCharacteristicSelected(int transfer)
{
    const int code = transfer & 0xff;
    if (IsOutputTransfer(code))
        SetTransferCharacteristicSelected(static_cast<TransferCharacteristic>(code));
}

void DeckLinkOutputSettingsController::SetTransferCharacteristicSelected(TransferCharacteristic transfer)
{
    VideoColorCharacteristics colour = colour_;
    colour.transferCharacteristic = transfer;
    SetColorCharacteristicsSelected(colour);
}

void DeckLinkOutputSettingsController::SetLumaChromaMatrixSelected(int matrix)
{
    const int code = matrix & 0xff;
    if (IsOutputMatrix(code))
        SetLumaChromaMatrixSelected(static_cast<LumaChromaMatrix>(code));
}

void DeckLinkOutputSettingsController::SetLumaChromaMatrixSelected(LumaChromaMatrix matrix)
{
    VideoColorCharacteristics colour = colour_;
    colour.lumaChromaMatrix = matrix;
    SetColorCharacteristicsSelected(colour);
}

void DeckLinkOutputSettingsController::SetVideoRangeSelected(int range)
{
    const int code = range & 0xff;
    if (code <= 2)
        SetVideoRangeSelected(static_cast<VideoRange>(code));
}

void DeckLinkOutputSettingsController::SetVideoRangeSelected(VideoRange range)
{
    VideoColorCharacteristics colour = colour_;
    colour.videoRange = range;
    SetColorCharacteristicsSelected(colour);
}

void DeckLinkOutputSettingsController::SetColorCharacteristicsSelected(const VideoColorCharacteristics& colour)
{
    if (StoreOutputChange(colour_, colour))
        Q_EMIT ColorCharacteristicsSelectedChanged();
}

void DeckLinkOutputSettingsController::SetApproximateGammaAllowed(bool allowed)
{
    if (StoreOutputChange(approximateGamma_, allowed))
        Q_EMIT AllowApproximateGammaChanged();
}

void DeckLinkOutputSettingsController::SetTessalineScalingEnabled(bool enabled)
{
    if (StoreOutputChange(tessaline_, enabled))
        Q_EMIT EnableTessalineScalingChanged();
}
