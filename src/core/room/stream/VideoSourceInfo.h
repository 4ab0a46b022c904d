#pragma once

#include <string>

namespace Halvoren {

// What a published stream carries, as its publisher describes it to the room.
struct VideoSourceInfo {
    std::string streamId;
    float frameRate = -1.0f;
    std::string sourceName;
};

} // namespace Halvoren
