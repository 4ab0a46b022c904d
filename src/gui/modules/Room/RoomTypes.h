#pragma once

#include <cstdint>
#include <string>

// The session's room mode; the documents' RoomMode enumeration uses the same numbers.
enum class RoomMode : int32_t {
    Conference = 0,
    StreamOnly = 1,
    ViewOnly = 2,
    Recording = 3,
};

// type: 0 a room of the service, 2 a presenter room.
struct RoomOptions {
    int32_t type = 0;
    RoomMode mode = RoomMode::Conference;
    int32_t recordingLayout = 0;
    int32_t maxThumbnails = 25;

    bool operator==(const RoomOptions&) const = default;
};

struct RoomInfo {
    std::string id;
    std::string hash;
    std::string name;
    std::string link;
    std::string organizationId;
    std::string owner;
    bool isPublic = false;
    bool isLocked = false;
};
