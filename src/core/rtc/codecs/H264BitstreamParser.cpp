/*
 * Splits an Annex B stream at its start codes and reads just enough of each unit to work out the
 * quantiser of a slice. Parameter sets go into two maps by identifier; a slice names its PPS,
 * which names its SPS, and both decide which fields the slice header contains. Parameter sets must
 * therefore arrive before the slices that use them, in the same call or an earlier one. Fields
 * have no stored offsets, so those ahead of the wanted one are read in order even when their
 * values are thrown away.
 */
#include "rtc/codecs/H264BitstreamParser.h"

#include <vector>

namespace Halvoren::RTC {

namespace {

enum NalType { kSlice = 1, kIdr = 5, kSps = 7, kPps = 8 };

// Exp-Golomb reader over an RBSP; any read past the end sets failed() and yields 0.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool failed() const { return failed_; }
    void Fail() { failed_ = true; }

    // Reads the most significant bit first. Running out of data discards the partial value and
    // returns zero, so callers can read a whole run of fields and test failed() once at the end.
    uint32_t Bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= size_ * 8) {
                failed_ = true;
                return 0;
            }
            value = (value << 1) | ((data_[position_ / 8] >> (7 - position_ % 8)) & 1);
            ++position_;
        }
        return value;
    }
    bool Flag() { return Bits(1) != 0; }

    // Counts the zeros before the first one bit, then reads that many bits after it: 00101 has two
    // zeros and the tail 01, so the value is 4 - 1 + 1 = 4. The cap of 31 zeros keeps the largest
    // result, 2^32 - 2, within 32 bits.
    uint32_t Ue()
    {
        int zeros = 0;
        while (!failed_ && Bits(1) == 0)
            if (++zeros > 31) {
                failed_ = true;
                return 0;
            }
        if (failed_)
            return 0;
        return uint32_t((uint64_t(1) << zeros) - 1 + Bits(zeros));
    }
    // Codes 0, 1, 2, 3, 4 stand for 0, 1, -1, 2, -2.
    int32_t Se()
    {
        const uint32_t code = Ue();
        return (code & 1) ? int32_t((code + 1) / 2) : -int32_t(code / 2);
    }
    // A ue(v) that must not exceed the limit; larger values mark the reader failed.
    uint32_t Ue(uint32_t limit)
    {
        const uint32_t value = Ue();
        if (value > limit)
            failed_ = true;
        return failed_ ? 0 : value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    bool failed_ = false;
};

// Removes emulation-prevention bytes (00 00 03 → 00 00).
std::vector<uint8_t> ToRbsp(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> rbsp;
    rbsp.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            // The count starts afresh after a removed byte, so 00 00 03 00 00 03 loses both
            // threes.
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(data[i]);
    }
    return rbsp;
}

