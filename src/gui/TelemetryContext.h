#pragma once

class QObject;

namespace Halvoren {

// Keeps the failure reports' context in step with the rest of the application: the backend host and
// the configured user whenever the connection information is saved, no user once the session's tokens
// change, and a failed room entry counted as one. The connections live as long as context. GUI thread.
void FollowTelemetryContext(QObject* context);

} // namespace Halvoren
