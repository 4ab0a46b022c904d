#pragma once

#include <cstdint>
#include <string>

#include "room/StreamSettings.h"

namespace Halvoren {

enum class VideoCodec : int32_t { None = 0, VP8 = 1, VP9 = 2, AV1 = 3, H264 = 4, H265 = 5 };
enum class AudioCodec : int32_t { None = 0, Opus = 1, LPCM = 2 };

const char* GetVideoCodecName(VideoCodec codec);
const char* GetAudioCodecName(AudioCodec codec);

// Text changes of session descriptions before they are applied or sent, and the codecs of a
// received offer. Pure functions: a function that changes nothing leaves the text as it was.
namespace SDP {

void CorrectBundleGroup(std::string& sdp);
void CorrectAudioPayloadType(std::string& sdp);
void ReplaceTrackIDs(std::string& sdp, const std::string& streamId);
void MungeForStereoAudio(std::string& sdp);
// Janus starts its DTLS only once its own ICE has chosen a pair and silently drops any handshake record
// that comes earlier; as the DTLS client we would repeat our hello only after OpenSSL's one-second
// timer. As the server we leave the first message to Janus, which sends it when it is ready, as it
// already does for the streams we publish.
void AnswerAsDtlsServer(std::string& answer, const std::string& offer);

void MungeOutgoingOffer(std::string& sdp, StreamAudioChannelLayout layout);
void MungeIncomingOffer(std::string& sdp, const std::string& streamId);
void MungeOutgoingAnswer(std::string& answer, const std::string& offer);

VideoCodec FindVideoCodec(const std::string& sdp);
AudioCodec FindAudioCodec(const std::string& sdp);

} // namespace SDP
} // namespace Halvoren
