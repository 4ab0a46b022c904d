/*
 * Holds what the capture and output card forms share, as a template over the controller, which
 * Self() reaches for signals and hooks. Card lists come from the discovery manager, are reduced to
 * plain data under its lock and are posted to the controller's thread. Values chosen in QML arrive
 * as ints, are checked and then go to the typed setters, which act only on a change. Colour edits
 * all take one path: read the whole colour, alter it, write it back through WriteColour.
 */
#include "modules/StreamModals/DeckLink/DeckLinkCardForm.h"

#include <QMetaObject>

#include "capture/decklink/DeckLinkManager.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputSettingsController.h"

using namespace Halvoren;

namespace {

// The valid codes have gaps: 0, 3 and 13 to 21 fail, so an upper bound alone would not do.
// WriteColourCode ignores a code that fails.
bool IsCardFormPrimaries(int value)
{
    return value == 1 || value == 2 || (value >= 4 && value <= 12) || value == 22;
}

// Here 0, 3 and 19 to 63 fail.
bool IsCardFormTransfer(int value)
{
    return value == 1 || value == 2 || (value >= 4 && value <= 18) || value == 64;
}

// Unlike for primaries and transfer, 0 is a valid code here; 3 and everything above 14 fail.
bool IsCardFormMatrix(int value)
{
    return value == 0 || value == 1 || value == 2 || (value >= 4 && value <= 14);
}

// Needs no lower bound because WriteColourCode masks the code first: -1 arrives as 255 and fails.
bool IsCardFormRange(int value) { return value <= 2; }

} // namespace

// The caller owns the new items. A card in use stays in the list, marked and disabled, so the user
// can see why it cannot be chosen.
QList<OptionItem*> Halvoren::CreateCardOptionList(const std::vector<DeckLinkDeviceInfo>& cards)
{
    QList<OptionItem*> items;
    for (const auto& card : cards) {
        QString name = QString::fromStdString(card.name);
        if (card.inUse)
            name += QStringLiteral(" (in use)");
        items.append(new OptionItem(name, static_cast<int>(card.id), !card.inUse));
    }
    return items;
}

// Gives -1 for an empty list or when every card is in use, the same value that OnDeviceListUpdated
// reads as no card chosen.
int Halvoren::FirstUsableCard(const QList<OptionItem*>& cards)
{
    for (const OptionItem* item : cards) {
        if (item->IsEnabled())
            return item->GetValue();
    }
    return -1;
}

template <typename Form>
DeckLinkCardForm<Form>::DeckLinkCardForm(DeckLinkDeviceMode side, DeckLinkConnectionType connection,
                                         DeckLinkDisplayMode mode)
    : connectionType_(connection)
    , displayMode_(mode)
    , side_(side)
{
    // The lists hold raw pointers that belong to the form, and the destructor deletes their items.
    primariesList_ = StreamUIUtils::CreateColorSpacePrimariesList();
    transferList_ = StreamUIUtils::CreateTransferCharacteristicsList(true);
    rangeList_ = StreamUIUtils::CreateVideoRangeList();
}

template <typename Form>
DeckLinkCardForm<Form>::~DeckLinkCardForm()
{
    // Has to come first: the discovery callback captures this, and no new delivery may start while
    // the form is being taken apart.
    UnsubscribeDeviceDiscovery();
    for (auto* list : {&deviceList_, &connectionTypeList_, &displayModeList_, &presetList_, &primariesList_,
                       &transferList_, &rangeList_})
        qDeleteAll(*list);
}

template <typename Form>
void DeckLinkCardForm<Form>::SubscribeToDeviceDiscovery()
{
    const auto manager = DeckLinkManager::Instance();
    // Makes a repeated call replace the subscription, where otherwise two would deliver to the
    // same form.
    UnsubscribeDeviceDiscovery();
    manager->Init();
    // Discovery may report from another thread, so the list is copied into a queued call on the
    // controller's thread. Qt drops that call if the controller is destroyed first.
    deviceCallback_ = [this](const DeviceInfoList& devices) {
        QMetaObject::invokeMethod(
            &Self(), [this, devices] { Self().OnDevicesDelivered(devices); }, Qt::QueuedConnection);
    };
    // Runs under the discovery manager's lock: it reads the cards and posts, nothing more.
    subscriptionId_ = static_cast<int64_t>(
        manager->Subscribe([side = side_, callback = deviceCallback_](const DeckLinkDeviceList& cards) {
            DeviceInfoList devices;
            for (const auto& card : cards) {
                // Leaves out empty entries and cards that cannot work in this form's direction.
                if (!card || !card->SupportsMode(side))
                    continue;
                // Only use in the form's own direction counts: a card busy with output is still
                // offered for input if its input is free.
                const bool inUse =
                    side == DeckLinkDeviceMode::Input ? card->IsInputDeviceInUse() : card->IsOutputDeviceInUse();
                // ID, name and flag are copied out, so the controller later needs neither the card
                // object nor the manager's lock.
                devices.push_back({card->GetID(), card->GetName(), inUse});
            }
            // Called for an empty list too, so the form learns that the last card has gone.
            callback(devices);
        }));
}

