// The AV1 RTP payload both ways: byte tables of what we send, round trips over every packet size
// down to the smallest, and hostile payloads that must be dropped with a log line.
#include "rtc/codecs/Av1RtpPacketizer.h"
#include "support/LogTail.h"

#include <gtest/gtest.h>

#include <random>

using namespace Halvoren::RTC;
using Bytes = std::vector<uint8_t>;

namespace {

// An OBU as an encoder writes it: header with the size flag, the leb128 size, the payload.
Bytes Obu(uint8_t type, const Bytes& payload, std::optional<uint8_t> extension = std::nullopt)
{
    // The header byte holds the type from bit 3 up, 0x02 for the size flag and 0x04 for an
    // extension byte, so a frame OBU without extension starts with 0x32. The tables below expect
    // it on the wire as 0x30, with the size flag cleared.
    Bytes out {uint8_t(type << 3 | 0x02 | (extension ? 0x04 : 0))};
    if (extension)
        out.push_back(*extension);
    // The size counts the payload alone, not the header or the extension byte.
    Av1Rtp::WriteLeb128(payload.size(), out);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Plain concatenation makes a valid temporal unit, because the size field inside each OBU marks
// where the next one begins.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Counts up from `first` and wraps past 255, so neighbouring bytes differ and a fragment that is
// lost, repeated or out of order changes the result.
Bytes Filled(size_t size, uint8_t first)
{
    Bytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(first + i);
    return out;
}

// Encodes to 0x12 0x00, an OBU without payload. The packetizer leaves it out of the packets and
// the depacketizer puts it back at the head of the frame.
const Bytes kTemporalDelimiter = Obu(Av1Rtp::kObuTemporalDelimiter, {});
const Bytes kSequenceHeader = Obu(Av1Rtp::kObuSequenceHeader, {0x00, 0x00, 0x05});
// A frame OBU whose header says key frame (show_existing_frame 0, frame_type 0), and one that says inter.
Bytes KeyFrameObu(size_t size) { Bytes p = Filled(size, 1); p[0] = 0x10; return Obu(Av1Rtp::kObuFrame, p); }
// 0x30 puts frame_type 1 into bits 5 and 6, which 0x10 above leaves at zero; bit 4, show_frame, is
// set in both. `size` must be at least 1, because the first payload byte is overwritten.
Bytes InterFrameObu(size_t size) { Bytes p = Filled(size, 1); p[0] = 0x30; return Obu(Av1Rtp::kObuFrame, p); }

// Stands in for the network between packetizer and depacketizer. The sequence number, the
// timestamp and the depacketizer's state carry over from one Send to the next, so the order of the
// calls matters to a test.
struct Feed {
    Av1RtpDepacketizer depacketizer;
    uint16_t sequence = 1000;
    uint32_t timestamp = 90000;
    std::vector<Av1RtpDepacketizer::Frame> frames;

    // Delivers one temporal unit: its packets share a timestamp and the last one carries the
    // marker. `skip` is the index of a packet to lose.
    void Send(const std::vector<Bytes>& packets, std::optional<size_t> skip = std::nullopt)
    {
        for (size_t i = 0; i < packets.size(); ++i) {
            // Taken before the skip test, so a lost packet still uses up its number and the
            // depacketizer sees a gap.
            const uint16_t seq = sequence++;
            if (skip && *skip == i)
                continue;
            if (auto frame = depacketizer.Insert(packets[i], seq, timestamp, i + 1 == packets.size()))
                frames.push_back(std::move(*frame));
        }
        // One frame at 30 frames a second on the 90 kHz RTP clock.
        timestamp += 3000;
    }
};

} // namespace

TEST(Av1RtpPacketizer, Leb128)
{
    // 300 has 0x2C in its low seven bits, written as 0xAC with the continuation bit, and then 300
    // >> 7 = 2. 127 and 128 sit on either side of the step to a second byte.
    const std::vector<std::pair<uint64_t, Bytes>> table {
        {0, {0x00}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}}, {16384, {0x80, 0x80, 0x01}},
    };
    for (const auto& [value, bytes] : table) {
        Bytes written;
        Av1Rtp::WriteLeb128(value, written);
        EXPECT_EQ(written, bytes) << value;
        EXPECT_EQ(Av1Rtp::Leb128Size(value), bytes.size()) << value;
        const auto read = Av1Rtp::ReadLeb128(bytes);
        ASSERT_TRUE(read) << value;
        EXPECT_EQ(read->first, value);
        EXPECT_EQ(read->second, bytes.size());
    }
    // Refused are a continuation bit with nothing after it, an empty input, and nine continued
    // bytes where AV1 allows eight at most.
    EXPECT_FALSE(Av1Rtp::ReadLeb128(Bytes {0x80}));
    EXPECT_FALSE(Av1Rtp::ReadLeb128(Bytes {}));
    EXPECT_FALSE(Av1Rtp::ReadLeb128(Bytes(9, 0x80)));
}

