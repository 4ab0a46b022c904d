/*
 * Pins down the behaviour of a video colour description: its text and JSON forms, display names,
 * equality, validity and conversion to and from WebRTC's colour space. The tests start from plain
 * BT.709 or from a complete HDR sample and change one field at a time, so a failed check points at
 * that field. Raw numbers are cast to the enums to cover values with no enumerator, because such
 * values must still get a name and a mapping. The WebRTC test goes in both directions, since some
 * values are renumbered or lost on the way.
 */
#include "colour/VideoColorCharacteristics.h"
#include "colour/VideoColorCharacteristicsWebRTC.h"
#include "rtc/video/ColorSpace.h"

#include "support/ColourValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Halvoren;
using Halvoren::Test::Colour;

namespace {

// Mastering data whose values are all in range. Both light levels are whole numbers, which lets
// the sample survive the WebRTC conversion unchanged.
HDRMetadata SampleHDR()
{
    HDRMetadata hdr;
    // Listed as red, green, blue, white, the order in which the description prints them.
    hdr.masteringDisplay.chromaticities = {{0.708f, 0.292f}, {0.17f, 0.797f}, {0.131f, 0.046f}, {0.3127f, 0.329f}};
    hdr.masteringDisplay.minLuminance = 0.0001f;
    hdr.masteringDisplay.maxLuminance = 1000.0f;
    hdr.maxFALL = 400.0f;
    hdr.maxCLL = 1000.0f;
    return hdr;
}

// Returns a fresh, valid HDR description by value, so a test can alter its copy without affecting
// another.
VideoColorCharacteristics BT2020PQ()
{
    VideoColorCharacteristics c;
    c.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    c.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    c.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
    c.videoRange = VideoRange::Limited;
    c.hdrMetadata = SampleHDR();
    return c;
}

} // namespace

TEST(VideoColorCharacteristicsTest, BT709DescribesItself)
{
    const auto c = VideoColorCharacteristics::BT709();
    // Without HDR metadata the text has no hdr part and the JSON has no such key, rather than an
    // empty one.
    EXPECT_EQ(c.GetDescription(), "primaries=BT709 transfer=BT709 matrix=BT709 range=LIMITED");
    EXPECT_EQ(c.GetShortDescription(), "BT709 BT709 BT709 LIMITED");
    EXPECT_EQ(c.ToJSONString(), R"({"primaries":"BT709","transfer":"BT709","matrix":"BT709","range":"LIMITED"})");
    EXPECT_TRUE(c.IsValid());
    EXPECT_EQ(c, VideoColorCharacteristics::BT709());
}

TEST(VideoColorCharacteristicsTest, HDRDescriptionUsesShortestFloatForms)
{
    // Floats print as the fewest digits that identify them: 0.708f appears as 0.708, not as the
    // longer decimal expansion of its binary value, and 1000.0f loses its decimal point.
    EXPECT_EQ(BT2020PQ().GetDescription(),
              "primaries=BT2020 transfer=SMPTE_ST2084 matrix=BT2020-NCL range=LIMITED hdr=(red=(x=0.708 y=0.292) "
              "green=(x=0.17 y=0.797) blue=(x=0.131 y=0.046) white=(x=0.3127 y=0.329) minLuminance=0.0001 "
              "maxLuminance=1000 maxFALL=400 maxCLL=1000)");
    // The short form drops the labels and the HDR part, so two descriptions that differ just in
    // metadata look the same here.
    EXPECT_EQ(BT2020PQ().GetShortDescription(), "BT2020 SMPTE_ST2084 BT2020-NCL LIMITED");
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((Chromaticity{0.00001f, 1000000.0f}.GetDescription()), "x=1e-05 y=1e+06");
}

