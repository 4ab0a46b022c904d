#pragma once

#include <cstddef>

namespace Halvoren::RTC::Gst {

// Every RTP packet we send stays within this size, headers included (the payloaders' MTU).
constexpr size_t kRtpPacketSize = 1200;

// What an encoder may put into one packet: the packet less the fixed RTP header and the largest
// header-extension block we add (the colour-space extension with HDR metadata: 4 + 1 + 28 bytes,
// padded to 36). H.264's single NAL unit mode depends on it: rtph264pay splits a unit that does
// not fit into fragmentation units, which that mode forbids.
constexpr size_t kMaxRtpPayloadSize = kRtpPacketSize - 12 - 36;

} // namespace Halvoren::RTC::Gst
