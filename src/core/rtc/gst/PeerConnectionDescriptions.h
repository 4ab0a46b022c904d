#pragma once

#include "rtc/pc/PeerConnectionInterface.h"

#include <map>
#include <string>

namespace Halvoren::RTC::Gst {

class PeerConnection;

// A peer connection's session descriptions: offers and answers made from webrtcbin's and completed with
// what webrtcbin leaves out (msid lines, the senders' fmtp, the offered NACK, fresh ICE credentials on a
// restart), descriptions applied, and remote tracks made of what the remote description says.
//
// Threads: as its connection; the descriptions themselves and the transceivers stay the connection's,
// under its mutex_, which also guards remoteStreams_.
class PeerConnectionDescriptions {
public:
    explicit PeerConnectionDescriptions(PeerConnection& connection) : connection_(connection) {}

    void CreateOffer(CreateSessionDescriptionObserver* observer, const PeerConnectionInterface::RTCOfferAnswerOptions& options);
    void CreateAnswer(CreateSessionDescriptionObserver* observer, const PeerConnectionInterface::RTCOfferAnswerOptions& options);
    void SetDescription(bool local, SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc);
    void OnRemoteDescriptionApplied();

private:
    void CreateDescription(bool offer, CreateSessionDescriptionObserver* observer, bool iceRestart);

    PeerConnection& connection_;
    std::map<std::string, scoped_refptr<MediaStreamInterface>> remoteStreams_;
};

} // namespace Halvoren::RTC::Gst