TEST(Av1RtpPacketizer, PayloadBytes)
{
    struct Case {
        const char* name;
        Bytes temporalUnit;
        size_t maxPayload;
        std::vector<Bytes> packets;
    };
    // With its header byte this makes an OBU of 11 bytes, which the limit of 6 below splits into
    // 4, 4 and 3.
    const Bytes big = Filled(10, 0x40);
    // The first byte of an expected packet is the aggregation header: 0x80 is Z (continues an OBU
    // from the packet before), 0x40 is Y (goes on in the next), 0x30 holds W, the element count,
    // and 0x08 is N. With W set, the last element has no length; with W=0 they all have one. So
    // 0x28 is W=2 with N, and 0xD0 is Z, Y and W=1.
    const std::vector<Case> table {
        {"one OBU: W=1, no length, delimiter dropped",
         Join({kTemporalDelimiter, Obu(Av1Rtp::kObuFrame, {1, 2, 3})}), 1200, {{0x10, 0x30, 1, 2, 3}}},
        {"sequence header starts a sequence: N, W=2, first element with length",
         Join({kTemporalDelimiter, kSequenceHeader, Obu(Av1Rtp::kObuFrame, {1, 2, 3})}), 1200,
         {{0x28, 0x04, 0x08, 0x00, 0x00, 0x05, 0x30, 1, 2, 3}}},
        {"four OBUs: W=0, every element with length; padding and tile lists not sent",
         Join({Obu(Av1Rtp::kObuMetadata, {9}), Obu(Av1Rtp::kObuPadding, {0, 0}), Obu(Av1Rtp::kObuFrameHeader, {7}),
               Obu(Av1Rtp::kObuTileList, {5}), Obu(Av1Rtp::kObuTileGroup, {1}), Obu(Av1Rtp::kObuTileGroup, {2})}),
         1200, {{0x00, 0x02, 0x28, 9, 0x02, 0x18, 7, 0x02, 0x20, 1, 0x02, 0x20, 2}}},
        {"extension byte kept, size flag cleared",
         Obu(Av1Rtp::kObuFrame, {1, 2}, 0x28), 1200, {{0x10, 0x34, 0x28, 1, 2}}},
        {"an OBU over three packets: Y, then Z and Y, then Z",
         Obu(Av1Rtp::kObuFrame, big), 6,
         {{0x50, 0x30, 0x40, 0x41, 0x42}, {0xD0, 0x43, 0x44, 0x45, 0x46}, {0x90, 0x47, 0x48, 0x49}}},
        {"the smallest payload: one byte of OBU per packet",
         Obu(Av1Rtp::kObuFrame, {1, 2}), 3, {{0x50, 0x30}, {0xD0, 1}, {0x90, 2}}},
        {"two OBUs split at a packet edge without fragmenting",
         Join({Obu(Av1Rtp::kObuFrameHeader, {1, 2}), Obu(Av1Rtp::kObuTileGroup, {3, 4})}), 5,
         {{0x10, 0x18, 1, 2}, {0x10, 0x20, 3, 4}}},
    };
    for (const auto& c : table) {
        EXPECT_EQ(Av1RtpPacketizer::Packetize(c.temporalUnit, c.maxPayload), c.packets) << c.name;
    }
}

