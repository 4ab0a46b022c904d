/*
 * Builds the option lists for stream settings and translates between colour presets and their
 * primaries and transfer. Labels and values are first gathered as plain entries, then turned into
 * heap-allocated items; the variants that take a detected value also mark the matching item. Both
 * directions of the preset translation read one table, so they agree with each other. Small
 * helpers name audio formats, bound bit rates, swap lists and ask for a file path.
 */
#include "StreamUIUtils.h"

#include <algorithm>

#include <QFileDialog>
#include <QMetaType>

#include "video/StreamPixelFormat.h"

using namespace Halvoren;

OptionItem::OptionItem(QString name, int value, bool isEnabled)
    : name_(std::move(name))
    , value_(value)
    , isEnabled_(isEnabled)
{
}

DetectableOptionItem::DetectableOptionItem(QString name, int value)
    : name_(std::move(name))
    , value_(value)
{
}

namespace {

// Lists of these types reach QML as lists of objects.
[[maybe_unused]] const int registeredTypes = [] {
    // Runs once during static initialisation; the int exists only to give the lambda something to
    // initialise.
    qRegisterMetaType<OptionItem*>();
    qRegisterMetaType<DetectableOptionItem*>();
    qRegisterMetaType<QList<OptionItem*>>();
    qRegisterMetaType<QList<DetectableOptionItem*>>();
    return 0;
}();

using Entries = std::vector<std::pair<QString, int>>;

// The explicit cast also accepts scoped enumerators, which do not convert to int by themselves.
constexpr int Value(auto enumerator)
{
    return static_cast<int>(enumerator);
}

// A detected value that no entry carries marks nothing, so the list stays usable for streams with
// unusual or unspecified colour data.
QList<DetectableOptionItem*> MarkDetected(const Entries& entries, int detected)
{
    QList<DetectableOptionItem*> list = StreamUIUtils::CreateOptionList<DetectableOptionItem>(entries);
    for (DetectableOptionItem* item : list) {
        if (item->GetValue() == detected)
            item->SetDetected(true);
    }
    return list;
}

// Puts the default in front with the value 0, so the frame rates 24, 30, 60 become 0, 24, 30, 60.
// Code that reads the chosen value has to treat 0 as "no choice", not as a size or rate.
Entries WithDefaultForSource(bool withDefault, Entries entries)
{
    if (withDefault)
        entries.insert(entries.begin(), {QStringLiteral("Default for source"), 0});
    return entries;
}

// Built on the first call and shared from then on, so the plain and the detecting list offer the
// same names in the same order.
const Entries& PrimariesEntries()
{
    static const Entries entries{{u"Rec. 709"_qs, Value(ColorSpacePrimaries::BT709)},
        {u"DCI-P3"_qs, Value(ColorSpacePrimaries::SMPTE_RP431)}, {u"P3-D65"_qs, Value(ColorSpacePrimaries::SMPTE_EG432)},
        {u"Rec. 2020"_qs, Value(ColorSpacePrimaries::BT2020)}, {u"CIE XYZ"_qs, Value(ColorSpacePrimaries::SMPTE_ST428)}};
    return entries;
}

// Built anew on each call because the content depends on the flag. Gamma 2.6 is added before PQ
// and HLG to keep the gamma curves together. The BT709 transfer is shown as "Gamma 2.4", so a
// stream detected as BT709 gets its mark there.
Entries TransferEntries(bool withGamma26)
{
    Entries entries{{u"sRGB"_qs, Value(TransferCharacteristic::IEC61966_2_1)},
        {u"Gamma 2.2"_qs, Value(TransferCharacteristic::Gamma22)}, {u"Gamma 2.4"_qs, Value(TransferCharacteristic::BT709)}};
    if (withGamma26)
        entries.emplace_back(u"Gamma 2.6"_qs, Value(TransferCharacteristic::Gamma26));
    entries.emplace_back(u"PQ (ST 2084)"_qs, Value(TransferCharacteristic::SMPTE_ST2084));
    entries.emplace_back(u"HLG"_qs, Value(TransferCharacteristic::ARIB_STD_B67));
    return entries;
}

// One row ties a preset to its pair of primaries and transfer. Each preset and each pair may occur
// only once, or the two lookups below would stop being inverses. Custom has no row: it stands for
// every pair not in the table.
struct Preset {
    PredefinedColorCodePoints preset;
    ColorSpacePrimaries primaries;
    TransferCharacteristic transfer;
};

// In the order a match is looked for.
constexpr Preset kPresets[] = {
    {PredefinedColorCodePoints::Rec709Gamma24, ColorSpacePrimaries::BT709, TransferCharacteristic::BT709},
    {PredefinedColorCodePoints::DciP3Gamma26, ColorSpacePrimaries::SMPTE_RP431, TransferCharacteristic::Gamma26},
    {PredefinedColorCodePoints::P3D65Gamma26, ColorSpacePrimaries::SMPTE_EG432, TransferCharacteristic::Gamma26},
    {PredefinedColorCodePoints::P3D65PQ, ColorSpacePrimaries::SMPTE_EG432, TransferCharacteristic::SMPTE_ST2084},
    {PredefinedColorCodePoints::Rec2020Gamma24, ColorSpacePrimaries::BT2020, TransferCharacteristic::BT709},
    {PredefinedColorCodePoints::Rec2020PQ, ColorSpacePrimaries::BT2020, TransferCharacteristic::SMPTE_ST2084},
    {PredefinedColorCodePoints::Rec2020HLG, ColorSpacePrimaries::BT2020, TransferCharacteristic::ARIB_STD_B67},
};

} // namespace

