// A session description or candidate from the media server, whatever it holds: the SDP model and its
// text again, the description and candidate objects made from it, and every text change the room
// makes to offers and answers. A line "~~" splits the input into an offer and an answer; without one
// the input is both.
#include "fuzz/FuzzSupport.h"
#include "room/SDP.h"
#include "rtc/pc/SdpMessage.h"
#include "rtc/pc/SessionDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren;
    const std::string input = Fuzz::Text(data, size);
    const size_t split = input.find("\n~~\n");
    const std::string offer = split == std::string::npos ? input : input.substr(0, split);
    const std::string answer = split == std::string::npos ? input : input.substr(split + 4);

    const auto message = RTC::SdpMessage::Parse(offer);
    (void)message.ToString();
    (void)message.FirstIceCredentials();
    (void)message.AllFingerprints();
    std::map<size_t, std::vector<std::string>> replaced;
    for (size_t line = 0; line < message.lines.size(); line += 2)
        replaced[line] = {"a=x-fuzz"};
    (void)message.ToString(replaced);
    for (const auto& section : message.sections)
        for (int payloadType : {0, 96, 111, 127})
            (void)section.RtpMap(payloadType), (void)section.Fmtp(payloadType);

    for (auto type : {RTC::SdpType::kOffer, RTC::SdpType::kAnswer}) {
        RTC::SdpParseError error;
        if (auto description = RTC::CreateSessionDescription(type, offer, &error)) {
            std::string text;
            description->ToString(&text);
            for (size_t index = 0; index < description->number_of_mediasections(); ++index)
                (void)description->mid(index);
            if (auto candidate = RTC::CreateIceCandidate("0", 0, answer, &error))
                description->AddCandidate(candidate.get());
            (void)description->Clone();
        }
    }
    RTC::SdpParseError error;
    (void)RTC::ValidIceCandidate(answer, &error);

    std::string changed = offer;
    SDP::MungeIncomingOffer(changed, "alice|5a1c");
    changed = offer;
    SDP::MungeOutgoingOffer(changed, StreamAudioChannelLayout5_1);
    changed = offer;
    SDP::MungeOutgoingOffer(changed, StreamAudioChannelLayoutStereo);
    changed = answer;
    SDP::MungeOutgoingAnswer(changed, offer);
    changed = answer;
    SDP::AnswerAsDtlsServer(changed, offer);
    changed = offer;
    SDP::CorrectBundleGroup(changed);
    SDP::CorrectAudioPayloadType(changed);
    SDP::ReplaceTrackIDs(changed, "bob|7e2f");
    SDP::MungeForStereoAudio(changed);
    (void)SDP::FindVideoCodec(offer);
    (void)SDP::FindAudioCodec(offer);
    return 0;
}
