// The stream info panel's cells over records of what a stream delivers and what the window shows.
#include <gtest/gtest.h>
#include <ostream>

#include "modules/StreamInfoPanel/StreamInfoPanelController.h"

using namespace Halvoren;
using Panel = StreamInfoPanelController;
using P = ColorSpacePrimaries;
using T = TransferCharacteristic;

// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stand where
// QString is declared, also when Qt is built in a namespace of its own. A failed comparison then
// prints readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// The starting point of the table: a full HD stream shown at its own size, with equal colours on
// both sides and a display rate above the source's. Changing a default here shifts the rows that
// leave that field alone.
VideoPresentationMetadata Record()
{
    VideoPresentationMetadata m;
    m.sourceWidth = 1920;
    m.sourceHeight = 1080;
    m.displayWidth = 1920;
    m.displayHeight = 1080;
    m.sourceFrameRate = 29.97f;
    m.displayFrameRate = 60.0f;
    m.sourceBitDepth = 8;
    // The table reads 0 as 4:2:0 and 1 as 4:2:2.
    m.sourceChromaSubsampling = 0;
    m.displayChromaSubsampling = 2;
    m.sourceColorSpacePrimaries = P::BT709;
    m.displayColorSpacePrimaries = P::BT709;
    m.sourceTransferCharacteristic = T::BT709;
    m.displayTransferCharacteristic = T::BT709;
    return m;
}

