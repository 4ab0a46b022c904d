#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Halvoren::RTC {

// The AV1 RTP payload: one aggregation header byte |Z|Y|W W|N|0 0 0| followed by OBU elements (OBUs
// without their size field), each prefixed by its length in leb128 except the last one when W counts
// the elements. Z: the first element continues an OBU of the previous packet; Y: the last element
// continues in the next packet; N: the first packet of a coded video sequence.
namespace Av1Rtp {
inline constexpr uint8_t kZ = 0x80;
inline constexpr uint8_t kY = 0x40;
inline constexpr uint8_t kN = 0x08;
inline constexpr int kWShift = 4;

inline constexpr uint8_t kObuSequenceHeader = 1;
inline constexpr uint8_t kObuTemporalDelimiter = 2;
inline constexpr uint8_t kObuFrameHeader = 3;
inline constexpr uint8_t kObuTileGroup = 4;
inline constexpr uint8_t kObuMetadata = 5;
inline constexpr uint8_t kObuFrame = 6;
inline constexpr uint8_t kObuTileList = 8;
inline constexpr uint8_t kObuPadding = 15;

size_t Leb128Size(uint64_t value);
void WriteLeb128(uint64_t value, std::vector<uint8_t>& out);
// The value and the bytes it took; nothing when the input ends inside the number or it is longer
// than eight bytes.
std::optional<std::pair<uint64_t, size_t>> ReadLeb128(std::span<const uint8_t> data);
} // namespace Av1Rtp

// Splits one temporal unit (low-overhead OBUs as an encoder writes them) into RTP payloads.
class Av1RtpPacketizer {
public:
    // Payloads of at most maxPayloadSize bytes, in order; the last one ends the frame (marker bit).
    // Temporal delimiters, tile lists and padding are not sent. Empty, with a log line, when the unit
    // does not parse or maxPayloadSize leaves no room for data.
    static std::vector<std::vector<uint8_t>> Packetize(std::span<const uint8_t> temporalUnit, size_t maxPayloadSize);
};

// Reassembles temporal units from AV1 RTP payloads in sequence order. Frames that lost a packet or
// arrive malformed are dropped with a log line; after a drop only a frame that starts a coded video
// sequence is delivered. Thread: one caller at a time.
class Av1RtpDepacketizer {
public:
    struct Frame {
        // A temporal delimiter, then each OBU with its size field.
        std::vector<uint8_t> data;
        bool keyFrame = false;
        uint32_t rtpTimestamp = 0;
    };

    // Frames larger than this are refused: no encoder we talk to sends them.
    static constexpr size_t kMaxFrameSize = 16 * 1024 * 1024;

    // Feeds one packet's payload; a whole frame when this packet completed one.
    std::optional<Frame> Insert(std::span<const uint8_t> payload, uint16_t sequenceNumber, uint32_t rtpTimestamp,
                                bool marker);
    // True after a drop until the next key frame; the owner asks the sender for one.
    bool NeedsKeyFrame() const { return needKeyFrame_; }
    uint32_t DroppedFrames() const { return droppedFrames_; }

private:
    void Drop(const char* reason);
    bool AppendObu(std::span<const uint8_t> element);

    bool inFrame_ = false;
    bool broken_ = false; // the frame at frameTimestamp_ is being discarded up to its marker
    bool needKeyFrame_ = true;
    uint32_t frameTimestamp_ = 0;
    std::optional<uint16_t> lastSequence_;
    std::vector<uint8_t> fragment_; // an OBU element continued from the previous packet
    bool fragmentOpen_ = false;
    std::vector<uint8_t> frame_;
    bool sequenceHeader_ = false;
    bool reducedStillPicture_ = false;
    bool frameTypeKnown_ = false;
    bool keyFrameHeader_ = false;
    uint32_t droppedFrames_ = 0;
};

} // namespace Halvoren::RTC
