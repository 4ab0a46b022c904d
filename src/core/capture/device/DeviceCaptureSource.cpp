/*
 * Looks a device up by name in a list, comparing whole names without regard to case; the first
 * match wins and no match gives nullopt.
 */
#include "capture/device/DeviceCaptureSource.h"

#include <QString>

namespace Halvoren {

std::optional<DeviceCaptureSource> FindDeviceWithName(const std::vector<DeviceCaptureSource>& devices, const std::string& name)
{
    const QString wanted = QString::fromStdString(name);
    for (const auto& device : devices)
        if (QString::fromStdString(device.name).compare(wanted, Qt::CaseInsensitive) == 0)
            return device;
    return std::nullopt;
}

} // namespace Halvoren
