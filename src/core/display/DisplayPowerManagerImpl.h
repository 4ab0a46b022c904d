#pragma once

#include <cstdint>

#include <QString>

#include "display/DisplayPowerManager.h"

namespace Halvoren {

// Backed by the session bus's screen-saver inhibition (org.freedesktop.ScreenSaver): the cookie
// it returns stands for the held assertion. GUI thread only.
class DisplayPowerManagerImpl : public DisplayPowerManager {
public:
    static constexpr const char* kService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

    DisplayPowerManagerImpl() = default;
    ~DisplayPowerManagerImpl() override;

    void SetBlockingDisplaySleep(bool block) override;
    bool IsBlockingDisplaySleep() const override { return blocking_; }

private:
    uint32_t assertionID_ = 0;
    bool blocking_ = false;
};

} // namespace Halvoren
