/*
 * Decodes the version, digital bit depth and chromaticities from a private copy of a display's
 * EDID bytes. A length check comes before the fixed offsets are read, and a block that is too
 * short gives Unknown, 0 or false. The gamut needs only the length, while the depth also needs
 * version 1, revision 4.
 */
#include "display/EDID.h"

#include "colour/VideoColorCharacteristics.h"

namespace Halvoren {

namespace {

constexpr size_t kBaseBlockSize = 128;
constexpr size_t kVersionOffset = 18;
constexpr size_t kRevisionOffset = 19;
constexpr size_t kInputOffset = 20;
constexpr size_t kLowBitsRedGreen = 25;
constexpr size_t kLowBitsBlueWhite = 26;
constexpr size_t kHighBytes = 27;

} // namespace

EDID::EDID(const unsigned char* bytes, unsigned long length)
{
    if (bytes && length > 0)
        data_.assign(bytes, bytes + length);
}

bool EDID::IsValid() const
{
    return data_.size() >= kBaseBlockSize;
}

EDID::Version EDID::GetEDIDVersion() const
{
    if (!IsValid() || data_[kVersionOffset] != 1)
        return Unknown;
    switch (data_[kRevisionOffset]) {
    case 3:
        return EDID_1_3;
    case 4:
        return EDID_1_4;
    default:
        return Unknown;
    }
}

uint8_t EDID::GetBitDepth() const
{
    // Only EDID 1.4 states the depth of a digital input.
    if (GetEDIDVersion() != EDID_1_4 || !(data_[kInputOffset] & 0x80))
        return 0;
    // Bits 6 to 4 of the input byte pick the entry: 0xB5 has the digital bit set and gives index
    // 3, so 10 bits.
    static constexpr uint8_t kDepths[8] = {0, 6, 8, 10, 12, 14, 16, 0};
    return kDepths[(data_[kInputOffset] >> 4) & 0x07];
}

bool EDID::GetColorGamut(std::array<float, 8>& coordinates) const
{
    if (!IsValid())
        return false;
    // Each coordinate is ten bits: a high byte and two low bits packed four to a byte.
    for (size_t i = 0; i < 8; ++i) {
        const unsigned char lowByte = data_[i < 4 ? kLowBitsRedGreen : kLowBitsBlueWhite];
        const unsigned shift = 6 - 2 * (i % 4);
        // A high byte of 0xA3 with low bits 2 gives 163 * 4 + 2 = 654, and 654 / 1024 is about
        // 0.6387.
        const unsigned value = (unsigned(data_[kHighBytes + i]) << 2) | ((lowByte >> shift) & 0x03);
        coordinates[i] = static_cast<float>(double(value) / 1024.0);
    }
    return true;
}

bool EDID::GetColorGamut(ColorSpaceChromaticities& gamut) const
{
    std::array<float, 8> c{};
    if (!GetColorGamut(c))
        return false;
    gamut.red = {c[0], c[1]};
    gamut.green = {c[2], c[3]};
    gamut.blue = {c[4], c[5]};
    gamut.white = {c[6], c[7]};
    return true;
}

} // namespace Halvoren
