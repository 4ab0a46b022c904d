/*
 * Converts AV1 temporal units to RTP payloads and back. Sending strips the size field from each
 * OBU it carries, packs the OBUs into packets under a one-byte aggregation header and splits those
 * that do not fit. Receiving takes packets in sequence order, rejoins split OBUs in fragment_,
 * restores the size fields and collects the OBUs in frame_ until the marker packet. A loss or a
 * malformed packet discards the frame, and output then resumes only at a key frame. Both
 * directions leave out the same OBU types.
 */
#include "rtc/codecs/Av1RtpPacketizer.h"

#include "log/Logger.h"

#include <algorithm>

namespace Halvoren::RTC {

namespace {

constexpr const char* kCategory = "Codec";
constexpr uint8_t kObuHasSize = 0x02;
constexpr uint8_t kObuHasExtension = 0x04;
constexpr uint8_t kObuForbidden = 0x80;

uint8_t ObuType(uint8_t header)
{
    return (header >> 3) & 0x0F;
}

bool NotSent(uint8_t type)
{
    return type == Av1Rtp::kObuTemporalDelimiter || type == Av1Rtp::kObuTileList || type == Av1Rtp::kObuPadding;
}

struct Obu {
    uint8_t header = 0;
    std::optional<uint8_t> extension;
    std::span<const uint8_t> payload;
};

// An OBU at the start of data: its header, its payload (to its size field, or to the end of data
// without one) and the bytes it took in total.
std::optional<std::pair<Obu, size_t>> ReadObu(std::span<const uint8_t> data)
{
    if (data.empty() || (data[0] & kObuForbidden))
        return std::nullopt;
    Obu obu;
    obu.header = data[0];
    size_t pos = 1;
    if (obu.header & kObuHasExtension) {
        if (data.size() < 2)
            return std::nullopt;
        obu.extension = data[1];
        pos = 2;
    }
    size_t payloadSize = data.size() - pos;
    if (obu.header & kObuHasSize) {
        const auto size = Av1Rtp::ReadLeb128(data.subspan(pos));
        if (!size)
            return std::nullopt;
        pos += size->second;
        // Compared with what is left rather than added to pos first, so a huge declared size
        // cannot overflow the sum.
        if (size->first > data.size() - pos)
            return std::nullopt;
        payloadSize = size_t(size->first);
    }
    obu.payload = data.subspan(pos, payloadSize);
    return std::make_pair(obu, pos + payloadSize);
}

} // namespace

size_t Av1Rtp::Leb128Size(uint64_t value)
{
    size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

void Av1Rtp::WriteLeb128(uint64_t value, std::vector<uint8_t>& out)
{
    // The low seven bits go first, with the top bit set while more follow: 300 becomes 0xAC 0x02,
    // and 0 is a single zero byte.
    while (value >= 0x80) {
        out.push_back(uint8_t(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

std::optional<std::pair<uint64_t, size_t>> Av1Rtp::ReadLeb128(std::span<const uint8_t> data)
{
    uint64_t value = 0;
    // At most eight bytes are read, so the shift stays at 49 or less; a value that has not ended
    // by then, or by the end of data, gives nullopt.
    for (size_t i = 0; i < data.size() && i < 8; ++i) {
        value |= uint64_t(data[i] & 0x7F) << (7 * i);
        if (!(data[i] & 0x80))
            return std::make_pair(value, i + 1);
    }
    return std::nullopt;
}

// ---- Av1RtpPacketizer

std::vector<std::vector<uint8_t>> Av1RtpPacketizer::Packetize(std::span<const uint8_t> temporalUnit, size_t maxPayloadSize)
{
    // Room for the aggregation header, a one-byte length and one byte of data.
    if (maxPayloadSize < 3) {
        LOG(Halvoren::Logger::Error, kCategory, "AV1 payload size %s is too small", std::to_string(maxPayloadSize).c_str());
        return {};
    }
    // Elements: each OBU without its size field.
    std::vector<std::vector<uint8_t>> elements;
    bool sequenceHeader = false;
    for (size_t pos = 0; pos < temporalUnit.size();) {
        const auto obu = ReadObu(temporalUnit.subspan(pos));
        if (!obu) {
            LOG(Halvoren::Logger::Error, kCategory, "AV1 frame does not parse at byte %s", std::to_string(pos).c_str());
            return {};
        }
        pos += obu->second;
        const uint8_t type = ObuType(obu->first.header);
        if (NotSent(type))
            continue;
        sequenceHeader |= type == Av1Rtp::kObuSequenceHeader;
        // The size field would repeat what the packet layout tells; AppendObu puts it back. An
        // element has at least its header byte, so the packing loop always has something to place.
        std::vector<uint8_t> element {uint8_t(obu->first.header & ~kObuHasSize)};
        if (obu->first.extension)
            element.push_back(*obu->first.extension);
        element.insert(element.end(), obu->first.payload.begin(), obu->first.payload.end());
        elements.push_back(std::move(element));
    }

    std::vector<std::vector<uint8_t>> packets;
    std::vector<std::span<const uint8_t>> pieces;
    const size_t capacity = maxPayloadSize - 1;
    size_t used = 0;
    bool continues = false; // the packet being filled starts with the rest of an OBU
    auto flush = [&](bool toBeContinued) {
        const size_t count = pieces.size();
        uint8_t header = uint8_t((continues ? Av1Rtp::kZ : 0) | (toBeContinued ? Av1Rtp::kY : 0));
        // Up to three elements are counted in the header, and the last goes without a length
        // because it runs to the packet's end. With more, the count stays 0 and every element
        // carries its length.
        if (count <= 3)
            header |= uint8_t(count << Av1Rtp::kWShift);
        if (packets.empty() && sequenceHeader)
            header |= Av1Rtp::kN;
        std::vector<uint8_t> packet {header};
        for (size_t i = 0; i < count; ++i) {
            if (count > 3 || i + 1 < count)
                Av1Rtp::WriteLeb128(pieces[i].size(), packet);
            packet.insert(packet.end(), pieces[i].begin(), pieces[i].end());
        }
        packets.push_back(std::move(packet));
        pieces.clear();
        used = 0;
        continues = toBeContinued;
    };
    for (const auto& element : elements) {
        size_t offset = 0;
        while (offset < element.size()) {
            const size_t remaining = element.size() - offset;
            const size_t room = capacity - used;
            // The length is budgeted even though the last element may go without it, because it is
            // not yet known whether another will follow.
            if (Av1Rtp::Leb128Size(remaining) + remaining <= room) {
                pieces.emplace_back(element.data() + offset, remaining);
                used += Av1Rtp::Leb128Size(remaining) + remaining;
                break;
            }
            // For a maxPayloadSize of 1200 an empty packet has room for 1199, the length takes 2
            // bytes and the fragment is 1197. An element of 3000 bytes thus goes out as 1197, 1197
            // and 606, flagged Y, then Z and Y, then Z.
            size_t fragment = room > Av1Rtp::Leb128Size(room) ? room - Av1Rtp::Leb128Size(room) : 0;
            while (fragment > 0 && Av1Rtp::Leb128Size(fragment) + fragment > room)
                --fragment;
            // Reached only when earlier elements nearly filled the packet: an empty one has at
            // least 2 bytes of room, enough for a fragment of 1. The element has not been started
            // yet, so the flushed packet is not marked as continued.
            if (fragment == 0) {
                flush(false);
                continue;
            }
            // The fragment is shorter than what remains, or the whole rest would have fitted
            // above, so another piece always follows the Y flag.
            pieces.emplace_back(element.data() + offset, fragment);
            offset += fragment;
            flush(true);
        }
    }
    if (!pieces.empty())
        flush(false);
    return packets;
}

// ---- Av1RtpDepacketizer

void Av1RtpDepacketizer::Drop(const char* reason)
{
    LOG(Halvoren::Logger::Warning, kCategory, "Dropping AV1 frame: %s", reason);
    ++droppedFrames_;
    inFrame_ = false;
    // Makes Insert ignore the rest of this frame's packets; where the drop happens at a frame
    // boundary, Insert clears it again.
    broken_ = true;
    needKeyFrame_ = true;
    fragment_.clear();
    fragmentOpen_ = false;
    frame_.clear();
}

bool Av1RtpDepacketizer::AppendObu(std::span<const uint8_t> element)
{
    const auto obu = ReadObu(element);
    if (!obu)
        return false;
    const uint8_t type = ObuType(obu->first.header);
    if (NotSent(type))
        return true;
    const auto& payload = obu->first.payload;
    if (type == Av1Rtp::kObuSequenceHeader && !payload.empty()) {
        sequenceHeader_ = true;
        reducedStillPicture_ = payload[0] & 0x08;
    }
    // Only the first frame header decides, as later ones in the unit may belong to other frames.
    // Without a reduced header, 0x10 reads as a key frame and 0x30 as an inter frame.
    if ((type == Av1Rtp::kObuFrame || type == Av1Rtp::kObuFrameHeader) && !frameTypeKnown_ && !payload.empty()) {
        frameTypeKnown_ = true;
        // show_existing_frame, then frame_type (0 is a key frame); a reduced header is always a key frame.
        keyFrameHeader_ = reducedStillPicture_ || (!(payload[0] & 0x80) && ((payload[0] >> 5) & 0x03) == 0);
    }
    frame_.push_back(uint8_t(obu->first.header | kObuHasSize));
    if (obu->first.extension)
        frame_.push_back(*obu->first.extension);
    Av1Rtp::WriteLeb128(payload.size(), frame_);
    frame_.insert(frame_.end(), payload.begin(), payload.end());
    return true;
}

std::optional<Av1RtpDepacketizer::Frame> Av1RtpDepacketizer::Insert(std::span<const uint8_t> payload, uint16_t sequenceNumber,
                                                                    uint32_t rtpTimestamp, bool marker)
{
    if (lastSequence_ && sequenceNumber == *lastSequence_)
        return std::nullopt; // a duplicate
    // The cast makes 0 the successor of 65535. A reordered packet also counts as a loss, so
    // packets have to come in order.
    const bool lost = lastSequence_ && sequenceNumber != uint16_t(*lastSequence_ + 1);
    lastSequence_ = sequenceNumber;
    if (lost) {
        if (inFrame_) {
            Drop("a packet was lost");
        } else if (!needKeyFrame_) {
            LOG(Halvoren::Logger::Warning, kCategory, "%s", "AV1 packets lost between frames, waiting for a key frame");
            needKeyFrame_ = true;
        }
    }
    // The rest of a dropped frame is skipped up to its marker; a new timestamp shows that the
    // marker was missed and that this packet belongs to another frame.
    if (broken_) {
        if (rtpTimestamp == frameTimestamp_) {
            if (marker)
                broken_ = false;
            return std::nullopt;
        }
        broken_ = false;
    }
    if (inFrame_ && rtpTimestamp != frameTimestamp_) {
        Drop("the frame ended without its last packet");
        // This packet belongs to the next frame and is still to be read, so only the wait for a
        // key frame remains.
        broken_ = false;
    }
    frameTimestamp_ = rtpTimestamp;
    if (payload.empty()) {
        Drop("empty payload");
        return std::nullopt;
    }
    const uint8_t header = payload[0];
    const bool z = header & Av1Rtp::kZ;
    const bool y = header & Av1Rtp::kY;
    const size_t w = (header >> Av1Rtp::kWShift) & 0x03;
    if (!inFrame_) {
        if (z) {
            Drop("a fragment without its start");
            return std::nullopt;
        }
        inFrame_ = true;
        // The packetizer leaves the temporal delimiter out, so each frame begins with a fresh one:
        // its header and a size of 0.
        frame_.assign({uint8_t(Av1Rtp::kObuTemporalDelimiter << 3 | kObuHasSize), 0});
        sequenceHeader_ = false;
        reducedStillPicture_ = false;
        frameTypeKnown_ = false;
        keyFrameHeader_ = false;
    } else if (z != fragmentOpen_) {
        Drop(z ? "a fragment without its start" : "an OBU without its end");
        return std::nullopt;
    }
    size_t pos = 1;
    size_t index = 0;
    while (pos < payload.size()) {
        ++index;
        if (w != 0 && index > w) {
            Drop("more OBU elements than the header counts");
            return std::nullopt;
        }
        // Without a length the element runs to the end of the packet; that holds only for the last
        // one of a nonzero count.
        size_t length = payload.size() - pos;
        if (w == 0 || index < w) {
            const auto leb = Av1Rtp::ReadLeb128(payload.subspan(pos));
            if (!leb) {
                Drop("truncated OBU element length");
                return std::nullopt;
            }
            pos += leb->second;
            if (leb->first > payload.size() - pos) {
                Drop("OBU element longer than the packet");
                return std::nullopt;
            }
            length = size_t(leb->first);
        }
        const auto element = payload.subspan(pos, length);
        pos += length;
        const bool first = index == 1;
        const bool last = pos >= payload.size();
        if (first && z) {
            fragment_.insert(fragment_.end(), element.begin(), element.end());
            if (fragment_.size() > kMaxFrameSize) {
                Drop("OBU larger than any frame");
                return std::nullopt;
            }
            // A packet from the middle of an OBU: its only element both continues and is
            // continued, so the fragment stays open for the next packet.
            if (last && y)
                continue;
            fragmentOpen_ = false;
            const bool ok = AppendObu(fragment_);
            fragment_.clear();
            if (!ok) {
                Drop("malformed OBU");
                return std::nullopt;
            }
        } else if (last && y) {
            fragment_.assign(element.begin(), element.end());
            fragmentOpen_ = true;
        } else if (!AppendObu(element)) {
            Drop("malformed OBU");
            return std::nullopt;
        }
        if (frame_.size() > kMaxFrameSize) {
            Drop("frame larger than any encoder sends");
            return std::nullopt;
        }
    }
    if (w != 0 && index != w) {
        Drop("fewer OBU elements than the header counts");
        return std::nullopt;
    }
    if (y && !fragmentOpen_) {
        Drop("continued OBU element missing");
        return std::nullopt;
    }
    if (!marker)
        return std::nullopt;
    inFrame_ = false;
    if (fragmentOpen_) {
        Drop("the frame ends inside an OBU");
        broken_ = false;
        return std::nullopt;
    }
    Frame frame;
    // Both are required, because a decoder cannot start at a key frame without the sequence
    // header.
    frame.keyFrame = sequenceHeader_ && keyFrameHeader_;
    frame.rtpTimestamp = rtpTimestamp;
    frame.data = std::move(frame_);
    frame_.clear();
    // The frame is complete but may build on pictures that were lost, so it counts as dropped and
    // the wait goes on.
    if (needKeyFrame_ && !frame.keyFrame) {
        ++droppedFrames_;
        LOG(Halvoren::Logger::Debug, kCategory, "%s", "AV1 delta frame dropped while waiting for a key frame");
        return std::nullopt;
    }
    needKeyFrame_ = false;
    return frame;
}

} // namespace Halvoren::RTC
