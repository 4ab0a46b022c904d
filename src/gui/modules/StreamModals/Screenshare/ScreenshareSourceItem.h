#pragma once

#include <cstddef>
#include <functional>
#include <string>

// A screen or a window that can be shared, as the core lists it. Screens and windows are numbered
// apart, so a source is known by its kind and number together.
struct ScreenshareSourceKey {
    int sourceID = -1;
    bool isWindow = false;
    bool operator==(const ScreenshareSourceKey&) const = default;
};

struct ScreenshareSourceItem {
    int sourceID = -1;
    std::string name; // UTF-8
    bool isWindow = false;
    // The desktop's own picker stands behind this entry (a Wayland desktop's portal): what it shows is
    // known only once the desktop has been asked.
    bool chosenOnDesktop = false;

    ScreenshareSourceKey Key() const { return {sourceID, isWindow}; }
    bool operator==(const ScreenshareSourceItem&) const = default;
};

template <>
struct std::hash<ScreenshareSourceKey> {
    std::size_t operator()(const ScreenshareSourceKey& key) const noexcept
    {
        return std::hash<long long>()((static_cast<long long>(key.sourceID) << 1) | (key.isWindow ? 1 : 0));
    }
};
