#pragma once

#include <cstdint>
#include <string>

namespace Halvoren::Backend {

// The kinds of cloud sidecar the service provisions for a room.
enum class SidecarType : std::int32_t {
    AppShareBrowserContainer = 0,
};

// The "type" a start request sends; empty for a value outside the enumeration.
inline std::string SidecarTypeToString(SidecarType type)
{
    return type == SidecarType::AppShareBrowserContainer ? "app-share-browser-container" : std::string();
}

} // namespace Halvoren::Backend
