/*
 * Fills and prints colour descriptions. The setters for raw bytes go through two helpers that
 * check the value before casting it to the enum, so a refused byte returns false and changes
 * nothing. HDR metadata is optional and held as a copy.
 */
#include "rtc/video/ColorSpace.h"

#include <algorithm>
#include <array>

namespace Halvoren::RTC {

namespace {

// The code points have gaps (3 is absent here), so a plain upper limit would let undefined values
// through. These lists must be kept in step with the enums in the header.
constexpr std::array<uint8_t, 12> kPrimaries = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 22};
constexpr std::array<uint8_t, 18> kTransfers = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 32};
constexpr std::array<uint8_t, 14> kMatrices = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

template <typename Enum, size_t N>
bool SetFromList(Enum& field, uint8_t value, const std::array<uint8_t, N>& allowed)
{
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end())
        return false;
    field = static_cast<Enum>(value);
    return true;
}

// For enums that run from 0 without gaps; limit is the first refused value, so 4 admits 0 to 3.
template <typename Enum>
bool SetBelow(Enum& field, uint8_t value, uint8_t limit)
{
    if (value >= limit)
        return false;
    field = static_cast<Enum>(value);
    return true;
}

} // namespace

// Chroma siting stays unspecified and HDR metadata empty, from the member defaults.
ColorSpace::ColorSpace(PrimaryID primaries, TransferID transfer, MatrixID matrix, RangeID range)
    : primaries_(primaries), transfer_(transfer), matrix_(matrix), range_(range)
{
}

ColorSpace::ColorSpace(PrimaryID primaries, TransferID transfer, MatrixID matrix, RangeID range,
                       ChromaSiting chroma_siting_horizontal, ChromaSiting chroma_siting_vertical,
                       const HdrMetadata* hdr_metadata)
    : primaries_(primaries), transfer_(transfer), matrix_(matrix), range_(range),
      chroma_siting_horizontal_(chroma_siting_horizontal), chroma_siting_vertical_(chroma_siting_vertical)
{
    set_hdr_metadata(hdr_metadata);
}

bool ColorSpace::set_primaries_from_uint8(uint8_t value) { return SetFromList(primaries_, value, kPrimaries); }
bool ColorSpace::set_transfer_from_uint8(uint8_t value) { return SetFromList(transfer_, value, kTransfers); }
bool ColorSpace::set_matrix_from_uint8(uint8_t value) { return SetFromList(matrix_, value, kMatrices); }
bool ColorSpace::set_range_from_uint8(uint8_t value) { return SetBelow(range_, value, 4); }
bool ColorSpace::set_chroma_siting_horizontal_from_uint8(uint8_t value)
{
    return SetBelow(chroma_siting_horizontal_, value, 3);
}
bool ColorSpace::set_chroma_siting_vertical_from_uint8(uint8_t value)
{
    return SetBelow(chroma_siting_vertical_, value, 3);
}

void ColorSpace::set_hdr_metadata(const HdrMetadata* hdr_metadata)
{
    // Copies the struct, so the caller's pointer need not stay valid; null clears earlier
    // metadata.
    hdr_metadata_ = hdr_metadata ? std::optional<HdrMetadata>(*hdr_metadata) : std::nullopt;
}

std::string ColorSpace::AsString() const
{
    // A default object prints {primaries:2, transfer:2, matrix:2, range:0}. Chroma siting is not
    // printed, and HDR metadata shows only as a marker.
    return "{primaries:" + std::to_string(int(primaries_)) + ", transfer:" + std::to_string(int(transfer_))
        + ", matrix:" + std::to_string(int(matrix_)) + ", range:" + std::to_string(int(range_))
        + (hdr_metadata_ ? ", hdr}" : "}");
}

} // namespace Halvoren::RTC
