#pragma once

#include "rtc/base/ArrayView.h"

#include <cstdint>
#include <map>
#include <optional>

namespace Halvoren::RTC {

// Reads H.264 Annex B access units far enough to know the quantiser of the last slice: keeps the
// parameter sets it has seen (by identifier) and parses slice headers up to slice_qp_delta. Malformed
// or truncated units are skipped; nothing here trusts a length or an identifier from the stream.
// Thread: one owner at a time (the encoder or decoder that holds it).
class H264BitstreamParser {
public:
    H264BitstreamParser();
    ~H264BitstreamParser();

    void ParseBitstream(ArrayView<const uint8_t> bitstream);
    // The QP (0 to 51 for 8-bit video, lower for more bits) of the last slice parsed, if any.
    std::optional<int> GetLastSliceQp() const;

    struct Sps {
        int chromaFormatIdc = 1;
        bool separateColourPlane = false;
        int bitDepthLumaMinus8 = 0;
        int log2MaxFrameNum = 4;
        int picOrderCntType = 0;
        int log2MaxPocLsb = 4;
        bool deltaPicOrderAlwaysZero = false;
        bool frameMbsOnly = true;
    };
    struct Pps {
        int spsId = 0;
        bool entropyCodingMode = false;
        bool bottomFieldPicOrderPresent = false;
        int numRefIdxL0DefaultMinus1 = 0;
        int numRefIdxL1DefaultMinus1 = 0;
        bool weightedPred = false;
        int weightedBipredIdc = 0;
        int picInitQpMinus26 = 0;
        bool redundantPicCntPresent = false;
    };

private:
    void ParseNalUnit(const uint8_t* data, size_t size);

    std::map<int, Sps> sps_;
    std::map<int, Pps> pps_;
    std::optional<int> lastSliceQp_;
};

} // namespace Halvoren::RTC
