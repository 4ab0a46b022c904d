/*
 * Fills the output form from the card manager and the chosen stream, and keeps what is picked.
 * Card lists arrive in OnDevicesDelivered, which decides whether ReloadFieldsConfig runs; choosing
 * another card leads there through DeviceIDSelectedChanged. A reload replaces the option lists
 * first and the selections after them. The stream list and stream ID have to be set before Init.
 */
#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputSettingsController.h"

#include <optional>

#include "capture/decklink/DeckLinkManager.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomStreamList.h"

using namespace Halvoren;

DeckLinkOutputSettingsController::DeckLinkOutputSettingsController(QQuickItem* parent)
    : QQuickItem(parent)
    , DeckLinkCardForm(DeckLinkDeviceMode::Output, DeckLinkConnectionType::Unspecified, DeckLinkDisplayMode::Unknown)
{
}

DeckLinkOutputSettingsController::~DeckLinkOutputSettingsController()
{
    // Discovery ends first, so that no card list is delivered to a form that is being taken apart.
    UnsubscribeDeviceDiscovery();
    qDeleteAll(sdiLinkList_);
    // Drops the connections Init made from this object to itself, so a signal during the remaining
    // destruction can't run these handlers.
    disconnect(this, nullptr, this, nullptr);
}

void DeckLinkOutputSettingsController::Init()
{
    // Both handlers are connected before the subscription, so the first card list already finds
    // them. A second Init would connect them again and reload twice for each card change.
    connect(this, &DeckLinkOutputSettingsController::DeviceIDSelectedChanged, this,
            &DeckLinkOutputSettingsController::ReloadFieldsConfig);
    connect(this, &DeckLinkOutputSettingsController::DeviceListChanged, this, [this] { OnDeviceListUpdated(); });
    SubscribeToDeviceDiscovery();
    Q_EMIT ColorCharacteristicsSelectedChanged();
    Q_EMIT AllowApproximateGammaChanged();
    Q_EMIT EnableTessalineScalingChanged();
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
    // Looked up after UpdateDevices, since HasDevice searches the form's current list.
    const bool listed = HasDevice(deviceId_);
    // With card 3 chosen and listed, the arrival of card 4 leaves listed equal to selectedListed_
    // and nothing is reloaded. If card 3 leaves, false meets true and the configuration is read
    // again.
    const bool reload = !listDelivered_ || listed != selectedListed_;
    listDelivered_ = true;
    selectedListed_ = listed;
    if (reload)
        ReloadFieldsConfig();
}

QList<OptionItem*> DeckLinkOutputSettingsController::CreateColorOutputList(VideoColorCharacteristics source)
{
    // The numbers are the preset values the form selects by. A PQ source is offered 1, 5, 6, 0, an
    // HLG source 1, 5, 7, 0, and any other source 1, 5, 0.
    std::vector<std::pair<QString, int>> entries = {{QStringLiteral("Rec. 709 / Gamma 2.4"), 1},
                                                    {QStringLiteral("Rec. 2020 / Gamma 2.4"), 5}};
    if (source.transferCharacteristic == TransferCharacteristic::SMPTE_ST2084)
        entries.emplace_back(QStringLiteral("Rec. 2020 / PQ (ST 2084)"), 6);
    else if (source.transferCharacteristic == TransferCharacteristic::ARIB_STD_B67)
        entries.emplace_back(QStringLiteral("Rec. 2020 / HLG"), 7);
    entries.emplace_back(QStringLiteral("Custom"), 0);
    return StreamUIUtils::CreateOptionList<OptionItem>(entries);
}

void DeckLinkOutputSettingsController::SetSDILinkConfigList(const std::vector<DeckLinkSDILinkConfig>& configs)
{
    StreamUIUtils::ReplaceOptionList(sdiLinkList_, CreateCardNamedList(configs, DeckLinkUtils::GetSDILinkConfigName));
    Q_EMIT SDILinkConfigListChanged();
    // The selected value has not changed, but the view has to find it again among the new items.
    Q_EMIT SDILinkConfigSelectedChanged();
}

