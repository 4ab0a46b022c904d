#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QVariant>

#include "backend/AccountEndpoints.h"
#include "backend/AuthToken.h"
#include "backend/BackendRequests.h"
#include "backend/ChatEndpoints.h"
#include "backend/ConnectivityLogEndpoints.h"
#include "backend/DAMEndpoints.h"
#include "backend/InviteEndpoints.h"
#include "backend/RecordingEndpoints.h"
#include "backend/RoomEndpoints.h"
#include "backend/RoomFeatureEndpoints.h"
#include "backend/SidecarEndpoints.h"
#include "backend/StreamKeyEndpoints.h"
#include "backend/WatermarkEndpoints.h"
#include "backend/DAMIntegrationType.h"
#include "backend/Auth0CredentialsEntity.h"
#include "backend/RoomConnectionInfo.h"
#include "backend/SidecarType.h"
#include "backend/model/PermissionsEntity.h"
#include "backend/model/RoomAccessEntity.h"
#include "backend/model/RoomEntities.h"
#include "backend/model/AccountEntities.h"
#include "backend/model/ChatMessageEntity.h"
#include "backend/model/DAMEntities.h"
#include "backend/model/RecordingEntities.h"
#include "backend/model/StatsWatermarkEntities.h"
#include "backend/PageEntity.h"
#include "config/ConnectionInfo.h"

class QDateTime;

namespace Halvoren {
struct RecordingSettingsEntity;
}

namespace Halvoren::HTTP {
class Client;
}

namespace Halvoren::Backend {

class AuthenticationProvider;
class AuthRequestAdapter;

// The process-wide client of the service's HTTPS JSON API: owns the HTTP client, the
// authentication provider and the connection information every address is built from
// (BackendRequests). Each endpoint family is a base class of its own in its own file; they all
// reach their requests through the one BackendRequests this service is.
// Created and used on the main thread (connection changes, SetAuthToken); endpoint calls and the
// getters may come from any thread (BackendRequests says which lock guards what). Everything
// else is the main thread's.
//
// Every endpoint call builds its path (identifiers from outside through EscapePathSegment),
// turns it into a URL with the builder of its family, sends it through the HTTP client and
// continues the response future synchronously with an envelope reader (ResponseParser.h).
class BackendAPIService : public QObject,
                          public virtual BackendRequests,
                          public AccountEndpoints,
                          public RoomEndpoints,
                          public RoomFeatureEndpoints,
                          public InviteEndpoints,
                          public RecordingEndpoints,
                          public WatermarkEndpoints,
                          public ConnectivityLogEndpoints,
                          public ChatEndpoints,
                          public StreamKeyEndpoints,
                          public SidecarEndpoints,
                          public DAMEndpoints {
    Q_OBJECT
public:
    BackendAPIService();
    ~BackendAPIService() override;

    // The process's instance, released with the application object (ServiceInstance.h).
    static std::shared_ptr<BackendAPIService> Instance();

    void SetAuthToken(const std::optional<Halvoren::Backend::AuthToken>& token);
    void ReloadConnectionConfig();
    void SaveConnectionInfo(const Configuration::ConnectionInfo& info, bool temporary);
    void OverrideConnectionInfo(const Configuration::ConnectionInfo& info);
    void CreateAuthRequestAdapter();

    std::shared_ptr<AuthenticationProvider> GetAuthProvider() const { return authProvider_; }

Q_SIGNALS:
    void ForceUpdate();
    void CredentialsExpired();
    // After SaveConnectionInfo adopted the information (those who report failures follow the host).
    void ConnectionInfoSaved();

private:
    // The token belongs to the host and port it was obtained for; adopting another drops it.
    void DropTokenOnHostSwitch(const Configuration::ConnectionInfo& next);

    std::shared_ptr<AuthenticationProvider> authProvider_;
    std::shared_ptr<AuthRequestAdapter> requestAdapter_;

    bool overriddenConnectionInfo_ = false;
    // Host and port the current token was obtained for; empty while none is held.
    std::optional<std::pair<std::string, std::string>> tokenOrigin_;
};

} // namespace Halvoren::Backend