template <typename Form>
void DeckLinkCardForm<Form>::UnsubscribeDeviceDiscovery()
{
    // A negative ID means no subscription, which makes a second call, or one before any
    // subscription, do nothing.
    if (subscriptionId_ < 0)
        return;
    DeckLinkManager::Instance()->Unsubscribe(static_cast<uint64_t>(subscriptionId_));
    subscriptionId_ = -1;
}

template <typename Form>
void DeckLinkCardForm<Form>::UpdateDevices(const DeviceInfoList& devices)
{
    // Replaces the list alone; the chosen ID stays as it is.
    StreamUIUtils::ReplaceOptionList(deviceList_, CreateCardOptionList(devices));
    Q_EMIT Self().DeviceListChanged();
}

template <typename Form>
void DeckLinkCardForm<Form>::OnDeviceListUpdated()
{
    // A card is picked only when none is chosen, so an update does not override the user's choice,
    // even if that card is no longer listed. DevicesReady is sent either way.
    if (deviceId_ == -1)
        SetDeviceIDSelected(GetFirstUsableDevice());
    Q_EMIT Self().DevicesReady();
}

// A new list moves the selection's index in it, so the selection is told again too.
template <typename Form>
void DeckLinkCardForm<Form>::SetConnectionTypeList(const std::vector<DeckLinkConnectionType>& types)
{
    StreamUIUtils::ReplaceOptionList(connectionTypeList_, CreateCardNamedList(types, DeckLinkUtils::GetConnectionTypeName));
    Q_EMIT Self().ConnectionTypeListChanged();
    Q_EMIT Self().ConnectionTypeSelectedChanged();
}

template <typename Form>
void DeckLinkCardForm<Form>::SetDisplayModeList(const std::vector<DeckLinkDisplayMode>& modes)
{
    StreamUIUtils::ReplaceOptionList(displayModeList_, CreateCardNamedList(modes, DeckLinkUtils::GetDisplayModeName));
    Q_EMIT Self().DisplayModeListChanged();
    Q_EMIT Self().DisplayModeSelectedChanged();
}

template <typename Form>
void DeckLinkCardForm<Form>::SetPredefinedColorCodePointsList(const QList<OptionItem*>& list)
{
    StreamUIUtils::ReplaceOptionList(presetList_, list);
    Q_EMIT Self().PredefinedColorCodePointsListChanged();
}

template <typename Form>
void DeckLinkCardForm<Form>::SetDeviceIDSelected(int id)
{
    if (!StoreChanged(deviceId_, id))
        return;
    // The controller's hook runs before the signal, so listeners see whatever state the hook has
    // set.
    Self().DeviceIDStored();
    Q_EMIT Self().DeviceIDSelectedChanged();
}

template <typename Form>
void DeckLinkCardForm<Form>::SetConnectionTypeSelected(int type)
{
    // One comparison checks both ends: as unsigned, -1 becomes a huge number and fails just as 7
    // does. A value out of range is ignored.
    if (static_cast<unsigned>(type) <= 6)
        SetConnectionTypeSelected(static_cast<DeckLinkConnectionType>(type));
}

template <typename Form>
void DeckLinkCardForm<Form>::SetConnectionTypeSelected(DeckLinkConnectionType type)
{
    // Copied before StoreChanged overwrites the field, because the hook is given the old type.
    const DeckLinkConnectionType previous = connectionType_;
    if (!StoreChanged(connectionType_, type))
        return;
    // The order differs from the device and display mode setters: here the signal goes out first
    // and the hook follows.
    Q_EMIT Self().ConnectionTypeSelectedChanged();
    Self().ConnectionTypeStored(previous);
}

template <typename Form>
void DeckLinkCardForm<Form>::SetDisplayModeSelected(int mode)
{
    // Takes 0 to 110; negative values fail through the unsigned cast.
    if (static_cast<unsigned>(mode) <= 110)
        SetDisplayModeSelected(static_cast<DeckLinkDisplayMode>(mode));
}

template <typename Form>
void DeckLinkCardForm<Form>::SetDisplayModeSelected(DeckLinkDisplayMode mode)
{
    if (!StoreChanged(displayMode_, mode))
        return;
    Self().DisplayModeStored();
    Q_EMIT Self().DisplayModeSelectedChanged();
}

template <typename Form>
void DeckLinkCardForm<Form>::SetPredefinedColorCodePointsSelected(int preset)
{
    if (static_cast<unsigned>(preset) <= 7)
        SetPredefinedColorCodePointsSelected(static_cast<PredefinedColorCodePoints>(preset));
}

