#include "TelemetryContext.h"

#include <QObject>
#include <QString>

#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "config/ConnectionInfo.h"
#include "room/RoomEnvironment.h"
#include "telemetry/Telemetry.h"

namespace Halvoren {

void FollowTelemetryContext(QObject* context)
{
    const auto backend = Backend::BackendAPIService::Instance();
    auto setHost = [] {
        const Configuration::ConnectionInfo info = Backend::BackendAPIService::Instance()->GetConnectionInfo();
        Telemetry::SetUpHostContext(info.hostname, QString::fromStdString(info.port).toInt());
    };
    // The user is named by the configured e-mail and display name alone, never by the account's ID.
    QObject::connect(backend.get(), &Backend::BackendAPIService::ConnectionInfoSaved, context, [setHost] {
        setHost();
        Telemetry::SetUpUserContext({}, {}, {});
    });
    // Direct: tokens may change on another thread, and a report in between must not name the old user.
    QObject::connect(backend->GetAuthProvider().get(), &Backend::AuthenticationProvider::AccessTokenChanged, context,
                     [] { Telemetry::ClearUserContext(); }, Qt::DirectConnection);
    RoomEnvironment::SetRoomEntryFailureReporter([] { Telemetry::ProcessEvent(EnterRoomEvent, false); });
    setHost();
}

} // namespace Halvoren
