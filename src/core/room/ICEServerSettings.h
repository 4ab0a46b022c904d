#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rtc/pc/PeerConnectionInterface.h"

namespace Halvoren {

using ICEServers = std::vector<RTC::PeerConnectionInterface::IceServer>;

// The STUN server a room connection uses when the configuration names none.
ICEServers DefaultICEServers();

// The ICE servers of the setting's text: a JSON array of objects with "urls" (a string or an array of
// strings, each "stun:", "turn:" or "turns:"), and for TURN "username" and "credential"; [] means none.
// An entry that is not of this form is logged and left out; text that is no JSON array gives no value.
std::optional<ICEServers> ParseICEServers(const std::string& text);

// The room connections' ICE servers from the configuration; the default when it names none or its
// value does not parse (which is logged).
ICEServers ConfiguredICEServers();

} // namespace Halvoren
