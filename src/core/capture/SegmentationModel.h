#pragma once

#include <cstddef>

namespace Halvoren {

// The person-segmentation network for background blur, ONNX, compiled in at build time from the
// selfie-segmentation model: input [1, 256, 256, 3] RGB in 0..1, output one 256 x 256 map, near 1 on
// the person. Empty when the build had no model; blur then passes frames through.
extern const unsigned char kSelfieSegmentationONNXModel[];
extern const size_t kSelfieSegmentationONNXModelSize;

} // namespace Halvoren
