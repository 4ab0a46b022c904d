#pragma once

#include <memory>

namespace Halvoren {

namespace RTC {
class VideoDecoderFactory;
class VideoEncoderFactory;
}

// The video codec factories handed to the peer-connection factory. The order of their adapters is the
// order of the formats in our offers, and decides which adapter serves a format several would accept.
// Each call makes a new, stateless factory owned by the caller.
std::unique_ptr<RTC::VideoEncoderFactory> CreateVideoEncoderFactory();
std::unique_ptr<RTC::VideoDecoderFactory> CreateVideoDecoderFactory();

} // namespace Halvoren
