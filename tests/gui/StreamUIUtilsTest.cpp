// Option lists of the source modals and the colour presets, as tables.
#include <QMetaProperty>
#include <gtest/gtest.h>
#include <memory>

#include "StreamUIUtils.h"

using namespace Halvoren;

namespace {

using Entries = std::vector<std::pair<QString, int>>;

// Reads a list through the properties QML reads, then deletes it (the caller owns the items).
template <typename Item>
Entries Read(const QList<Item*>& list, std::vector<bool>* flags = nullptr, const char* flag = nullptr)
{
    Entries entries;
    for (Item* item : list) {
        // Deletes the item at the end of this pass, so a list can be read only once and its
        // pointers are dangling afterwards.
        std::unique_ptr<Item> owned(item);
        // A parent would delete the item as well; with none, the pointer above is its only owner.
        EXPECT_EQ(item->parent(), nullptr);
        // Looked up by name at run time. A property that no longer exists yields an empty string
        // and 0, which shows as a mismatch in the caller's comparison.
        entries.emplace_back(item->property("name").toString(), item->property("value").toInt());
        // flag is used only when flags is given, so the two are passed together. One value is
        // appended per item, in list order, without clearing what the vector already holds.
        if (flags)
            flags->push_back(item->property(flag).toBool());
    }
    return entries;
}

TEST(StreamUIUtils, FixedListsInOrder)
{
    // Both the label and the number are part of the contract, and so is the position, since the
    // vectors compare element by element. Custom has the value 0 yet comes last, while "Default
    // for source", also 0, comes first. The bool argument adds a single entry: Gamma 2.6 goes
    // between Gamma 2.4 and PQ, and the default goes in front of an otherwise unchanged list.
    const struct {
        const char* what;
        // Every list is created while the table is built, and the items live until Read deletes
        // them in the loop below.
        QList<OptionItem*> list;
        Entries expected;
    } cases[] = {
        {"presets, Custom last", StreamUIUtils::CreatePredefinedColorCodePointsList(),
            {{u"Rec. 709 / Gamma 2.4"_qs, 1}, {u"DCI-P3 / Gamma 2.6"_qs, 2}, {u"P3-D65 / Gamma 2.6"_qs, 3},
                {u"P3-D65 / PQ (ST 2084)"_qs, 4}, {u"Rec. 2020 / Gamma 2.4"_qs, 5}, {u"Rec. 2020 / PQ (ST 2084)"_qs, 6},
                {u"Rec. 2020 / HLG"_qs, 7}, {u"Custom"_qs, 0}}},
        {"primaries", StreamUIUtils::CreateColorSpacePrimariesList(),
            {{u"Rec. 709"_qs, 1}, {u"DCI-P3"_qs, 11}, {u"P3-D65"_qs, 12}, {u"Rec. 2020"_qs, 9}, {u"CIE XYZ"_qs, 10}}},
        {"transfer without 2.6", StreamUIUtils::CreateTransferCharacteristicsList(false),
            {{u"sRGB"_qs, 13}, {u"Gamma 2.2"_qs, 4}, {u"Gamma 2.4"_qs, 1}, {u"PQ (ST 2084)"_qs, 16}, {u"HLG"_qs, 18}}},
        {"transfer with 2.6", StreamUIUtils::CreateTransferCharacteristicsList(true),
            {{u"sRGB"_qs, 13}, {u"Gamma 2.2"_qs, 4}, {u"Gamma 2.4"_qs, 1}, {u"Gamma 2.6"_qs, 64}, {u"PQ (ST 2084)"_qs, 16},
                {u"HLG"_qs, 18}}},
        {"range", StreamUIUtils::CreateVideoRangeList(), {{u"Legal (Video)"_qs, 1}, {u"Full"_qs, 2}}},
        {"pixel formats", StreamUIUtils::CreatePixelFormatList(false),
            {{u"8-bit 4:2:0"_qs, 1}, {u"8-bit 4:2:2"_qs, 2}, {u"8-bit 4:4:4"_qs, 3}, {u"10-bit 4:2:0"_qs, 4},
                {u"10-bit 4:2:2"_qs, 5}, {u"10-bit 4:4:4"_qs, 6}}},
        {"pixel formats with default", StreamUIUtils::CreatePixelFormatList(true),
            {{u"Default for source"_qs, 0}, {u"8-bit 4:2:0"_qs, 1}, {u"8-bit 4:2:2"_qs, 2}, {u"8-bit 4:4:4"_qs, 3},
                {u"10-bit 4:2:0"_qs, 4}, {u"10-bit 4:2:2"_qs, 5}, {u"10-bit 4:4:4"_qs, 6}}},
        {"resolutions, no 1440", StreamUIUtils::CreateResolutionList(false),
            {{u"480p"_qs, 480}, {u"720p"_qs, 720}, {u"1080p"_qs, 1080}, {u"4K"_qs, 2160}}},
        {"resolutions with default", StreamUIUtils::CreateResolutionList(true),
            {{u"Default for source"_qs, 0}, {u"480p"_qs, 480}, {u"720p"_qs, 720}, {u"1080p"_qs, 1080}, {u"4K"_qs, 2160}}},
        {"frame rates", StreamUIUtils::CreateFrameRateList(false), {{u"24"_qs, 24}, {u"30"_qs, 30}, {u"60"_qs, 60}}},
        {"frame rates with default", StreamUIUtils::CreateFrameRateList(true),
            {{u"Default for source"_qs, 0}, {u"24"_qs, 24}, {u"30"_qs, 30}, {u"60"_qs, 60}}},
    };
    for (const auto& c : cases) {
        // Has to run before Read, which deletes the items.
        for (OptionItem* item : c.list)
            EXPECT_TRUE(item->property("isEnabled").toBool()) << c.what;
        EXPECT_EQ(Read(c.list), c.expected) << c.what;
    }
}

TEST(StreamUIUtils, DetectedEntryIsMarked)
{
    // Passing an enum value, instead of a bool or nothing, selects the overloads that return
    // detectable items. The detected vector runs parallel to the expected entries: P3-D65 is the
    // third entry, so only index 2 is true. A detected value never shortens the list, and
    // Unspecified leaves all of its entries unmarked. The transfer list has Gamma 2.6 here without
    // being asked for it, and the range label is "Legal" rather than "Legal (Video)".
    const struct {
        const char* what;
        QList<DetectableOptionItem*> list;
        Entries expected;
        std::vector<bool> detected;
    } cases[] = {
        {"primaries P3-D65", StreamUIUtils::CreateColorSpacePrimariesList(ColorSpacePrimaries::SMPTE_EG432),
            {{u"Rec. 709"_qs, 1}, {u"DCI-P3"_qs, 11}, {u"P3-D65"_qs, 12}, {u"Rec. 2020"_qs, 9}, {u"CIE XYZ"_qs, 10}},
            {false, false, true, false, false}},
        {"unspecified primaries mark none", StreamUIUtils::CreateColorSpacePrimariesList(ColorSpacePrimaries::Unspecified),
            {{u"Rec. 709"_qs, 1}, {u"DCI-P3"_qs, 11}, {u"P3-D65"_qs, 12}, {u"Rec. 2020"_qs, 9}, {u"CIE XYZ"_qs, 10}},
            {false, false, false, false, false}},
        {"transfer always six", StreamUIUtils::CreateTransferCharacteristicsList(TransferCharacteristic::ARIB_STD_B67),
            {{u"sRGB"_qs, 13}, {u"Gamma 2.2"_qs, 4}, {u"Gamma 2.4"_qs, 1}, {u"Gamma 2.6"_qs, 64}, {u"PQ (ST 2084)"_qs, 16},
                {u"HLG"_qs, 18}},
            {false, false, false, false, false, true}},
        {"matrix", StreamUIUtils::CreateLumaChromaMatrixList(LumaChromaMatrix::BT2020_NCL),
            {{u"Rec. 709"_qs, 1}, {u"Rec. 2020"_qs, 9}}, {false, true}},
        {"range says Legal", StreamUIUtils::CreateVideoRangeList(VideoRange::Limited), {{u"Legal"_qs, 1}, {u"Full"_qs, 2}},
            {true, false}},
    };
    for (const auto& c : cases) {
        // Fresh for each row, because Read appends to it.
        std::vector<bool> detected;
        // Also fills detected, so it must come before the comparison of the flags.
        EXPECT_EQ(Read(c.list, &detected, "isDetected"), c.expected) << c.what;
        EXPECT_EQ(detected, c.detected) << c.what;
    }
}

TEST(StreamUIUtils, GenericListsKeepTheirOrder)
{
    // The template argument picks the item type, while the pairs keep the order they are given in.
    // The parentheses around the expected value stop the macro from taking the commas inside the
    // braces as argument separators.
    EXPECT_EQ(Read(StreamUIUtils::CreateOptionList<OptionItem>({{u"Opus"_qs, 1}, {u"LPCM"_qs, 2}})),
        (Entries{{u"Opus"_qs, 1}, {u"LPCM"_qs, 2}}));
    std::vector<bool> detected;
    EXPECT_EQ(Read(StreamUIUtils::CreateOptionList<DetectableOptionItem>({{u"a"_qs, 3}}), &detected, "isDetected"),
        (Entries{{u"a"_qs, 3}}));
    // The generic list has no detected value to compare with, so a detectable item starts
    // unmarked.
    EXPECT_EQ(detected, std::vector<bool>{false});
}

TEST(StreamUIUtils, PropertiesAreConstant)
{
    // Constant properties send no change signal, so QML reads them once and would miss a later
    // change. Everything therefore has to be set by the constructor, and QML cannot assign to
    // them.
    auto item = std::make_unique<OptionItem>(u"x"_qs, 1);
    const QMetaObject* meta = item->metaObject();
    for (const char* name : {"name", "value", "isEnabled"}) {
        // An unknown name gives index -1 and an invalid property, whose isConstant() is false, so
        // a renamed property fails here instead of crashing.
        const QMetaProperty property = meta->property(meta->indexOfProperty(name));
        EXPECT_TRUE(property.isConstant()) << name;
        EXPECT_FALSE(property.isWritable()) << name;
    }
    // The item answers rowCount() like a model, but has no rows of its own.
    EXPECT_EQ(item->rowCount(), 0);
}

TEST(StreamUIUtils, PresetsRoundTrip)
{
    // Maps each preset to its characteristics and back. The way back sees only primaries and
    // transfer, so that pair must be unique in the table: P3D65PQ and Rec2020PQ share the transfer
    // and differ only in their primaries. A new preset needs a row here and a pair that no other
    // one uses. The matrix follows the primaries: BT2020_NCL for BT2020, BT709 for all the others,
    // P3 included.
    const struct {
        PredefinedColorCodePoints preset;
        ColorSpacePrimaries primaries;
        TransferCharacteristic transfer;
        LumaChromaMatrix matrix;
    } cases[] = {
        {PredefinedColorCodePoints::Rec709Gamma24, ColorSpacePrimaries::BT709, TransferCharacteristic::BT709, LumaChromaMatrix::BT709},
        {PredefinedColorCodePoints::DciP3Gamma26, ColorSpacePrimaries::SMPTE_RP431, TransferCharacteristic::Gamma26, LumaChromaMatrix::BT709},
        {PredefinedColorCodePoints::P3D65Gamma26, ColorSpacePrimaries::SMPTE_EG432, TransferCharacteristic::Gamma26, LumaChromaMatrix::BT709},
        {PredefinedColorCodePoints::P3D65PQ, ColorSpacePrimaries::SMPTE_EG432, TransferCharacteristic::SMPTE_ST2084, LumaChromaMatrix::BT709},
        {PredefinedColorCodePoints::Rec2020Gamma24, ColorSpacePrimaries::BT2020, TransferCharacteristic::BT709, LumaChromaMatrix::BT2020_NCL},
        {PredefinedColorCodePoints::Rec2020PQ, ColorSpacePrimaries::BT2020, TransferCharacteristic::SMPTE_ST2084, LumaChromaMatrix::BT2020_NCL},
        {PredefinedColorCodePoints::Rec2020HLG, ColorSpacePrimaries::BT2020, TransferCharacteristic::ARIB_STD_B67, LumaChromaMatrix::BT2020_NCL},
    };
    for (const auto& c : cases) {
        const VideoColorCharacteristics characteristics = StreamUIUtils::GetPredefinedColorCharacteristics(c.preset);
        // As an int, so that a failure prints the preset's number.
        const int preset = static_cast<int>(c.preset);
        EXPECT_EQ(characteristics.colorSpacePrimaries, c.primaries) << preset;
        EXPECT_EQ(characteristics.transferCharacteristic, c.transfer) << preset;
        EXPECT_EQ(characteristics.lumaChromaMatrix, c.matrix) << preset;
        // The range is Limited for every preset, and the PQ and HLG ones bring no HDR metadata
        // either; that has to come from elsewhere.
        EXPECT_EQ(characteristics.videoRange, VideoRange::Limited) << preset;
        EXPECT_FALSE(characteristics.hdrMetadata.has_value()) << preset;
        // The reverse lookup is fed from the result and not from the table, so this checks that
        // the two functions agree with each other.
        EXPECT_EQ(StreamUIUtils::GetPredefinedColorCodePoints(characteristics.colorSpacePrimaries,
                      characteristics.transferCharacteristic),
            c.preset)
            << preset;
    }
}

TEST(StreamUIUtils, CustomAndUnknownPresets)
{
    // 0 is Custom, 8 is the first number after the last preset, HLG with 7, and 200 lies far
    // outside. All of them take the same fallback, so a number without a preset is harmless.
    for (int value : {0, 8, 9, 200}) {
        const VideoColorCharacteristics characteristics =
            StreamUIUtils::GetPredefinedColorCharacteristics(static_cast<PredefinedColorCodePoints>(value));
        // Primaries and transfer stay open, but matrix and range still get concrete values: BT709
        // and Limited.
        EXPECT_EQ(characteristics.colorSpacePrimaries, ColorSpacePrimaries::Unspecified) << value;
        EXPECT_EQ(characteristics.transferCharacteristic, TransferCharacteristic::Unspecified) << value;
        EXPECT_EQ(characteristics.lumaChromaMatrix, LumaChromaMatrix::BT709) << value;
        EXPECT_EQ(characteristics.videoRange, VideoRange::Limited) << value;
    }
    // Combinations outside the table are Custom; matrix and range play no part.
    EXPECT_EQ(StreamUIUtils::GetPredefinedColorCodePoints(ColorSpacePrimaries::BT709, TransferCharacteristic::IEC61966_2_1),
        PredefinedColorCodePoints::Custom);
    // Both halves occur in presets, RP431 with Gamma 2.6 and ST 2084 with other primaries, but
    // never together. A match on one half must not be enough.
    EXPECT_EQ(StreamUIUtils::GetPredefinedColorCodePoints(ColorSpacePrimaries::SMPTE_RP431, TransferCharacteristic::SMPTE_ST2084),
        PredefinedColorCodePoints::Custom);
}

TEST(StreamUIUtils, NamesAndBounds)
{
    // The named values equal the number of channels, so 5.1 is 6 and 7.1 is 8. The gaps between
    // them and the negative value must give "Other", while 0 has a name of its own, "None".
    const std::pair<int, const char*> layouts[] = {
        {0, "None"}, {1, "Mono"}, {2, "Stereo"}, {6, "5.1"}, {8, "7.1"}, {3, "Other"}, {4, "Other"}, {5, "Other"}, {7, "Other"}, {-1, "Other"}};
    for (const auto& [layout, name] : layouts) {
        EXPECT_EQ(StreamUIUtils::GetStreamAudioChannelLayoutName(static_cast<StreamAudioChannelLayout>(layout)),
            QString::fromUtf8(name))
            << layout;
    }
    // Only the two rates with a name are recognised; a common one such as 96000 gives "Unknown"
    // just as 0 does, not a number formatted on the fly.
    const std::pair<int, const char*> rates[] = {{48000, "48 kHz"}, {44100, "44.1 kHz"}, {96000, "Unknown"}, {0, "Unknown"}};
    for (const auto& [rate, name] : rates)
        EXPECT_EQ(StreamUIUtils::GetStreamAudioSampleRateName(static_cast<StreamAudioSampleRate>(rate)), QString::fromUtf8(name)) << rate;
    // Written as literals on purpose of comparison, so changing either default means changing it
    // here as well.
    EXPECT_EQ(StreamUIUtils::GetDefaultMinBitRate(), 1000);
    EXPECT_EQ(StreamUIUtils::GetDefaultMaxBitRate(), 36000);
}

TEST(StreamUIUtils, ListsReachQmlAsObjectLists)
{
    // Finds a type only if it is already registered under exactly this name. Asking by string
    // matters: naming the type through a template would register it on the spot and the check
    // would prove nothing.
    EXPECT_TRUE(QMetaType::fromName("QList<OptionItem*>").isValid());
    EXPECT_TRUE(QMetaType::fromName("QList<DetectableOptionItem*>").isValid());
}

} // namespace