TEST(Av1RtpPacketizer, LongLengthsAndRefusals)
{
    // 300-byte elements need two-byte lengths; three of them still fit W=3.
    const Bytes unit = Join({Obu(Av1Rtp::kObuTileGroup, Filled(299, 0)), Obu(Av1Rtp::kObuTileGroup, Filled(299, 1)),
                             Obu(Av1Rtp::kObuTileGroup, Filled(299, 2))});
    // Without its size field each OBU is an element of 300 bytes, one of header and 299 of
    // payload.
    const auto packets = Av1RtpPacketizer::Packetize(unit, 1200);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0][0], 0x30);
    EXPECT_EQ(Bytes(packets[0].begin() + 1, packets[0].begin() + 3), (Bytes {0xAC, 0x02}));
    // The aggregation header, two elements with a two-byte length and the last without one: 1 +
    // 604 + 300 = 905.
    EXPECT_EQ(packets[0].size(), 1 + 2 * (2 + 300) + 300u);

    Halvoren::Test::LogTail log;
    // One less than the smallest limit in the tables, 3. A refusal is an empty list, not a packet
    // above the limit.
    EXPECT_TRUE(Av1RtpPacketizer::Packetize(unit, 2).empty());
    EXPECT_TRUE(Av1RtpPacketizer::Packetize(Bytes {0x32, 0x05, 1, 2}, 1200).empty()); // size beyond the data
    EXPECT_TRUE(Av1RtpPacketizer::Packetize(Bytes {0xB2, 0x00}, 1200).empty());       // forbidden bit
    EXPECT_TRUE(log.Contains("AV1 frame does not parse"));
}

TEST(Av1RtpPacketizer, RoundTripAtEveryPacketSize)
{
    // The fixed seed makes a failure repeat with the same bytes.
    std::mt19937 random(7);
    auto randomBytes = [&](size_t size) {
        Bytes out(size);
        for (auto& b : out)
            b = uint8_t(random());
        return out;
    };
    Bytes key = KeyFrameObu(700);
    const Bytes unit = Join({kTemporalDelimiter, kSequenceHeader, Obu(Av1Rtp::kObuMetadata, randomBytes(3)), key,
                             Obu(Av1Rtp::kObuTileGroup, randomBytes(130), 0x10), Obu(Av1Rtp::kObuTileGroup, randomBytes(1))});
    // The smallest limits fragment nearly everything, and 5000 takes the whole unit in one packet.
    // Those from 127 to 133 lie around the step to a two-byte length and around the first tile
    // group, which is 132 bytes as an element: header, extension and 130 of payload.
    for (size_t maxPayload : {3, 4, 5, 6, 7, 127, 128, 129, 130, 131, 132, 133, 700, 1200, 5000}) {
        const auto packets = Av1RtpPacketizer::Packetize(unit, maxPayload);
        ASSERT_FALSE(packets.empty()) << maxPayload;
        for (const auto& packet : packets)
            EXPECT_LE(packet.size(), maxPayload);
        Feed feed;
        feed.Send(packets);
        ASSERT_EQ(feed.frames.size(), 1u) << maxPayload;
        // Equal to the input byte for byte, so the delimiter and the size fields that were not
        // sent have been restored.
        EXPECT_EQ(feed.frames[0].data, unit) << maxPayload;
        EXPECT_TRUE(feed.frames[0].keyFrame);
        EXPECT_EQ(feed.frames[0].rtpTimestamp, 90000u);
    }
}

TEST(Av1RtpDepacketizer, LossWaitsForTheNextKeyFrame)
{
    const Bytes keyUnit = Join({kTemporalDelimiter, kSequenceHeader, KeyFrameObu(300)});
    const Bytes deltaUnit = Join({kTemporalDelimiter, InterFrameObu(300)});
    // One depacketizer lives through the whole test, and the frame counts below add up across the
    // sends.
    Feed feed;
    feed.Send(Av1RtpPacketizer::Packetize(deltaUnit, 100)); // nothing decodable before a key frame
    EXPECT_TRUE(feed.frames.empty());
    feed.Send(Av1RtpPacketizer::Packetize(keyUnit, 100));
    feed.Send(Av1RtpPacketizer::Packetize(deltaUnit, 100));
    ASSERT_EQ(feed.frames.size(), 2u);
    EXPECT_TRUE(feed.frames[0].keyFrame);
    EXPECT_FALSE(feed.frames[1].keyFrame);
    EXPECT_FALSE(feed.depacketizer.NeedsKeyFrame());

    Halvoren::Test::LogTail log;
    feed.Send(Av1RtpPacketizer::Packetize(deltaUnit, 100), 1); // middle packet lost
    EXPECT_TRUE(log.Contains("Dropping AV1 frame: a packet was lost"));
    EXPECT_TRUE(feed.depacketizer.NeedsKeyFrame());
    // Arrives complete, yet must yield nothing while the depacketizer waits for a key frame.
    feed.Send(Av1RtpPacketizer::Packetize(deltaUnit, 100)); // refers to the lost frame
    feed.Send(Av1RtpPacketizer::Packetize(deltaUnit, 100), 0); // first packet lost: the rest is no frame
    EXPECT_EQ(feed.frames.size(), 2u);
    // A key frame that is only a sequence header away from a delta frame is no key frame.
    feed.Send(Av1RtpPacketizer::Packetize(Join({kSequenceHeader, InterFrameObu(10)}), 100));
    EXPECT_EQ(feed.frames.size(), 2u);
    feed.Send(Av1RtpPacketizer::Packetize(keyUnit, 100));
    ASSERT_EQ(feed.frames.size(), 3u);
    EXPECT_TRUE(feed.frames[2].keyFrame);
}

