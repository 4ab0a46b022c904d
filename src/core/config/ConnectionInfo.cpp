#include "config/ConnectionInfo.h"

#include <QUuid>

#include "config/Configuration.h"
#include "platform/Platform.h"

extern "C" {
__attribute__((visibility("default"))) std::string connectionInfoHostname;
}

namespace Halvoren::Configuration {
namespace {

bool IsUsableTrackingId(const std::string& text)
{
    if (text.empty())
        return false;
    const QUuid uuid = QUuid::fromString(QString::fromStdString(text));
    return !uuid.isNull();
}

} // namespace

ConnectionInfo LoadConnectionInfo()
{
    ConnectionInfo info;
    info.hostname = !connectionInfoHostname.empty()
                        ? connectionInfoHostname
                        : GetPropertyString(ServerHostnameConfigKey, DefaultServerHostname);
    info.port = GetPropertyString(ServerPortConfigKey, DefaultServerPort);
    info.trackingId = GetPropertyString(DeviceTrackingIDConfigKey, {});
    if (!IsUsableTrackingId(info.trackingId)) {
        info.trackingId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
        SetPropertyString(DeviceTrackingIDConfigKey, info.trackingId);
    }
    info.userAgent = GetUserAgent();
    info.apiVersion = 2;
    return info;
}

void SaveConnectionInfo(const ConnectionInfo& info)
{
    SetPropertyString(ServerHostnameConfigKey, info.hostname);
    SetPropertyString(DeviceTrackingIDConfigKey, info.trackingId);
    SetPropertyString(ServerPortConfigKey, info.port);
}

std::string GetChatSupportURL()
{
    return GetPropertyString(SupportURLConfigKey, DefaultChatSupportURL);
}

} // namespace Halvoren::Configuration