void DeckLinkOutputSettingsController::ReloadFieldsConfig()
{
    // Without a card there is nothing to ask, so the lists and choices stay as they are.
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

    // The form's present choices are the fallback: whatever the card does not report keeps its
    // value through value_or.
    DeckLinkConnectionType connection = connectionType_;
    DeckLinkSDILinkConfig link = sdiLink_;
    DeckLinkDisplayMode mode = displayMode_;
    // Copied because selecting a preset further down may overwrite colour_.
    const VideoColorCharacteristics colour = colour_;
    std::optional<DeckLinkConnectionType> reportedConnection;
    std::optional<DeckLinkSDILinkConfig> reportedLink;
    std::optional<DeckLinkDisplayMode> reportedMode;
    manager->GetOutputDeviceConfiguration(card, &reportedConnection, &reportedLink, &reportedMode);
    connection = reportedConnection.value_or(connection);
    link = reportedLink.value_or(link);
    mode = reportedMode.value_or(mode);
    // Still unspecified after the card's answer, the connection becomes the first supported one;
    // with no supported connections it stays unspecified.
    if (connection == DeckLinkConnectionType::Unspecified)
        connection = connections.empty() ? DeckLinkConnectionType::Unspecified : connections.front();
    if (mode == DeckLinkDisplayMode::Unknown && !modes.empty())
        mode = static_cast<DeckLinkDisplayMode>(5);

    // If the stream list is gone or doesn't know the ID, the card's values stand and the presets
    // offered earlier remain.
    const auto streams = streams_.lock();
    if (const auto stream = streams ? streams->GetStream(streamId_) : nullptr) {
        SetVideoFrameBufferType(stream->GetSourceFrameBufferType());
        SetPredefinedColorCodePointsList(CreateColorOutputList(stream->GetSourceColorCharacteristics()));
        Q_EMIT ColorCharacteristicsSelectedChanged();
        // Asked last, with mode passed in by reference, so a match for the stream's size and rate
        // takes precedence over the card's configured mode.
        manager->GetDisplayModeForOutput(card, stream->GetSourceWidth(), stream->GetSourceHeight(),
                                         stream->GetSourceFrameRate(), mode);
    }

    SetConnectionTypeSelected(connection);
    SetSDILinkConfigSelected(link);
    SetDisplayModeSelected(mode);
    const PredefinedColorCodePoints before = preset_;
    // The preset is derived from primaries and transfer alone. Putting the whole copy back
    // afterwards keeps the rest of the picked colour as it was.
    SetPredefinedColorCodePointsSelected(
        StreamUIUtils::GetPredefinedColorCodePoints(colour.colorSpacePrimaries, colour.transferCharacteristic));
    const bool colourChanged = colour_ != colour;
    colour_ = colour;
    // The preset may change alone (the colour stays); the form shows it through the colour's signal.
    if (colourChanged || preset_ != before)
        Q_EMIT ColorCharacteristicsSelectedChanged();
}

bool DeckLinkOutputSettingsController::IsSDIConnection(DeckLinkConnectionType type)
{
    return type == DeckLinkConnectionType::SDI || type == DeckLinkConnectionType::OpticalSDI;
}

void DeckLinkOutputSettingsController::ConnectionTypeStored(DeckLinkConnectionType previous)
{
    // Needs connectionType_ to hold the new type already. Going from SDI to optical SDI signals
    // nothing, as the link choice stays available; going from unspecified to SDI does.
    if (IsSDIConnection(previous) != IsSDILinkConfigSelectable())
        Q_EMIT SDILinkConfigSelectableChanged();
}

void DeckLinkOutputSettingsController::SetSDILinkConfigSelectedInt(int config)
{
    // The unsigned cast covers both ends with one comparison: -1 turns into a huge number and is
    // ignored, while 0 to 2 pass.
    if (static_cast<unsigned>(config) <= 2)
        SetSDILinkConfigSelected(static_cast<DeckLinkSDILinkConfig>(config));
}

void DeckLinkOutputSettingsController::SetSDILinkConfigSelected(DeckLinkSDILinkConfig config)
{
    // Signals only a real change, so a view writing the same value back does not start another
    // round of updates.
    if (StoreChanged(sdiLink_, config))
        Q_EMIT SDILinkConfigSelectedChanged();
}

void DeckLinkOutputSettingsController::SetVideoFrameBufferType(PixelFormat type)
{
    if (StoreChanged(bufferType_, type))
        Q_EMIT VideoFrameBufferTypeChanged();
}

QString DeckLinkOutputSettingsController::GetVideoFrameBufferTypeName() const
{
    // Switches on the plain number because the starting value -1 is no named format. A format
    // without a case here also reads "Unknown".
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

void DeckLinkOutputSettingsController::SetColorCharacteristicsSelected(const VideoColorCharacteristics& colour)
{
    // Stores the colour only; preset_ is left alone here and is matched to the colour in
    // ReloadFieldsConfig.
    if (StoreChanged(colour_, colour))
        Q_EMIT ColorCharacteristicsSelectedChanged();
}
