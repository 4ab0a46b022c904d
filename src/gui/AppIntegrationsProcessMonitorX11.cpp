// The process monitor's window list from X11 through NativeWindowUtils.
#include "AppIntegrationsProcessMonitor.h"

#include "NativeWindowUtils.h"

AppIntegrationsProcessMonitorX11::~AppIntegrationsProcessMonitorX11()
{
    Stop();
}

std::vector<std::pair<AppIntegrationType, std::int64_t>> AppIntegrationsProcessMonitorX11::PollProcesses()
{
    std::vector<WindowInfo> list;
    for (const quint64 window : NativeWindowUtils::GetWindowList()) {
        const QRect bounds = NativeWindowUtils::GetRectFromWindowId(window);
        list.push_back({NativeWindowUtils::GetWindowOwner(window), NativeWindowUtils::GetWindowTitle(window),
                        static_cast<std::int64_t>(window), double(bounds.width()), double(bounds.height())});
    }
    return ChooseWindows(list);
}
