#pragma once

#include <string>

#include <QString>
#include <QUrl>

#include "backend/RoomConnectionInfo.h"
#include "config/ConnectionInfo.h"

namespace Halvoren::Backend {

// Whether the account's token may go to an address the service named outside its API: a room's
// signalling handshake, a sidecar's WebSocket. It goes only over the secure scheme given, and only
// to the hosts of the service's own environment:
// - its API host itself, on the API's port;
// - the names below the environment's domain (its media servers and sidecars), on the ports the
//   service names for them. The domain is the API host without its first label ("api.example.test"
//   gives "example.test"), or the API host itself when that would leave a public suffix
//   ("example.co.uk" stays itself) or a single label. The names of the deployment's other
//   environments (staging, QA, development) are never the service's, even below the domain;
// - for an API on a loopback address (the development service), that address on any port;
//   another address counts alone, with its port.
// Gives the reason for a refusal, empty when the token may go. Reentrant.
std::string TokenDestinationRefusal(const QUrl& url, const QString& scheme,
                                    const Configuration::ConnectionInfo& service);

// The same for a room's signalling WebSocket (wss), where a room the service places on its own
// premises names its own media server, which is taken at the service's word (still only over wss).
std::string SignalingTokenRefusal(const RoomConnectionInfo& room, const Configuration::ConnectionInfo& service);

} // namespace Halvoren::Backend
