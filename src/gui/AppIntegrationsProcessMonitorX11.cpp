// The process monitor's window list from X11 through NativeWindowUtils.
#include "AppIntegrationsProcessMonitorX11.h"

#include "NativeWindowUtils.h"

std::vector<AppIntegrationWindowInfo> AppIntegrationsProcessMonitorX11::WindowList()
{
    std::vector<AppIntegrationWindowInfo> list;
    for (const quint64 window : NativeWindowUtils::GetWindowList()) {
        const QRect bounds = NativeWindowUtils::GetRectFromWindowId(window);
        list.push_back({NativeWindowUtils::GetWindowOwner(window), NativeWindowUtils::GetWindowTitle(window),
                        static_cast<std::int64_t>(window), double(bounds.width()), double(bounds.height())});
    }
    return list;
}