// A preset sets primaries, transfer and matrix and keeps the range; Custom keeps the colour as it is.
template <typename Form>
void DeckLinkCardForm<Form>::SetPredefinedColorCodePointsSelected(PredefinedColorCodePoints preset)
{
    // StoreChanged stands first so that Custom is stored too before the method returns. Choosing
    // the current preset again returns as well and does not write its colours a second time.
    if (!StoreChanged(preset_, preset) || preset == PredefinedColorCodePoints::Custom)
        return;
    VideoColorCharacteristics colour = Colour();
    const VideoColorCharacteristics predefined = StreamUIUtils::GetPredefinedColorCharacteristics(preset);
    colour.colorSpacePrimaries = predefined.colorSpacePrimaries;
    colour.transferCharacteristic = predefined.transferCharacteristic;
    colour.lumaChromaMatrix = predefined.lumaChromaMatrix;
    // The three fields go out in one write, so the controller does not get a mix of the old colour
    // and the preset.
    WriteColour(colour);
}

template <typename Form>
template <typename Code>
void DeckLinkCardForm<Form>::WriteColourField(Code VideoColorCharacteristics::*field, Code value)
{
    // Starts from the current colour, so the fields not named by the member pointer keep their
    // values.
    VideoColorCharacteristics colour = Colour();
    colour.*field = value;
    WriteColour(colour);
}

template <typename Form>
template <typename Code>
void DeckLinkCardForm<Form>::WriteColourCode(Code VideoColorCharacteristics::*field, int code, bool (*carried)(int))
{
    // The low byte alone is checked and stored: 265 is 0x109, so it counts as 9, while -1 becomes
    // 255 and is refused by all four checks.
    if (carried(code & 0xff))
        WriteColourField(field, static_cast<Code>(code & 0xff));
}

template <typename Form>
void DeckLinkCardForm<Form>::SetColorSpacePrimariesSelected(int primaries)
{
    WriteColourCode(&VideoColorCharacteristics::colorSpacePrimaries, primaries, IsCardFormPrimaries);
}

// The typed overload skips the code check and writes the enum value as given; the same holds for
// the transfer, matrix and range overloads below.
template <typename Form>
void DeckLinkCardForm<Form>::SetColorSpacePrimariesSelected(ColorSpacePrimaries primaries)
{
    WriteColourField(&VideoColorCharacteristics::colorSpacePrimaries, primaries);
}

template <typename Form>
void DeckLinkCardForm<Form>::SetTransferCharacteristicSelected(int transfer)
{
    WriteColourCode(&VideoColorCharacteristics::transferCharacteristic, transfer, IsCardFormTransfer);
}

template <typename Form>
void DeckLinkCardForm<Form>::SetTransferCharacteristicSelected(TransferCharacteristic transfer)
{
    WriteColourField(&VideoColorCharacteristics::transferCharacteristic, transfer);
}

template <typename Form>
void DeckLinkCardForm<Form>::SetLumaChromaMatrixSelected(int matrix)
{
    WriteColourCode(&VideoColorCharacteristics::lumaChromaMatrix, matrix, IsCardFormMatrix);
}

template <typename Form>
void DeckLinkCardForm<Form>::SetLumaChromaMatrixSelected(LumaChromaMatrix matrix)
{
    WriteColourField(&VideoColorCharacteristics::lumaChromaMatrix, matrix);
}

template <typename Form>
void DeckLinkCardForm<Form>::SetVideoRangeSelected(int range)
{
    WriteColourCode(&VideoColorCharacteristics::videoRange, range, IsCardFormRange);
}

template <typename Form>
void DeckLinkCardForm<Form>::SetVideoRangeSelected(VideoRange range)
{
    WriteColourField(&VideoColorCharacteristics::videoRange, range);
}

template <typename Form>
void DeckLinkCardForm<Form>::SetApproximateGammaAllowed(bool allowed)
{
    // No hook here: the controller hears of a change through the signal alone, and setting the
    // same value again is silent.
    if (StoreChanged(approximateGamma_, allowed))
        Q_EMIT Self().AllowApproximateGammaChanged();
}

template <typename Form>
void DeckLinkCardForm<Form>::SetTessalineScalingEnabled(bool enabled)
{
    if (StoreChanged(tessaline_, enabled))
        Q_EMIT Self().EnableTessalineScalingChanged();
}

// The member bodies live in this source file, so other files can link only against the
// instantiations listed here. A further controller needs its own line, and its full header above,
// since the bodies call its hooks and signals.
template class DeckLinkCardForm<DeckLinkSettingsController>;
template class DeckLinkCardForm<DeckLinkOutputSettingsController>;
