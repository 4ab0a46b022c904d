#pragma once

#include <cstdint>
#include <string>

#include "capture/editor/OVLTypes.h"
#include "capture/editor/TessalineSyncRecords.h"
#include "video/StreamVideoFrame.h"

namespace Halvoren::OVLUtils {

// Formats and names of the editor channels. Pure, any thread.
OVLPixelFormat GetPixelFormat(TessalineSync::PixelFormat fourCC);
StreamPixelFormat GetStreamPixelFormat(OVLPixelFormat format);
int BitDepthForPixelFormat(OVLPixelFormat format);
std::string PixelFormatName(OVLPixelFormat format);
OVLAudioSampleFormat GetAudioSampleFormat(TessalineSync::AudioSampleFormat code);
size_t GetAudioSampleSizeBytes(TessalineSync::AudioSampleFormat code);
std::string AudioSampleFormatToString(OVLAudioSampleFormat format);

OVLMetadata GetMetadata(const TessalineSync::StreamMetadata& record);
OVLVideoMetadata GetVideoMetadata(const TessalineSync::VideoFrameMetadata& header);
OVLAudioMetadata GetAudioMetadata(const TessalineSync::AudioSegmentMetadata& header);

// One received frame (rows top first, |height| × rowBytes bytes at data) as a planar frame for the
// transformer: V210 as 10-bit 4:2:2, RX30 as planar 10-bit RGB, BGRA and UYVY wrapped. Null for other
// formats and for a frame whose rows are too short for its width (or, for V210, not whole groups).
// The 10-bit unpacking runs in bands of rows on the transformer's pool when there is one.
StreamVideoFrame::Ref ConvertOVLVideoFrameToPlanar(const TessalineSync::VideoFrame& frame);

// An editor frame before conversion is not exported; converted frames are, by the capture.
void ExportOVLFrame(const TessalineSync::VideoFrame& frame, const std::string& fileName);

} // namespace Halvoren::OVLUtils