TEST(Av1RtpDepacketizer, HostilePayloadsAreDropped)
{
    struct Case {
        const char* name;
        std::vector<Bytes> packets; // the last one carries the marker
        const char* logged;
    };
    // `logged` is the part of the log line after the common prefix. The absurd length is five
    // leb128 bytes that decode to 0xFFFFFFFF, which a bounds check adding it to an offset in 32
    // bits would miss.
    const std::vector<Case> table {
        {"empty payload", {{}}, "empty payload"},
        {"truncated length", {{0x00, 0x80}}, "truncated OBU element length"},
        {"length beyond the packet", {{0x00, 0x05, 0x30, 1}}, "OBU element longer than the packet"},
        {"absurd length", {{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x30}}, "OBU element longer than the packet"},
        {"fragment without start", {{0x90, 0x30, 1, 2}}, "a fragment without its start"},
        {"W counts more elements than sent", {{0x30, 0x02, 0x30, 1}}, "fewer OBU elements than the header counts"},
        {"forbidden bit", {{0x10, 0xB0, 1}}, "malformed OBU"},
        {"extension flag without extension", {{0x10, 0x34}}, "malformed OBU"},
        {"frame ends inside an OBU", {{0x50, 0x30, 1}}, "the frame ends inside an OBU"},
        {"continuation missing", {{0x50, 0x30, 1}, {0x10, 0x30, 1}}, "an OBU without its end"},
    };
    const Bytes keyUnit = Join({kTemporalDelimiter, kSequenceHeader, KeyFrameObu(50)});
    for (const auto& c : table) {
        // A new log and a new feed for each case, so a line or a state left by an earlier case
        // can't make this one pass.
        Halvoren::Test::LogTail log;
        Feed feed;
        feed.Send(c.packets);
        EXPECT_TRUE(feed.frames.empty()) << c.name;
        EXPECT_TRUE(log.Contains(std::string("Dropping AV1 frame: ") + c.logged)) << c.name << "\n" << log.Text();
        // The same depacketizer continues here, so leftovers of the dropped payload would show up
        // in this frame's bytes.
        feed.Send(Av1RtpPacketizer::Packetize(keyUnit, 1200)); // and the stream goes on
        ASSERT_EQ(feed.frames.size(), 1u) << c.name;
        EXPECT_EQ(feed.frames[0].data, keyUnit) << c.name;
    }
}

TEST(Av1RtpDepacketizer, EndlessFragmentIsCutOff)
{
    Halvoren::Test::LogTail log;
    Av1RtpDepacketizer depacketizer;
    Bytes packet(1200, 0x55);
    packet[0] = 0x50; // W=1, Y
    packet[1] = 0x30;
    uint16_t seq = 0;
    ASSERT_FALSE(depacketizer.Insert(packet, seq++, 1, false));
    packet[0] = 0xD0; // Z, Y
    // A packet adds 1199 bytes to the OBU. The division rounds down, and the 2 added make sure the
    // total passes the cap.
    const size_t needed = Av1RtpDepacketizer::kMaxFrameSize / (packet.size() - 1) + 2;
    // The numbers run without a gap and the marker stays off, so neither loss nor a frame's end
    // can cause the drop; the size has to.
    for (size_t i = 0; i < needed; ++i)
        ASSERT_FALSE(depacketizer.Insert(packet, seq++, 1, false));
    EXPECT_TRUE(log.Contains("Dropping AV1 frame: OBU larger than any frame"));
    // Still one, although the loop sends more of the same frame after the cap is passed.
    EXPECT_EQ(depacketizer.DroppedFrames(), 1u);
}