// Entries are coded as differences, and a next of zero ends the coding: the remaining entries
// repeat last and take no bits. The values must be tracked, though none is kept, to know where the
// list stops. Starting at 8, a delta of -8 gives next = 0 and nothing more is read.
void SkipScalingList(BitReader& reader, int size)
{
    int last = 8;
    int next = 8;
    for (int j = 0; j < size && !reader.failed(); ++j) {
        if (next != 0) {
            // delta_scale lies in [-128, 127]; anything else is a corrupt list.
            const int32_t delta = reader.Se();
            if (delta < -128 || delta > 127) {
                reader.Fail();
                return;
            }
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

std::optional<std::pair<int, H264BitstreamParser::Sps>> ParseSps(BitReader& reader)
{
    H264BitstreamParser::Sps sps;
    const uint32_t profile = reader.Bits(8);
    reader.Bits(16); // constraint flags, level
    const int id = int(reader.Ue(31));
    // Only these profiles carry chroma format, bit depth and scaling lists. For the others the
    // defaults of Sps hold: 4:2:0 at 8 bits.
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
        sps.chromaFormatIdc = int(reader.Ue(3));
        if (sps.chromaFormatIdc == 3)
            sps.separateColourPlane = reader.Flag();
        sps.bitDepthLumaMinus8 = int(reader.Ue(6));
        reader.Ue(6); // chroma bit depth
        reader.Flag(); // transform bypass
        if (reader.Flag()) {
            // Six 4x4 lists of 16 entries come first, then the 8x8 lists of 64: two normally, six
            // for 4:4:4.
            const int lists = sps.chromaFormatIdc != 3 ? 8 : 12;
            for (int i = 0; i < lists && !reader.failed(); ++i)
                if (reader.Flag())
                    SkipScalingList(reader, i < 6 ? 16 : 64);
        }
        break;
    default:
        break;
    }
    // Stored minus 4, so frame_num takes 4 to 16 bits in a slice header. A wrong width here would
    // shift every later field.
    sps.log2MaxFrameNum = int(reader.Ue(12)) + 4;
    sps.picOrderCntType = int(reader.Ue(2));
    if (sps.picOrderCntType == 0) {
        sps.log2MaxPocLsb = int(reader.Ue(12)) + 4;
    } else if (sps.picOrderCntType == 1) {
        sps.deltaPicOrderAlwaysZero = reader.Flag();
        reader.Se();
        reader.Se();
        const uint32_t cycle = reader.Ue(255);
        for (uint32_t i = 0; i < cycle && !reader.failed(); ++i)
            reader.Se();
    }
    reader.Ue(); // max_num_ref_frames
    reader.Flag();
    reader.Ue();
    reader.Ue();
    // The last SPS field that a slice header depends on, so parsing stops here.
    sps.frameMbsOnly = reader.Flag();
    if (reader.failed())
        return std::nullopt;
    return std::make_pair(id, sps);
}

std::optional<std::pair<int, H264BitstreamParser::Pps>> ParsePps(BitReader& reader)
{
    H264BitstreamParser::Pps pps;
    const int id = int(reader.Ue(255));
    pps.spsId = int(reader.Ue(31));
    pps.entropyCodingMode = reader.Flag();
    pps.bottomFieldPicOrderPresent = reader.Flag();
    const uint32_t sliceGroupsMinus1 = reader.Ue(7);
    if (sliceGroupsMinus1 > 0) {
        const uint32_t mapType = reader.Ue(6);
        // Type 0 codes a run length for every group, type 2 two corners for every group but the
        // last, and type 1 nothing at all.
        if (mapType == 0) {
            for (uint32_t i = 0; i <= sliceGroupsMinus1; ++i)
                reader.Ue();
        } else if (mapType == 2) {
            for (uint32_t i = 0; i < sliceGroupsMinus1; ++i) {
                reader.Ue();
                reader.Ue();
            }
        } else if (mapType >= 3 && mapType <= 5) {
            reader.Flag();
            reader.Ue();
        } else if (mapType == 6) {
            const uint32_t units = reader.Ue(1 << 20) + 1;
            int bits = 0;
            // Finds the bits needed for a group number: with five groups, 4 is too few and 8 is
            // enough, so 3 bits.
            while ((1u << bits) < sliceGroupsMinus1 + 1)
                ++bits;
            for (uint32_t i = 0; i < units && !reader.failed(); ++i)
                reader.Bits(bits);
        }
    }
    pps.numRefIdxL0DefaultMinus1 = int(reader.Ue(31));
    pps.numRefIdxL1DefaultMinus1 = int(reader.Ue(31));
    pps.weightedPred = reader.Flag();
    pps.weightedBipredIdc = int(reader.Bits(2));
    pps.picInitQpMinus26 = reader.Se();
    reader.Se(); // pic_init_qs
    reader.Se(); // chroma_qp_index_offset
    reader.Flag(); // deblocking_filter_control_present
    reader.Flag(); // constrained_intra_pred
    pps.redundantPicCntPresent = reader.Flag();
    // The PPS is parsed without looking up its SPS, so the bit depth is unknown here and the lower
    // bound is a wide -74. ParseNalUnit checks the final QP against the real depth.
    if (reader.failed() || pps.picInitQpMinus26 < -26 - 6 * 8 || pps.picInitQpMinus26 > 25)
        return std::nullopt;
    return std::make_pair(id, pps);
}

// Each command has one operand except the closing 3, which has none.
void SkipRefPicListModification(BitReader& reader)
{
    if (!reader.Flag())
        return;
    for (int i = 0; i < 100 && !reader.failed(); ++i) {
        const uint32_t idc = reader.Ue();
        if (idc == 3)
            return;
        if (idc > 5) {
            reader.Fail();
            return;
        }
        reader.Ue();
    }
}

// Each reference has an optional luma weight and offset and, with chroma, an optional weight and
// offset for each of two planes, hence the four values.
void SkipWeights(BitReader& reader, int count, bool chroma)
{
    for (int i = 0; i < count && !reader.failed(); ++i) {
        if (reader.Flag()) {
            reader.Se();
            reader.Se();
        }
        if (chroma && reader.Flag())
            for (int j = 0; j < 4; ++j)
                reader.Se();
    }
}

} // namespace

H264BitstreamParser::H264BitstreamParser() = default;
H264BitstreamParser::~H264BitstreamParser() = default;

void H264BitstreamParser::ParseBitstream(ArrayView<const uint8_t> bitstream)
{
    const uint8_t* data = bitstream.data();
    const size_t size = bitstream.size();
    // Find each start code (00 00 01, possibly after more zeros) and hand on the unit up to the next.
    size_t start = size;
    size_t i = 0;
    while (i + 2 < size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            // While start equals size no start code has been seen, so bytes ahead of the first one
            // are ignored.
            if (start < size) {
                size_t end = i;
                // The extra zero of a four-byte start code belongs to neither unit. A NAL unit
                // does not end in a zero byte, so trimming loses nothing.
                while (end > start && data[end - 1] == 0)
                    --end;
                ParseNalUnit(data + start, end - start);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < size)
        ParseNalUnit(data + start, size - start);
}

std::optional<int> H264BitstreamParser::GetLastSliceQp() const
{
    return lastSliceQp_;
}

void H264BitstreamParser::ParseNalUnit(const uint8_t* data, size_t size)
{
    // Needs the header byte and at least one byte after it; the top bit of the header must be zero
    // in H.264.
    if (size < 2 || (data[0] & 0x80))
        return;
    const int nalRefIdc = (data[0] >> 5) & 3;
    const int type = data[0] & 0x1f;
    if (type != kSlice && type != kIdr && type != kSps && type != kPps)
        return;
    // A slice header sits in the first bytes; parameter sets are short. Never copy a whole slice.
    const auto rbsp = ToRbsp(data + 1, std::min<size_t>(size - 1, type == kSps || type == kPps ? 4096 : 512));
    BitReader reader(rbsp.data(), rbsp.size());
    if (type == kSps) {
        // A set that fails to parse leaves an earlier one with the same identifier in place.
        if (auto parsed = ParseSps(reader))
            sps_[parsed->first] = parsed->second;
        return;
    }
    if (type == kPps) {
        if (auto parsed = ParsePps(reader))
            pps_[parsed->first] = parsed->second;
        return;
    }

    reader.Ue(); // first_mb_in_slice
    // Types 5 to 9 repeat 0 to 4 and add that the whole picture uses that type, so 7 becomes I.
    const uint32_t sliceType = reader.Ue(9) % 5;
    const auto ppsIt = pps_.find(int(reader.Ue(255)));
    // A failed read yields identifier 0, which may well exist in the map, so failure is tested as
    // well as the lookup.
    if (reader.failed() || ppsIt == pps_.end())
        return;
    const Pps& pps = ppsIt->second;
    const auto spsIt = sps_.find(pps.spsId);
    if (spsIt == sps_.end())
        return;
    const Sps& sps = spsIt->second;
    enum { P = 0, B = 1, I = 2, SP = 3, SI = 4 };

    if (sps.separateColourPlane)
        reader.Bits(2);
    reader.Bits(sps.log2MaxFrameNum);
    bool field = false;
    // The answer is kept because only frame pictures carry the bottom-field order delta read
    // below.
    if (!sps.frameMbsOnly && (field = reader.Flag()))
        reader.Flag();
    if (type == kIdr)
        reader.Ue();
    if (sps.picOrderCntType == 0) {
        reader.Bits(sps.log2MaxPocLsb);
        if (pps.bottomFieldPicOrderPresent && !field)
            reader.Se();
    } else if (sps.picOrderCntType == 1 && !sps.deltaPicOrderAlwaysZero) {
        reader.Se();
        if (pps.bottomFieldPicOrderPresent && !field)
            reader.Se();
    }
    if (pps.redundantPicCntPresent)
        reader.Ue();
    if (sliceType == B)
        reader.Flag();
    int refsL0 = pps.numRefIdxL0DefaultMinus1 + 1;
    int refsL1 = pps.numRefIdxL1DefaultMinus1 + 1;
    if (sliceType == P || sliceType == SP || sliceType == B) {
        // The slice may replace the default reference counts of the PPS. SkipWeights needs the
        // counts in force, or it would consume the wrong number of entries.
        if (reader.Flag()) {
            refsL0 = int(reader.Ue(31)) + 1;
            if (sliceType == B)
                refsL1 = int(reader.Ue(31)) + 1;
        }
    }
    if (sliceType != I && sliceType != SI) {
        SkipRefPicListModification(reader);
        if (sliceType == B)
            SkipRefPicListModification(reader);
    }
    if ((pps.weightedPred && (sliceType == P || sliceType == SP)) || (pps.weightedBipredIdc == 1 && sliceType == B)) {
        // Separately coded colour planes are each treated as monochrome, so they have no chroma
        // weights.
        const bool chroma = !sps.separateColourPlane && sps.chromaFormatIdc != 0;
        reader.Ue();
        if (chroma)
            reader.Ue();
        SkipWeights(reader, refsL0, chroma);
        if (sliceType == B)
            SkipWeights(reader, refsL1, chroma);
    }
    // Only reference pictures carry marking data. An IDR slice has two flags; other slices may
    // have a command list ended by 0, where command 5 has no operand, 3 has two and the rest have
    // one.
    if (nalRefIdc != 0) {
        if (type == kIdr) {
            reader.Bits(2);
        } else if (reader.Flag()) {
            for (int i = 0; i < 100 && !reader.failed(); ++i) {
                const uint32_t op = reader.Ue();
                if (op == 0)
                    break;
                if (op > 6) {
                    reader.Fail();
                    break;
                }
                if (op != 5)
                    reader.Ue();
                if (op == 3)
                    reader.Ue();
            }
        }
    }
    if (pps.entropyCodingMode && sliceType != I && sliceType != SI)
        reader.Ue(2);
    // The slice codes a difference from the PPS value: with picInitQpMinus26 = 2 and a delta of -3
    // the QP is 25.
    const int qp = 26 + pps.picInitQpMinus26 + reader.Se();
    // Each extra bit of depth lowers the floor by six, so 10-bit video may go down to -12.
    const int minQp = -6 * sps.bitDepthLumaMinus8;
    // Returning here keeps the QP of the previous good slice.
    if (reader.failed() || qp < minQp || qp > 51)
        return;
    lastSliceQp_ = qp;
}

} // namespace Halvoren::RTC