// Each row starts from Record(), changes what it is about and checks one cell.
TEST(StreamInfoPanel, CellTable)
{
    // Size is compared by area: 960 × 540 out of 1920 × 1080 is 25%, as is 3840 × 2160 out of 7680
    // × 4320. Rate may fall short by up to one frame: against 29.97, a display at 29.00 is 0.97
    // short and still optimal, one at 28.90 is 1.07 short and not.
    const struct {
        const char* name;
        std::function<void(VideoPresentationMetadata&)> change;
        double overlap; // the display's coverage of every gamut; 0 when unknown
        // The bit depth of the display; 0 stands for unknown.
        int depth;
        Panel::Row row;
        // Available and optimal are separate answers: an unknown source rate is not available yet
        // counts as optimal, and an unknown display depth is available but falls short of a 10-bit
        // stream.
        Panel::Cell cell;
    } cases[] = {
        {"source size", [](auto&) {}, 1, 8, Panel::SourceResolution, {u"1920×1080"_qs, true, true}},
        {"half each way is a quarter", [](auto& m) { m.displayWidth = 960, m.displayHeight = 540; }, 1, 8,
         Panel::DisplayResolution, {u"25%"_qs, true, false}},
        {"same size", [](auto&) {}, 1, 8, Panel::DisplayResolution, {u"100%"_qs, true, true}},
        // 7680 × 4320 × 100 is beyond an int.
        {"8K shown whole", [](auto& m) { m.sourceWidth = m.displayWidth = 7680, m.sourceHeight = m.displayHeight = 4320; },
         1, 8, Panel::DisplayResolution, {u"100%"_qs, true, true}},
        {"8K into 4K", [](auto& m) { m.sourceWidth = 7680, m.sourceHeight = 4320, m.displayWidth = 3840,
                                     m.displayHeight = 2160; },
         1, 8, Panel::DisplayResolution, {u"25%"_qs, true, false}},
        {"no source size", [](auto& m) { m.sourceWidth = 0; }, 1, 8, Panel::DisplayResolution, {u"100%"_qs, true, false}},
        {"source rate", [](auto&) {}, 1, 8, Panel::SourceFrameRate, {u"29.97 fps"_qs, true, true}},
        {"within a frame a second", [](auto& m) { m.displayFrameRate = 29.0f; }, 1, 8, Panel::DisplayFrameRate,
         {u"29.00 fps"_qs, true, true}},
        {"more than a frame a second short", [](auto& m) { m.displayFrameRate = 28.9f; }, 1, 8,
         Panel::DisplayFrameRate, {u"28.90 fps"_qs, true, false}},
        {"unknown source rate", [](auto& m) { m.sourceFrameRate = 0; }, 1, 8, Panel::SourceFrameRate,
         {u"Unknown"_qs, false, true}},
        {"any display rate against an unknown one", [](auto& m) { m.sourceFrameRate = 0, m.displayFrameRate = 1; },
         1, 8, Panel::DisplayFrameRate, {u"1.00 fps"_qs, true, true}},
        {"BT.2020 on a BT.709 window", [](auto& m) { m.sourceColorSpacePrimaries = P::BT2020; }, 0.99, 8,
         Panel::DisplayColorSpace, {u"Rec. 709 99%"_qs, true, false}},
        {"BT.709 on P3 above its threshold", [](auto& m) { m.displayColorSpacePrimaries = P::SMPTE_EG432; }, 0.99, 8,
         Panel::DisplayColorSpace, {u"Rec. 709 99%"_qs, true, true}},
        {"BT.709 at its threshold", [](auto&) {}, 0.98, 8, Panel::DisplayColorSpace, {u"Rec. 709 98%"_qs, true, false}},
        {"BT.2020 above 0.85", [](auto& m) { m.sourceColorSpacePrimaries = m.displayColorSpacePrimaries = P::BT2020; },
         0.86, 8, Panel::DisplayColorSpace, {u"Rec. 2020 86%"_qs, true, true}},
        // A display the system says nothing about covers an unknown share of any gamut.
        {"unknown display gamut", [](auto&) {}, 0, 8, Panel::DisplayColorSpace, {u"Unknown"_qs, false, false}},
        {"unknown display gamut under BT.2020", [](auto& m) { m.sourceColorSpacePrimaries = P::BT2020; }, 0, 8,
         Panel::DisplayColorSpace, {u"Unknown"_qs, false, false}},
        {"PQ rendered as SDR", [](auto& m) { m.sourceTransferCharacteristic = T::SMPTE_ST2084; }, 1, 8,
         Panel::DisplayTransfer, {QString::fromStdString(GetTransferCharacteristicName(T::BT709)), true, false}},
        {"PQ rendered linear",
         [](auto& m) { m.sourceTransferCharacteristic = T::SMPTE_ST2084, m.displayTransferCharacteristic = T::Linear; },
         1, 8, Panel::DisplayTransfer, {u"PQ (ST 2084)"_qs, true, true}},
        {"10-bit 4:2:2 source", [](auto& m) { m.sourceBitDepth = 10, m.sourceChromaSubsampling = 1; }, 1, 8,
         Panel::SourcePixelFormat, {u"10-bit 4:2:2"_qs, true, true}},
        {"10-bit 4:2:2 on an 8-bit display", [](auto& m) { m.sourceBitDepth = 10, m.sourceChromaSubsampling = 1; }, 1,
         8, Panel::DisplayPixelFormat, {u"8-bit 4:2:2"_qs, true, false}},
        {"10-bit on a 10-bit display", [](auto& m) { m.sourceBitDepth = 10; }, 1, 10, Panel::DisplayPixelFormat,
         {u"10-bit 4:2:0"_qs, true, true}},
        // A depth not known is shown as such; it falls short of any stream that has a depth.
        {"unknown depth", [](auto& m) { m.sourceBitDepth = 10; }, 1, 0, Panel::DisplayPixelFormat,
         {u"Unknown"_qs, true, false}},
        {"unknown depth, a stream without one", [](auto& m) { m.sourceBitDepth = 0; }, 1, 0,
         Panel::DisplayPixelFormat, {u"Unknown"_qs, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each row, so changes do not pile up.
        auto m = Record();
        c.change(m);
        // The coverage function ignores which gamut it is asked about and gives the row's number
        // for all. Coverage alone does not decide the colour space cell: BT.2020 on a BT.709
        // window is not optimal at 0.99, while on a BT.2020 display 0.86 is enough.
        const auto cells = Panel::Compute(m, [&](P) { return c.overlap; }, c.depth);
        // Only the named row is compared, so a change that also moves other cells goes unnoticed
        // by that case.
        EXPECT_EQ(cells[c.row].value, c.cell.value);
        EXPECT_EQ(cells[c.row].available, c.cell.available);
        EXPECT_EQ(cells[c.row].optimal, c.cell.optimal);
    }
}

// Pins the exact numbers, because the order between them is what ranks one characteristic above
// another: linear, then PQ, HLG and gamma, with an unspecified one at the bottom.
TEST(StreamInfoPanel, PrioritiesAndThresholds)
{
    EXPECT_EQ(Panel::GetDisplayPriority(T::Linear), 40u);
    EXPECT_EQ(Panel::GetDisplayPriority(T::SMPTE_ST2084), 30u);
    EXPECT_EQ(Panel::GetDisplayPriority(T::ARIB_STD_B67), 20u);
    EXPECT_EQ(Panel::GetDisplayPriority(T::Gamma26), 10u);
    EXPECT_EQ(Panel::GetDisplayPriority(T::BT1361_ECG), 1u);
    EXPECT_EQ(Panel::GetDisplayPriority(T::Unspecified), 0u);
    // The overload for primaries has a ranking of its own; its 40 is not to be compared with the
    // 40 of a transfer characteristic.
    EXPECT_EQ(Panel::GetDisplayPriority(P::SMPTE_ST428), 40u);
    EXPECT_EQ(Panel::GetDisplayPriority(P::EBU3213), 1u);
    EXPECT_EQ(Panel::GetAcceptableThreshold(P::SMPTE_RP431), 0.9);
    // A value made from a bare number gets a threshold of 1.0. In the table a coverage equal to
    // the threshold is not enough, as 98% for BT.709 shows, so full coverage would not pass this
    // one either.
    EXPECT_EQ(Panel::GetAcceptableThreshold(static_cast<P>(30)), 1.0);
}

// A panel that was given nothing shows a dash and reports no data.
TEST(StreamInfoPanel, NothingBeforeAHandler)
{
    Panel panel;
    EXPECT_FALSE(panel.IsDataAvailable());
    EXPECT_EQ(panel.GetDisplayResolution()->GetValue(), u"-"_qs);
    // A change notice that comes this early must leave the cells as they are and not fail for want
    // of a source to read.
    panel.MetadataChanged();
    EXPECT_EQ(panel.GetDisplayResolution()->GetValue(), u"-"_qs);
}

} // namespace