TEST(VideoColorCharacteristicsTest, StringFormsAndDisplayNames)
{
    struct Case {
        // Held as a number, so that rows can include codes without an enumerator.
        uint8_t value;
        const char* string;
        const char* name;
    };
    // The string form tells 2 (UNSPECIFIED) from the unlisted 0 and 3 (UNKNOWN), but the display
    // name is "Unknown" for all three.
    for (const auto& c : {Case{1, "BT709", "Rec. 709"}, Case{2, "UNSPECIFIED", "Unknown"}, Case{0, "UNKNOWN", "Unknown"},
                          Case{3, "UNKNOWN", "Unknown"}, Case{12, "SMPTE_EG432", "P3-D65"},
                          Case{22, "NOSTD", "~SMPTE C"}, Case{10, "SMPTE_ST428", "CIE XYZ"}}) {
        const auto p = static_cast<ColorSpacePrimaries>(c.value);
        EXPECT_EQ(GetColorSpacePrimariesString(p), c.string) << int(c.value);
        EXPECT_EQ(GetColorSpacePrimariesName(p), c.name) << int(c.value);
    }
    // Codes 17 and 64 share the display name "Gamma 2.6" and differ in their string form, so a
    // display name can't be turned back into a code.
    for (const auto& c : {Case{1, "BT709", "Gamma 2.4"}, Case{2, "UNSPECIFIED", "Unspecified"},
                          Case{3, "UNKNOWN", "Unknown"}, Case{13, "IEC61966-2.1", "sRGB"},
                          Case{16, "SMPTE_ST2084", "PQ (ST 2084)"}, Case{17, "SMPTE_ST428", "Gamma 2.6"},
                          Case{18, "ARIB_STD_B67", "HLG"}, Case{64, "GAMMA26", "Gamma 2.6"},
                          Case{65, "UNKNOWN", "Unknown"}}) {
        const auto t = static_cast<TransferCharacteristic>(c.value);
        EXPECT_EQ(GetTransferCharacteristicString(t), c.string) << int(c.value);
        EXPECT_EQ(GetTransferCharacteristicName(t), c.name) << int(c.value);
    }
    for (const auto& c : {Case{0, "IDENTITY", "Identity"}, Case{3, "UNKNOWN", "Unknown"}, Case{5, "BT601", "Rec. 601"},
                          Case{8, "YCoCg", "YCoCg"}, Case{14, "BT2100_ICtCp", "BT.2100 ICtCp"},
                          Case{15, "UNKNOWN", "Unknown"}}) {
        const auto m = static_cast<LumaChromaMatrix>(c.value);
        EXPECT_EQ(GetLumaChromaMatrixString(m), c.string) << int(c.value);
        EXPECT_EQ(GetLumaChromaMatrixName(m), c.name) << int(c.value);
    }
    for (const auto& c : {Case{0, "UNSPECIFIED", "Unspecified"}, Case{1, "LIMITED", "Legal (Video)"},
                          Case{2, "FULL", "Full"}, Case{3, "UNKNOWN", "Unknown"}}) {
        const auto r = static_cast<VideoRange>(c.value);
        EXPECT_EQ(GetVideoRangeString(r), c.string) << int(c.value);
        EXPECT_EQ(GetVideoRangeName(r), c.name) << int(c.value);
    }
    EXPECT_EQ(GetChromaSubsamplingName(ChromaSubsampling::Subsampling422), "4:2:2");
    // With no enumerator for 3, the lookup must fall back to a fixed name.
    EXPECT_EQ(GetChromaSubsamplingName(static_cast<ChromaSubsampling>(3)), "Unknown");
}

TEST(VideoColorCharacteristicsTest, MatrixForPrimaries)
{
    struct Case {
        uint8_t primaries;
        LumaChromaMatrix matrix;
    };
    // Primaries 2, 4, 8 and 22 yield no matrix choice, while an unlisted code such as 200 gets
    // BT.709. Adding an enumerator without its own case could therefore silently give it the
    // BT.709 matrix.
    for (const auto& c : {Case{2, LumaChromaMatrix::Unspecified}, Case{4, LumaChromaMatrix::Unspecified},
                          Case{8, LumaChromaMatrix::Unspecified}, Case{22, LumaChromaMatrix::Unspecified},
                          Case{5, LumaChromaMatrix::BT601}, Case{9, LumaChromaMatrix::BT2020_NCL},
                          Case{10, LumaChromaMatrix::Identity}, Case{1, LumaChromaMatrix::BT709},
                          Case{11, LumaChromaMatrix::BT709}, Case{12, LumaChromaMatrix::BT709},
                          Case{200, LumaChromaMatrix::BT709}}) {
        EXPECT_EQ(GetLumaChromaMatrixForPrimaries(static_cast<ColorSpacePrimaries>(c.primaries)), c.matrix)
            << int(c.primaries);
    }
}

TEST(VideoColorCharacteristicsTest, EqualityAndValidity)
{
    auto withHDR = BT2020PQ();
    auto withoutHDR = withHDR;
    // Missing metadata differs from present metadata, even when the four enum fields agree.
    withoutHDR.hdrMetadata.reset();
    EXPECT_NE(withHDR, withoutHDR);
    EXPECT_EQ(withHDR, BT2020PQ());
    EXPECT_TRUE(withHDR.IsValid());

    auto nan = withHDR;
    // NaN compares unequal to itself, and equality passes that on: the object is not even equal to
    // itself. A check for changes based on this comparison would report a change every time.
    nan.hdrMetadata->masteringDisplay.maxLuminance = std::nanf("");
    EXPECT_NE(nan, nan);
    EXPECT_FALSE(nan.IsValid());

    auto inverted = withHDR;
    // The maximum of 0.00001 now lies below the sample's minimum of 0.0001.
    inverted.hdrMetadata->masteringDisplay.maxLuminance = 0.00001f;
    EXPECT_FALSE(inverted.IsValid());
    auto outside = withHDR;
    outside.hdrMetadata->masteringDisplay.chromaticities.red.x = 1.2f;
    EXPECT_FALSE(outside.IsValid());
    // Dropping the metadata makes the description valid again, so HDR values count towards
    // validity just when they are present.
    outside.hdrMetadata.reset();
    EXPECT_TRUE(outside.IsValid());

    auto unspecifiedRange = VideoColorCharacteristics::BT709();
    unspecifiedRange.videoRange = VideoRange::Unspecified;
    EXPECT_FALSE(unspecifiedRange.IsValid());
    auto unlisted = VideoColorCharacteristics::BT709();
    // Validity turns down Unspecified, not unfamiliar numbers: primaries of 3 pass, and the same
    // object fails once its transfer becomes Unspecified.
    unlisted.colorSpacePrimaries = static_cast<ColorSpacePrimaries>(3);
    EXPECT_TRUE(unlisted.IsValid());
    unlisted.transferCharacteristic = TransferCharacteristic::Unspecified;
    EXPECT_FALSE(unlisted.IsValid());
}

