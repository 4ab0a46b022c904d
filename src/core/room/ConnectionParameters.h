#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/AuthToken.h"

namespace Halvoren {

// Where the signalling server is. serverKind 0: the service's own media servers; 2: a presenter
// room on a generic video-room server; 3: a generic video room; 1: attached without a plug-in.
struct ServerConnectionParameters {
    std::string host;
    std::string port;
    std::string signalingUrl;
    int32_t serverKind = 0;
};

// The signed-in user's connection to a room on the own servers.
struct TokenConnectionParameters {
    std::optional<Backend::AuthToken> authToken;
};

// A publish-only connection identified by a stream key.
struct StreamKeyConnectionParameters {
    std::string streamKey;
    std::string deviceId;
    std::string typeSuffixTrigger;
    std::string typeSuffix;
};

// A room on a generic video-room server.
struct GenericJanusVideoRoomParameters {
    std::string signalingUrl;
    std::string apiToken;
    std::string roomId;
    std::string pin;
};

struct SubscriptionOptions {
    bool subscribe = true;
    bool secondOption = true;
    bool thirdOption = true;
};

// Which media of one stream are to flow; an unset value leaves that medium unchanged.
struct StreamComponentConfiguration {
    std::optional<bool> video;
    std::optional<bool> audio;
};

} // namespace Halvoren
