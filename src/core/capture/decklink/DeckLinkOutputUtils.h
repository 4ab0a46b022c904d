#pragma once

#include "capture/decklink/DeckLinkInterfaces.h"
#include "colour/VideoColorCharacteristics.h"

#include <cstdint>
#include <memory>

namespace Halvoren {

class PlanarYUVFrameBuffer;
class VideoFrameTransformer;

// Fills a playout frame on the CPU: the transformer scales and colour-converts the room frame into
// an intermediate of the card frame's size (the picture keeps its aspect ratio), which is then
// packed into the card frame's layout: 8-bit 4:2:0 and 4:2:2 as '2vuy', 8-bit 4:4:4 as 'BGRA',
// 10-bit 4:2:0 and 4:2:2 as 'v210', 10-bit 4:4:4 as 'r210'. Packing runs on the shared pool.
namespace DeckLinkOutputUtils {

// False when something is missing, the source format is not 1 to 6, the card frame's layout is not
// the one for the source format, or the transformer fails.
bool ConvertFrameCPU(std::shared_ptr<VideoFrameTransformer> transformer, const std::shared_ptr<PlanarYUVFrameBuffer>& frame,
                     const VideoColorCharacteristics& sourceColor, IDeckLinkVideoFrame* target,
                     const VideoColorCharacteristics& targetColor, bool allowApproximateGamma);

// The card layout ConvertFrameCPU packs for a source format (1 to 6), 0 for any other.
BMDPixelFormat GetCPUPixelFormat(int sourceFormat);

// Planar 8-bit R, G, B (rows of stride bytes) into BGRA rows of width × 4 bytes, alpha 0.
void GBRPToBGRA(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int stride, uint8_t* target, int width,
                int height);

} // namespace DeckLinkOutputUtils
} // namespace Halvoren