namespace StreamUIUtils {

// The values are written out as numbers, not taken from PredefinedColorCodePoints, so the compiler
// does not check one against the other.
QList<OptionItem*> CreatePredefinedColorCodePointsList()
{
    // "Custom" goes last although its value is the smallest.
    return CreateOptionList<OptionItem>({{u"Rec. 709 / Gamma 2.4"_qs, 1}, {u"DCI-P3 / Gamma 2.6"_qs, 2},
        {u"P3-D65 / Gamma 2.6"_qs, 3}, {u"P3-D65 / PQ (ST 2084)"_qs, 4}, {u"Rec. 2020 / Gamma 2.4"_qs, 5},
        {u"Rec. 2020 / PQ (ST 2084)"_qs, 6}, {u"Rec. 2020 / HLG"_qs, 7}, {u"Custom"_qs, 0}});
}

QList<OptionItem*> CreateColorSpacePrimariesList()
{
    return CreateOptionList<OptionItem>(PrimariesEntries());
}

QList<DetectableOptionItem*> CreateColorSpacePrimariesList(ColorSpacePrimaries detected)
{
    return MarkDetected(PrimariesEntries(), Value(detected));
}

QList<OptionItem*> CreateTransferCharacteristicsList(bool withGamma26)
{
    return CreateOptionList<OptionItem>(TransferEntries(withGamma26));
}

// Gamma 2.6 is always included here, since a detected stream may use it even where the plain list
// leaves it out.
QList<DetectableOptionItem*> CreateTransferCharacteristicsList(TransferCharacteristic detected)
{
    return MarkDetected(TransferEntries(true), Value(detected));
}

QList<DetectableOptionItem*> CreateLumaChromaMatrixList(LumaChromaMatrix detected)
{
    return MarkDetected({{u"Rec. 709"_qs, Value(LumaChromaMatrix::BT709)}, {u"Rec. 2020"_qs, Value(LumaChromaMatrix::BT2020_NCL)}},
        Value(detected));
}

// Carries the same values as the detecting list below; only the label of the limited range
// differs.
QList<OptionItem*> CreateVideoRangeList()
{
    return CreateOptionList<OptionItem>({{u"Legal (Video)"_qs, Value(VideoRange::Limited)}, {u"Full"_qs, Value(VideoRange::Full)}});
}

QList<DetectableOptionItem*> CreateVideoRangeList(VideoRange detected)
{
    return MarkDetected({{u"Legal"_qs, Value(VideoRange::Limited)}, {u"Full"_qs, Value(VideoRange::Full)}}, Value(detected));
}

QList<OptionItem*> CreatePixelFormatList(bool withDefaultForSource)
{
    Entries entries;
    // Walks the numeric range between the two enumerators, both included, so a format numbered
    // between them appears without a change here. Each number in that range therefore has to be a
    // real format with a name.
    for (int format = kStreamPixelFormat8Bit420; format <= kStreamPixelFormat10Bit444; ++format) {
        entries.emplace_back(QString::fromStdString(StreamUtils::GetStreamPixelFormatName(static_cast<StreamPixelFormat>(format))),
            format);
    }
    return CreateOptionList<OptionItem>(WithDefaultForSource(withDefaultForSource, std::move(entries)));
}

// The value is the picture height in lines, which is why "4K" carries 2160.
QList<OptionItem*> CreateResolutionList(bool withDefaultForSource)
{
    return CreateOptionList<OptionItem>(WithDefaultForSource(withDefaultForSource,
        {{u"480p"_qs, 480}, {u"720p"_qs, 720}, {u"1080p"_qs, 1080}, {u"4K"_qs, 2160}}));
}

QList<OptionItem*> CreateFrameRateList(bool withDefaultForSource)
{
    return CreateOptionList<OptionItem>(WithDefaultForSource(withDefaultForSource, {{u"24"_qs, 24}, {u"30"_qs, 30}, {u"60"_qs, 60}}));
}

// Both parts have to match: BT2020 with SMPTE_ST2084 gives Rec2020PQ, while BT2020 with the sRGB
// transfer gives Custom.
PredefinedColorCodePoints GetPredefinedColorCodePoints(ColorSpacePrimaries primaries, TransferCharacteristic transfer)
{
    for (const Preset& preset : kPresets) {
        if (preset.primaries == primaries && preset.transfer == transfer)
            return preset.preset;
    }
    return PredefinedColorCodePoints::Custom;
}

VideoColorCharacteristics GetPredefinedColorCharacteristics(PredefinedColorCodePoints preset)
{
    VideoColorCharacteristics characteristics;
    // These stay in place for Custom or any other preset without a row.
    characteristics.colorSpacePrimaries = ColorSpacePrimaries::Unspecified;
    characteristics.transferCharacteristic = TransferCharacteristic::Unspecified;
    for (const Preset& known : kPresets) {
        if (known.preset == preset) {
            characteristics.colorSpacePrimaries = known.primaries;
            characteristics.transferCharacteristic = known.transfer;
        }
    }
    // The matrix follows from the primaries. Where they determine none, BT709 steps in, so the
    // result never carries an unspecified matrix.
    const LumaChromaMatrix matrix = GetLumaChromaMatrixForPrimaries(characteristics.colorSpacePrimaries);
    characteristics.lumaChromaMatrix = matrix == LumaChromaMatrix::Unspecified ? LumaChromaMatrix::BT709 : matrix;
    // Every preset gets limited range and no HDR metadata, PQ and HLG included; a caller that
    // needs either sets it afterwards.
    characteristics.videoRange = VideoRange::Limited;
    characteristics.hdrMetadata.reset();
    return characteristics;
}

QString GetStreamAudioChannelLayoutName(StreamAudioChannelLayout layout)
{
    switch (layout) {
    case StreamAudioChannelLayoutNone:
        return QStringLiteral("None");
    case StreamAudioChannelLayoutMono:
        return QStringLiteral("Mono");
    case StreamAudioChannelLayoutStereo:
        return QStringLiteral("Stereo");
    case StreamAudioChannelLayout5_1:
        return QStringLiteral("5.1");
    case StreamAudioChannelLayout7_1:
        return QStringLiteral("7.1");
    // Also catches numbers cast to the enumeration that match no enumerator, so the result is
    // never empty.
    default:
        return QStringLiteral("Other");
    }
}

QString GetStreamAudioSampleRateName(StreamAudioSampleRate rate)
{
    switch (rate) {
    case StreamAudioSampleRate48000:
        return QStringLiteral("48 kHz");
    case StreamAudioSampleRate44100:
        return QStringLiteral("44.1 kHz");
    default:
        return QStringLiteral("Unknown");
    }
}

// The old items are deleted at once, so list must own them and nothing may use them afterwards.
// The new list must not share items with the old one, or it would hold deleted pointers.
void ReplaceOptionList(QList<OptionItem*>& list, QList<OptionItem*> items)
{
    qDeleteAll(list);
    list = std::move(items);
}

int GetDefaultMinBitRate()
{
    return 1000;
}

int GetDefaultMaxBitRate()
{
    return 36000;
}

// In kbps: 500 becomes 1000, 50000 becomes 36000, and 8000 stays. Nested min and max are defined
// even for crossed bounds, which std::clamp is not.
int ClampBitRate(int kbps)
{
    // The minimum wins should the bounds ever cross.
    return std::max(std::min(kbps, GetDefaultMaxBitRate()), GetDefaultMinBitRate());
}

// False for an empty list; each pointer in the list must be non-null, as it is dereferenced
// unchecked.
bool IsListed(const QList<OptionItem*>& list, int value)
{
    return std::any_of(list.begin(), list.end(), [value](const OptionItem* item) { return item->GetValue() == value; });
}

// A dialog that is set replaces Qt's own, and its answer is returned unchanged. Qt's dialogs block
// until the user closes them and give an empty string on cancel, so callers have to expect an
// empty path.
QString AskForPath(const PathDialog& dialog, bool save, const QString& caption, const QString& folder,
                   const QString& filter)
{
    if (dialog)
        return dialog(save, caption, folder, filter);
    return save ? QFileDialog::getSaveFileName(nullptr, caption, folder, filter)
                : QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
}

} // namespace StreamUIUtils