TEST(VideoColorCharacteristicsTest, WebRTCRoundTrips)
{
    const auto hdr = BT2020PQ();
    const auto webrtc = hdr.ToWebRTC();
    EXPECT_EQ(webrtc.primaries(), RTC::ColorSpace::PrimaryID::kBT2020);
    EXPECT_EQ(webrtc.transfer(), RTC::ColorSpace::TransferID::kSMPTEST2084);
    EXPECT_EQ(webrtc.matrix(), RTC::ColorSpace::MatrixID::kBT2020_NCL);
    EXPECT_EQ(webrtc.range(), RTC::ColorSpace::RangeID::kLimited);
    EXPECT_EQ(webrtc.chroma_siting_horizontal(), RTC::ColorSpace::ChromaSiting::kUnspecified);
    ASSERT_NE(webrtc.hdr_metadata(), nullptr);
    // WebRTC holds the light levels as integers, so 1000.0 and 400.0 fit exactly and the round
    // trip below can demand full equality.
    EXPECT_EQ(webrtc.hdr_metadata()->max_content_light_level, 1000u);
    EXPECT_EQ(webrtc.hdr_metadata()->max_frame_average_light_level, 400u);
    EXPECT_FLOAT_EQ(webrtc.hdr_metadata()->mastering_metadata.primary_g.y, 0.797f);
    EXPECT_FLOAT_EQ(webrtc.hdr_metadata()->mastering_metadata.luminance_min, 0.0001f);
    EXPECT_EQ(VideoColorCharacteristics::FromWebRTC(webrtc), hdr);
    // A description without metadata must come back without it, not with a zero-filled block.
    EXPECT_FALSE(VideoColorCharacteristics::FromWebRTC(VideoColorCharacteristics::BT709().ToWebRTC()).hdrMetadata);

    auto fractional = hdr;
    // The fraction is cut off, not rounded: 1000.9 becomes 1000. Such a value would not compare
    // equal after a round trip.
    fractional.hdrMetadata->maxCLL = 1000.9f;
    EXPECT_EQ(fractional.ToWebRTC().hdr_metadata()->max_content_light_level, 1000u);

    // Gamma 2.6 travels as WebRTC's transfer 32 and comes back as 64.
    auto gamma = VideoColorCharacteristics::BT709();
    // The two numberings differ here, so a plain cast between the enums would give the wrong
    // transfer in either direction.
    gamma.transferCharacteristic = TransferCharacteristic::Gamma26;
    EXPECT_EQ(gamma.ToWebRTC().transfer(), RTC::ColorSpace::TransferID::kGAMMA26);
    EXPECT_EQ(static_cast<int>(gamma.ToWebRTC().transfer()), 32);
    EXPECT_EQ(VideoColorCharacteristics::FromWebRTC(gamma.ToWebRTC()), gamma);

    // Values without a WebRTC twin become unspecified (range: invalid).
    const auto unknown = Colour(3, 3, 3, 3);
    const auto mapped = unknown.ToWebRTC();
    EXPECT_EQ(mapped.primaries(), RTC::ColorSpace::PrimaryID::kUnspecified);
    EXPECT_EQ(mapped.transfer(), RTC::ColorSpace::TransferID::kUnspecified);
    EXPECT_EQ(mapped.matrix(), RTC::ColorSpace::MatrixID::kUnspecified);
    EXPECT_EQ(mapped.range(), RTC::ColorSpace::RangeID::kInvalid);
    EXPECT_EQ(GetWebRTCColorSpacePrimaries(static_cast<ColorSpacePrimaries>(0)),
              RTC::ColorSpace::PrimaryID::kUnspecified);

    // WebRTC's derived range has no counterpart on this side; it arrives as Unspecified, which
    // makes the whole description invalid although its other fields are good.
    const RTC::ColorSpace derived(RTC::ColorSpace::PrimaryID::kBT709, RTC::ColorSpace::TransferID::kBT709,
                                  RTC::ColorSpace::MatrixID::kBT709, RTC::ColorSpace::RangeID::kDerived);
    const auto fromDerived = VideoColorCharacteristics::FromWebRTC(derived);
    EXPECT_EQ(fromDerived.videoRange, VideoRange::Unspecified);
    EXPECT_FALSE(fromDerived.IsValid());
}
