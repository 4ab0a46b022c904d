#pragma once

#include <string>

namespace Halvoren::Backend {

// The setting naming a PEM file of a development certificate authority (a local stand-in for the
// service). Unset in every normal run; never added to the system's store.
inline constexpr char DevelopmentCertificateAuthorityConfigKey[] = "DevelopmentCertificateAuthority";

// Adds the authority that the setting names to this process's default TLS configuration (each file
// once), so the service's HTTPS and WebSocket connections made afterwards accept it. Returns whether
// it is trusted; a named file that holds no certificate is logged and ignored.
bool TrustDevelopmentCertificateAuthority();

} // namespace Halvoren::Backend
