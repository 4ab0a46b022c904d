/*
 * Checks how much of a reference colour space a gamut covers, starting from listed primaries and
 * from an ICC profile held in memory. The overlap is the shared area of the two chromaticity
 * triangles divided by the reference's area, so it runs from 0 to 1 and changes when the two swap
 * places. The polygon clipping is also tested on its own, with shapes small enough to work out by
 * hand. Inputs that give no usable triangle are expected to yield exactly 0.
 */
#include "colour/GamutOverlap.h"
#include "colour/ICCProfile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <vector>

using namespace Halvoren;

TEST(GamutOverlapTest, OverlapOfStandardGamuts)
{
    struct Case {
        ColorSpacePrimaries gamut;
        ColorSpacePrimaries reference;
        // Share of the reference's area: the BT.709 triangle has an area of about 0.112 and
        // BT.2020 about 0.212, giving 0.529. The other way round the reference is covered
        // completely, giving 1.0.
        double expected;
    };
    for (const auto& c : {Case{ColorSpacePrimaries::BT709, ColorSpacePrimaries::BT2020, 0.529},
                          Case{ColorSpacePrimaries::BT709, ColorSpacePrimaries::SMPTE_EG432, 0.737},
                          Case{ColorSpacePrimaries::SMPTE_EG432, ColorSpacePrimaries::BT2020, 0.717},
                          Case{ColorSpacePrimaries::BT2020, ColorSpacePrimaries::BT709, 1.0},
                          Case{ColorSpacePrimaries::SMPTE_EG432, ColorSpacePrimaries::BT709, 1.0},
                          Case{ColorSpacePrimaries::BT2020, ColorSpacePrimaries::BT2020, 1.0},
                          // Unspecified and unlisted references read as BT.709.
                          Case{ColorSpacePrimaries::BT2020, ColorSpacePrimaries::Unspecified, 1.0},
                          Case{ColorSpacePrimaries::BT709, static_cast<ColorSpacePrimaries>(200), 1.0}}) {
        const double overlap = ChromaticitiesForPrimaries(c.gamut).CalculateOverlapWithColorSpace(c.reference);
        EXPECT_NEAR(overlap, c.expected, 0.002) << int(c.gamut) << " in " << int(c.reference);
    }
}

TEST(GamutOverlapTest, ClockwiseOrEmptyGamutsCoverNothing)
{
    auto clockwise = ChromaticitiesForPrimaries(ColorSpacePrimaries::BT709);
    // BT.709's red, green and blue run counter-clockwise in the xy plane. Swapping two corners
    // keeps the same triangle but reverses that order, and the overlap drops to 0, so corner order
    // is part of the input's contract.
    std::swap(clockwise.green, clockwise.blue);
    EXPECT_EQ(clockwise.CalculateOverlapWithColorSpace(ColorSpacePrimaries::BT709), 0.0);
    EXPECT_EQ(ColorSpaceChromaticities{}.CalculateOverlapWithColorSpace(ColorSpacePrimaries::BT2020), 0.0);
}

TEST(GamutOverlapTest, ClippingEdgeCases)
{
    const std::vector<Chromaticity> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_TRUE(SutherlandHodgman::Clip({}, square).empty());
    // The second argument is the clipping shape. With no edges to cut against, the subject's four
    // corners come back, whereas a two-point shape encloses no area and leaves nothing.
    EXPECT_EQ(SutherlandHodgman::Clip(square, {}).size(), 4u);
    EXPECT_TRUE(SutherlandHodgman::Clip(square, {{0, 0}, {1, 1}}).empty());

    const SutherlandHodgman::ChromaticityEdge edge{{0, 0}, {1, 0}};
    // Inside means strictly to the left of the edge's direction, so a point lying on the line
    // counts as outside.
    EXPECT_TRUE(SutherlandHodgman::IsInsideEdge({0.5f, 0.5f}, edge));
    EXPECT_FALSE(SutherlandHodgman::IsInsideEdge({0.5f, 0.0f}, edge));
    EXPECT_FALSE(SutherlandHodgman::IsInsideEdge({0.5f, -0.5f}, edge));
    // The segment climbs from y = -1 to y = 1 and meets the edge's line y = 0 halfway, at x =
    // 0.25.
    const auto crossing = SutherlandHodgman::CalculateIntersection(edge, {{0.25f, -1.0f}, {0.25f, 1.0f}});
    EXPECT_FLOAT_EQ(crossing.x, 0.25f);
    EXPECT_FLOAT_EQ(crossing.y, 0.0f);
}

TEST(GamutOverlapTest, SRGBProfileMadeWithLittleCMS)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_NE(srgb, nullptr);
    cmsUInt32Number size = 0;
    // A null buffer makes Little CMS report the needed size, which the second call then fills.
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &size));
    std::vector<unsigned char> bytes(size);
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, bytes.data(), &size));
    cmsCloseProfile(srgb);

    ICCProfile profile(bytes.data(), bytes.size());
    ASSERT_TRUE(profile.IsValid());
    const auto gamut = profile.GetColorGamut();
    // Relative colorimetric into the D50 connection space moves the primaries slightly from BT.709's.
    EXPECT_NEAR(gamut.red.x, 0.648, 0.01);
    EXPECT_NEAR(gamut.red.y, 0.331, 0.01);
    EXPECT_NEAR(gamut.green.x, 0.321, 0.01);
    EXPECT_NEAR(gamut.green.y, 0.598, 0.01);
    EXPECT_NEAR(gamut.blue.x, 0.156, 0.01);
    EXPECT_NEAR(gamut.blue.y, 0.066, 0.01);
    // The white point stays at zero, and the overlap below is still computed without it.
    EXPECT_EQ(gamut.white.x, 0.0f);
    EXPECT_EQ(gamut.white.y, 0.0f);
    // The shifted triangle has about 0.97 of BT.709's area, but parts of it fall outside BT.709
    // and don't count, which lowers the result to 0.936.
    EXPECT_NEAR(profile.CalculateOverlapWithColorSpace(ColorSpacePrimaries::BT709), 0.936, 0.01);
}

TEST(GamutOverlapTest, UnreadableProfilesAreInvalid)
{
    const std::vector<unsigned char> garbage(512, 0x5A);
    for (const auto& [data, size] : {std::pair<const void*, size_t>{garbage.data(), garbage.size()},
                                     std::pair<const void*, size_t>{nullptr, 0}}) {
        // Construction must cope with bytes that are no profile and with no bytes at all; failure
        // shows in IsValid and in zeroed results.
        ICCProfile profile(data, size);
        EXPECT_FALSE(profile.IsValid());
        const auto gamut = profile.GetColorGamut();
        EXPECT_EQ(gamut.red.x, 0.0f);
        EXPECT_EQ(gamut.blue.y, 0.0f);
        EXPECT_EQ(profile.CalculateOverlapWithColorSpace(ColorSpacePrimaries::BT709), 0.0);
    }
}
