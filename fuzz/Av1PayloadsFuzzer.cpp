// AV1 RTP payloads, whatever they hold, through the depacketizer in order. The input is a run of
// packets, each a two-byte little-endian length, a byte whose low bit is the marker and whose next
// bits skip sequence numbers (a lost packet), then the payload. A frame that comes out is packetized
// again, as a relay would.
#include <span>

#include "fuzz/FuzzSupport.h"
#include "rtc/codecs/Av1RtpPacketizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren::RTC;
    Av1RtpDepacketizer depacketizer;
    uint16_t sequence = 65530; // wraps within the first few packets
    uint32_t timestamp = 90000;
    size_t at = 0;
    while (at + 3 <= size) {
        const size_t length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 3);
        const uint8_t flags = data[at + 2];
        const std::span<const uint8_t> payload(data + at + 3, length);
        at += 3 + length;
        sequence = uint16_t(sequence + 1 + ((flags >> 1) & 3));
        const bool marker = flags & 1;
        if (auto frame = depacketizer.Insert(payload, sequence, timestamp, marker))
            (void)Av1RtpPacketizer::Packetize(frame->data, 1200);
        (void)depacketizer.NeedsKeyFrame();
        if (marker)
            timestamp += 3000;
    }
    (void)Av1Rtp::ReadLeb128(std::span<const uint8_t>(data, size));
    (void)Av1RtpPacketizer::Packetize(std::span<const uint8_t>(data, size), 1 + size % 1300);
    return 0;
}
