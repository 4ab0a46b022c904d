#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Halvoren::Test {

// The core's choice over the levels it hears: the loudest stream above the threshold, not excluded.
struct HeardLevels {
    bool operator()(std::string& speaker, const std::vector<std::string>& excludedIds)
    {
        excluded = excludedIds;
        double best = 0.0001;
        bool found = false;
        for (const auto& [id, level] : levels) {
            if (level > best && std::find(excludedIds.begin(), excludedIds.end(), id) == excludedIds.end()) {
                best = level;
                speaker = id;
                found = true;
            }
        }
        return found;
    }
    std::map<std::string, double> levels;
    std::vector<std::string> excluded;
};

} // namespace Halvoren::Test
