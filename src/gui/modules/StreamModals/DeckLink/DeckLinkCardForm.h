#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QList>

#include "StreamUIUtils.h"
#include "capture/decklink/DeckLinkUtils.h"
#include "colour/VideoColorCharacteristics.h"

namespace Halvoren {

// One card as the discovery hands it to the card forms: the in-use flag is of the side the form sets up.
struct DeckLinkDeviceInfo {
    uint64_t id = 0;
    std::string name;
    bool inUse = false;
};

// The cards as a form lists them: one in use on the form's side is named so and cannot be picked.
QList<OptionItem*> CreateCardOptionList(const std::vector<DeckLinkDeviceInfo>& cards);
// The first card of the list that can be picked; -1 when there is none.
int FirstUsableCard(const QList<OptionItem*>& cards);

// One entry a value, named by `name(value)`; the caller owns the items.
template <typename Value, typename Name>
QList<OptionItem*> CreateCardNamedList(const std::vector<Value>& values, Name name)
{
    QList<OptionItem*> items;
    for (const auto value : values)
        items.append(new OptionItem(QString::fromStdString(name(value)), static_cast<int>(value)));
    return items;
}

} // namespace Halvoren

// What the card input and the card output forms share: the card list from the discovery, the chosen
// card, connection type and display mode, the colour preset with its primaries, transfer, matrix and
// range, the two switches, the lists to pick from and the rules of their writes.
// `Form` is the controller item itself (a QQuickItem with these properties and their signals); the
// writes emit its signals. It gives:
// - `GetColorCharacteristicsSelected()` / `SetColorCharacteristicsSelected(colour)`: where the colour
//   is kept (the capture keeps it in its source preview);
// - `OnDevicesDelivered(cards)`: a card list from the discovery, on the GUI thread;
// - optionally `DeviceIDStored()`, `DisplayModeStored()` (before the change's signal) and
//   `ConnectionTypeStored(previous)` (after it).
// Threads: everything runs on the GUI thread. The discovery callback runs on the card driver's thread
// under the discovery manager's lock; it copies the cards and posts them to the form, which is the
// post's context, so a post still queued at destruction is dropped. The unsubscribe takes that lock,
// so no callback for the form runs after it; the form calls it first in its destructor.
template <typename Form>
class DeckLinkCardForm {
public:
    using DeviceInfoList = std::vector<Halvoren::DeckLinkDeviceInfo>;

    void SubscribeToDeviceDiscovery();
    void UnsubscribeDeviceDiscovery();
    void UpdateDevices(const DeviceInfoList& devices);
    int GetFirstUsableDevice() const { return Halvoren::FirstUsableCard(deviceList_); }
    void SetConnectionTypeList(const std::vector<Halvoren::DeckLinkConnectionType>& types);
    void SetDisplayModeList(const std::vector<Halvoren::DeckLinkDisplayMode>& modes);
    // Takes the items over.
    void SetPredefinedColorCodePointsList(const QList<OptionItem*>& list);

