#pragma once

#include <cstdint>
#include <string>

#include "capture/StreamSettings.h"

namespace Halvoren {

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
