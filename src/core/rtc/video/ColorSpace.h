#pragma once

#include "rtc/video/HdrMetadata.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Halvoren::RTC {

// Colour description of a video frame with ITU-T H.273 code points, as the colour-space RTP header
// extension carries it.
class ColorSpace {
public:
    enum class PrimaryID : uint8_t {
        kBT709 = 1,
        kUnspecified = 2,
        kBT470M = 4,
        kBT470BG = 5,
        kSMPTE170M = 6,
        kSMPTE240M = 7,
        kFILM = 8,
        kBT2020 = 9,
        kSMPTEST428 = 10,
        kSMPTEST431 = 11,
        kSMPTEST432 = 12,
        kJEDECP22 = 22,
    };
    enum class TransferID : uint8_t {
        kBT709 = 1,
        kUnspecified = 2,
        kGAMMA22 = 4,
        kGAMMA28 = 5,
        kSMPTE170M = 6,
        kSMPTE240M = 7,
        kLINEAR = 8,
        kLOG = 9,
        kLOG_SQRT = 10,
        kIEC61966_2_4 = 11,
        kBT1361_ECG = 12,
        kIEC61966_2_1 = 13,
        kBT2020_10 = 14,
        kBT2020_12 = 15,
        kSMPTEST2084 = 16,
        kSMPTEST428 = 17,
        kARIB_STD_B67 = 18,
        // Not in H.273: a pure power-law gamma 2.6 curve. It carries the application's own transfer
        // code point 64, which does not fit the ranges the header extension allows.
        kGAMMA26 = 32,
    };
    enum class MatrixID : uint8_t {
        kRGB = 0,
        kBT709 = 1,
        kUnspecified = 2,
        kFCC = 4,
        kBT470BG = 5,
        kSMPTE170M = 6,
        kSMPTE240M = 7,
        kYCOCG = 8,
        kBT2020_NCL = 9,
        kBT2020_CL = 10,
        kSMPTE2085 = 11,
        kCDNCLS = 12,
        kCDCLS = 13,
        kBT2100_ICTCP = 14,
    };
    enum class RangeID : uint8_t {
        kInvalid = 0,
        kLimited = 1,
        kFull = 2,
        kDerived = 3,
    };
    enum class ChromaSiting : uint8_t {
        kUnspecified = 0,
        kCollocated = 1,
        kHalf = 2,
    };

    ColorSpace() = default;
    ColorSpace(PrimaryID primaries, TransferID transfer, MatrixID matrix, RangeID range);
    ColorSpace(PrimaryID primaries, TransferID transfer, MatrixID matrix, RangeID range,
               ChromaSiting chroma_siting_horizontal, ChromaSiting chroma_siting_vertical,
               const HdrMetadata* hdr_metadata);

    bool operator==(const ColorSpace&) const = default;

    PrimaryID primaries() const { return primaries_; }
    TransferID transfer() const { return transfer_; }
    MatrixID matrix() const { return matrix_; }
    RangeID range() const { return range_; }
    ChromaSiting chroma_siting_horizontal() const { return chroma_siting_horizontal_; }
    ChromaSiting chroma_siting_vertical() const { return chroma_siting_vertical_; }
    const HdrMetadata* hdr_metadata() const { return hdr_metadata_ ? &*hdr_metadata_ : nullptr; }

    // The setters taking raw code points refuse values outside the enumerations and leave the field as
    // it was: the values come from the network.
    bool set_primaries_from_uint8(uint8_t value);
    bool set_transfer_from_uint8(uint8_t value);
    bool set_matrix_from_uint8(uint8_t value);
    bool set_range_from_uint8(uint8_t value);
    bool set_chroma_siting_horizontal_from_uint8(uint8_t value);
    bool set_chroma_siting_vertical_from_uint8(uint8_t value);
    void set_hdr_metadata(const HdrMetadata* hdr_metadata);

    std::string AsString() const;

private:
    PrimaryID primaries_ = PrimaryID::kUnspecified;
    TransferID transfer_ = TransferID::kUnspecified;
    MatrixID matrix_ = MatrixID::kUnspecified;
    RangeID range_ = RangeID::kInvalid;
    ChromaSiting chroma_siting_horizontal_ = ChromaSiting::kUnspecified;
    ChromaSiting chroma_siting_vertical_ = ChromaSiting::kUnspecified;
    std::optional<HdrMetadata> hdr_metadata_;
};

} // namespace Halvoren::RTC