    QList<OptionItem*> GetDeviceList() const { return deviceList_; }
    QList<OptionItem*> GetConnectionTypeList() const { return connectionTypeList_; }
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
    Halvoren::DeckLinkDisplayMode GetDisplayModeSelected() const { return displayMode_; }
    int GetDisplayModeSelectedInt() const { return static_cast<int>(displayMode_); }
    void SetDisplayModeSelected(int mode);
    void SetDisplayModeSelected(Halvoren::DeckLinkDisplayMode mode);
    PredefinedColorCodePoints GetPredefinedColorCodePointsSelected() const { return preset_; }
    int GetPredefinedColorCodePointsSelectedInt() const { return static_cast<int>(preset_); }
    void SetPredefinedColorCodePointsSelected(int preset);
    void SetPredefinedColorCodePointsSelected(PredefinedColorCodePoints preset);
    // Codes are read from their low 8 bits; one the card cannot carry is refused.
    Halvoren::ColorSpacePrimaries GetColorSpacePrimariesSelected() const { return Colour().colorSpacePrimaries; }
    int GetColorSpacePrimariesSelectedInt() const { return static_cast<int>(GetColorSpacePrimariesSelected()); }
    void SetColorSpacePrimariesSelected(int primaries);
    void SetColorSpacePrimariesSelected(Halvoren::ColorSpacePrimaries primaries);
    Halvoren::TransferCharacteristic GetTransferCharacteristicSelected() const { return Colour().transferCharacteristic; }
    int GetTransferCharacteristicSelectedInt() const { return static_cast<int>(GetTransferCharacteristicSelected()); }
    void SetTransferCharacteristicSelected(int transfer);
    void SetTransferCharacteristicSelected(Halvoren::TransferCharacteristic transfer);
    Halvoren::LumaChromaMatrix GetLumaChromaMatrixSelected() const { return Colour().lumaChromaMatrix; }
    int GetLumaChromaMatrixSelectedInt() const { return static_cast<int>(GetLumaChromaMatrixSelected()); }
    void SetLumaChromaMatrixSelected(int matrix);
    void SetLumaChromaMatrixSelected(Halvoren::LumaChromaMatrix matrix);
    Halvoren::VideoRange GetVideoRangeSelected() const { return Colour().videoRange; }
    int GetVideoRangeSelectedInt() const { return static_cast<int>(GetVideoRangeSelected()); }
    void SetVideoRangeSelected(int range);
    void SetVideoRangeSelected(Halvoren::VideoRange range);
    bool IsApproximateGammaAllowed() const { return approximateGamma_; }
    void SetApproximateGammaAllowed(bool allowed);
    bool IsTessalineScalingEnabled() const { return tessaline_; }
    void SetTessalineScalingEnabled(bool enabled);

protected:
    DeckLinkCardForm(Halvoren::DeckLinkDeviceMode side, Halvoren::DeckLinkConnectionType connection,
                     Halvoren::DeckLinkDisplayMode mode);
    ~DeckLinkCardForm();
    DeckLinkCardForm(const DeckLinkCardForm&) = delete;
    DeckLinkCardForm& operator=(const DeckLinkCardForm&) = delete;

    // A new card list with no card chosen picks the first usable one.
    void OnDeviceListUpdated();

    // The form's hooks when it has none of its own.
    void DeviceIDStored() {}
    void DisplayModeStored() {}
    void ConnectionTypeStored(Halvoren::DeckLinkConnectionType) {}

    template <typename T>
    static bool StoreChanged(T& member, T value)
    {
        if (member == value)
            return false;
        member = value;
        return true;
    }

    int deviceId_ = -1;
    Halvoren::DeckLinkConnectionType connectionType_;
    Halvoren::DeckLinkDisplayMode displayMode_;
    PredefinedColorCodePoints preset_ = PredefinedColorCodePoints::Rec709Gamma24;
    bool approximateGamma_ = true;
    bool tessaline_ = true;
    QList<OptionItem*> deviceList_;
    QList<OptionItem*> connectionTypeList_;
    QList<OptionItem*> displayModeList_;
    QList<OptionItem*> presetList_;
    QList<OptionItem*> primariesList_;
    QList<OptionItem*> transferList_;
    QList<OptionItem*> rangeList_;

private:
    Form& Self() { return static_cast<Form&>(*this); }
    const Form& Self() const { return static_cast<const Form&>(*this); }
    Halvoren::VideoColorCharacteristics Colour() const { return Self().GetColorCharacteristicsSelected(); }
    void WriteColour(const Halvoren::VideoColorCharacteristics& colour) { Self().SetColorCharacteristicsSelected(colour); }
    template <typename Code>
    void WriteColourField(Code Halvoren::VideoColorCharacteristics::*field, Code value);
    // A code as QML writes it: its low 8 bits, refused unless the card carries it.
    template <typename Code>
    void WriteColourCode(Code Halvoren::VideoColorCharacteristics::*field, int code, bool (*carried)(int));

    Halvoren::DeckLinkDeviceMode side_;
    std::function<void(const DeviceInfoList&)> deviceCallback_;
    int64_t subscriptionId_ = -1;
};

class DeckLinkSettingsController;
class DeckLinkOutputSettingsController;
extern template class DeckLinkCardForm<DeckLinkSettingsController>;
extern template class DeckLinkCardForm<DeckLinkOutputSettingsController>;
