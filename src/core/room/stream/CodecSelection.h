#pragma once

#include <string>
#include <vector>

#include "audio/AudioTypes.h"
#include "room/SDP.h"
#include "rtc/pc/RtpParameters.h"
#include "video/StreamPixelFormat.h"

// Which of the sender's codec capabilities a stream may be sent with: exactly the chosen codec and
// profile, so no other codec, retransmission or redundancy entry is offered. Pure functions; the
// choices are logged under "Codec".
namespace Halvoren {

std::string GetVP9ProfileString(StreamPixelFormat pixelFormat);
std::string GetAV1ProfileString(StreamPixelFormat pixelFormat);
std::string GetAVCProfileLevelIDString(StreamPixelFormat pixelFormat);
std::string GetHEVCProfileIDString(StreamPixelFormat pixelFormat);

namespace CodecSelection {

std::vector<RTC::RtpCodecCapability> MatchVideo(const std::vector<RTC::RtpCodecCapability>& capabilities, VideoCodec codec,
                                                StreamPixelFormat pixelFormat);
// A sample rate of 0 means 48000 Hz, a layout of no channels means stereo.
std::vector<RTC::RtpCodecCapability> MatchAudio(const std::vector<RTC::RtpCodecCapability>& capabilities, AudioCodec codec,
                                                StreamAudioSampleRate sampleRate, StreamAudioChannelLayout channelLayout);

} // namespace CodecSelection
} // namespace Halvoren
