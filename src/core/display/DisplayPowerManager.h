#pragma once

#include <memory>

namespace Halvoren {

// Keeps the display awake while the user watches a live room. GUI thread only: the instance and
// the flag are not locked.
class DisplayPowerManager {
public:
    static std::shared_ptr<DisplayPowerManager> Instance();

    virtual ~DisplayPowerManager() = default;
    virtual void SetBlockingDisplaySleep(bool block) = 0;
    virtual bool IsBlockingDisplaySleep() const = 0;
};

} // namespace Halvoren
