#pragma once

// Settings that only a profile made for development sets (the run command's); each is off unless set.
namespace Halvoren::Configuration {

// A room link opened by the program goes through room access and the lobby into the room without
// waiting for the lobby's JOIN.
inline constexpr char EnterRoomFromLinkConfigKey[] = "DevelopmentEnterRoomFromLink";

} // namespace Halvoren::Configuration
