#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Halvoren {

struct ColorSpaceChromaticities;

// The raw Extended Display Identification Data of one display and the three things read from its
// base block: version, digital colour depth and the gamut. Read-only after construction; any thread.
class EDID {
public:
    enum Version : int {
        Unknown = 0,
        EDID_1_3 = 1,
        EDID_1_4 = 2,
    };

    EDID(const unsigned char* bytes, unsigned long length);

    bool IsValid() const;
    Version GetEDIDVersion() const;
    // Bits per primary colour of a digital 1.4 input, 0 when not known.
    uint8_t GetBitDepth() const;
    // Red, green, blue and white, x then y; false (and nothing written) without a full base block.
    bool GetColorGamut(std::array<float, 8>& coordinates) const;
    bool GetColorGamut(ColorSpaceChromaticities& gamut) const;

    const std::vector<unsigned char>& GetData() const { return data_; }

private:
    std::vector<unsigned char> data_;
};

} // namespace Halvoren
