#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One candidate window of the platform's window list.
struct AppIntegrationWindowInfo {
    QString owner;
    QString title;
    std::int64_t number = 0;
    double width = 0;
    double height = 0;
};

// The X11 window list the process monitor chooses from: owner by WM_CLASS, else the process behind
// _NET_WM_PID. Knows nothing of the monitor, which asks it on its polling thread.
class AppIntegrationsProcessMonitorX11 {
public:
    // In the window system's order.
    static std::vector<AppIntegrationWindowInfo> WindowList();
};
