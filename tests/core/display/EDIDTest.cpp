/*
 * Builds EDID base blocks in memory and checks what the parser reads from them: validity, version,
 * digital bit depth and chromaticities. Block packs the bytes, Make hands them to EDID as pointer
 * and size, and the tests compare the answers with the integers that were packed. The last byte of
 * a block, where EDID keeps its checksum, stays 0, so these readings do not depend on a correct
 * checksum.
 */
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "colour/VideoColorCharacteristics.h"
#include "display/EDID.h"

using Halvoren::EDID;

namespace {

// A base block with the fixed header, the given version, revision and input byte, and the
// chromaticities of an sRGB panel (red 0.640/0.330, green 0.300/0.600, blue 0.150/0.060,
// white 0.3127/0.3290, as ten-bit fractions of 1024).
std::vector<unsigned char> Block(unsigned char version, unsigned char revision, unsigned char input)
{
    std::vector<unsigned char> block(128, 0);
    const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), block.begin());
    block[18] = version;
    block[19] = revision;
    block[20] = input;
    const unsigned values[8] = {655, 338, 307, 614, 154, 61, 320, 337};
    for (int i = 0; i < 8; ++i) {
        block[27 + i] = static_cast<unsigned char>(values[i] >> 2);
        const int byte = i < 4 ? 25 : 26;
        // Four coordinates share one byte for their lowest two bits, at shifts 6, 4, 2 and 0,
        // hence the |=. For byte 25 the low bits 3, 2, 3, 2 of 655, 338, 307, 614 give 192 + 32 +
        // 12 + 2 = 0xEE.
        block[byte] |= static_cast<unsigned char>((values[i] & 3) << (6 - 2 * (i % 4)));
    }
    return block;
}

EDID Make(const std::vector<unsigned char>& bytes)
{
    return EDID(bytes.data(), bytes.size());
}

} // namespace

TEST(EDID, ShortDataIsInvalidAndLeavesTheGamutAlone)
{
    std::vector<unsigned char> bytes = Block(1, 4, 0xB5);
    // One byte short of a base block. The same bytes at full length give depth 10, so only the
    // length can cause the refusal.
    bytes.resize(127);
    const EDID edid = Make(bytes);
    EXPECT_FALSE(edid.IsValid());
    EXPECT_EQ(edid.GetBitDepth(), 0);
    EXPECT_EQ(edid.GetEDIDVersion(), EDID::Unknown);
    std::array<float, 8> gamut;
    gamut.fill(0.5f);
    EXPECT_FALSE(edid.GetColorGamut(gamut));
    EXPECT_EQ(gamut[0], 0.5f);
    Halvoren::ColorSpaceChromaticities chromaticities;
    chromaticities.red = {0.25f, 0.5f};
    EXPECT_FALSE(edid.GetColorGamut(chromaticities));
    EXPECT_EQ(chromaticities.red.x, 0.25f);
    EXPECT_FALSE(EDID(nullptr, 0).IsValid());
}

TEST(EDID, VersionAndDigitalBitDepth)
{
    // Bit 7 marks a digital input and bits 6 to 4 hold n, for a depth of 4 + 2n with n from 1 to
    // 6. 0xB5 has n = 3, so 10 bits; n = 0, n = 7 or a clear bit 7 gives 0.
    const struct {
        unsigned char version, revision, input;
        EDID::Version expectedVersion;
        int depth;
    } cases[] = {
        {1, 4, 0xB5, EDID::EDID_1_4, 10}, {1, 4, 0xA5, EDID::EDID_1_4, 8},  {1, 4, 0xF5, EDID::EDID_1_4, 0},
        {1, 4, 0x35, EDID::EDID_1_4, 0},  {1, 4, 0x80, EDID::EDID_1_4, 0},  {1, 4, 0x95, EDID::EDID_1_4, 6},
        {1, 4, 0xC5, EDID::EDID_1_4, 12}, {1, 4, 0xD5, EDID::EDID_1_4, 14}, {1, 4, 0xE5, EDID::EDID_1_4, 16},
        {1, 3, 0xB5, EDID::EDID_1_3, 0},  {2, 4, 0xB5, EDID::Unknown, 0},   {1, 5, 0xB5, EDID::Unknown, 0},
    };
    for (const auto& c : cases) {
        const EDID edid = Make(Block(c.version, c.revision, c.input));
        EXPECT_EQ(edid.GetEDIDVersion(), c.expectedVersion) << int(c.revision) << " " << int(c.input);
        EXPECT_EQ(edid.GetBitDepth(), c.depth) << int(c.revision) << " " << int(c.input);
    }
    // Extension blocks are kept but never read.
    std::vector<unsigned char> withExtension = Block(1, 4, 0xB5);
    withExtension.resize(256, 0x42);
    EXPECT_EQ(Make(withExtension).GetBitDepth(), 10);
    EXPECT_EQ(Make(withExtension).GetData().size(), 256u);
}

TEST(EDID, GamutIsTenBitFractionsOf1024)
{
    std::array<float, 8> gamut{};
    ASSERT_TRUE(Make(Block(1, 3, 0x80)).GetColorGamut(gamut));
    const unsigned values[8] = {655, 338, 307, 614, 154, 61, 320, 337};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(gamut[i], values[i] / 1024.0f) << i;
    Halvoren::ColorSpaceChromaticities chromaticities;
    ASSERT_TRUE(Make(Block(1, 3, 0x80)).GetColorGamut(chromaticities));
    EXPECT_FLOAT_EQ(chromaticities.red.x, 655 / 1024.0f);
    EXPECT_FLOAT_EQ(chromaticities.blue.y, 61 / 1024.0f);
    EXPECT_FLOAT_EQ(chromaticities.white.x, 320 / 1024.0f);
    // An sRGB panel covers nearly all of BT.709.
    EXPECT_GT(chromaticities.CalculateOverlapWithColorSpace(Halvoren::ColorSpacePrimaries::BT709), 0.99);

    // Ten set bits are 1023, and 1023 / 1024 is exactly representable, so an exact comparison
    // works. The version 0.0 does not stop the gamut from being read.
    std::vector<unsigned char> ones = Block(0, 0, 0);
    std::fill(ones.begin() + 25, ones.begin() + 35, 0xFF);
    ASSERT_TRUE(Make(ones).GetColorGamut(gamut));
    for (float value : gamut)
        EXPECT_EQ(value, 0.9990234375f);

    // The array still holds the values near 1, so reading zeros proves that it was overwritten.
    std::vector<unsigned char> zeros = Block(0, 0, 0);
    std::fill(zeros.begin() + 25, zeros.begin() + 35, 0x00);
    ASSERT_TRUE(Make(zeros).GetColorGamut(gamut));
    for (float value : gamut)
        EXPECT_EQ(value, 0.0f);
}
