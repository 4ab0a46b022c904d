#pragma once

#include <string>

namespace Halvoren::NoiseSuppressionModels {

// The noise-suppression network in the RNNoise text format of FFmpeg's "arnndn" filter.
const std::string& GetArnndnStdModel();

} // namespace Halvoren::NoiseSuppressionModels
