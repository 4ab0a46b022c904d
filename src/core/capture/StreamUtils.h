#pragma once

#include "capture/StreamTypes.h"

#include <string>

namespace Halvoren {

namespace StreamUtils {

std::string VideoResolutionToString(StreamVideoResolution resolution);

int GetResolutionHeight(StreamVideoResolution resolution);
StreamVideoResolution GetResolutionWithHeight(int height);
void GetDimensionsForResolution(StreamVideoResolution resolution, int& width, int& height);
StreamVideoResolution GetNearestResolutionForDimensions(int width, int height);

// Bits per second, the unit of the room connection's outgoing cap.
int GetDefaultBitRateForResolution(StreamVideoResolution resolution);
int GetDefaultBitRateForResolution(int width, int height);
// Kilobits per second, the default maximum that the source modals offer.
int GetDefaultBitRateForFormat(StreamPixelFormat format, int height);

CameraQualityPreset GetCameraQualityPreset(StreamVideoResolution resolution);
void GetCameraPropertiesFromQualityPreset(CameraQualityPreset preset, StreamVideoResolution& resolution,
                                          double& frameRate);

void ScaleResolutionProportionally(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight, int& width,
                                   int& height);

} // namespace StreamUtils
} // namespace Halvoren
