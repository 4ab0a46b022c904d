#pragma once

#include <QDateTime>
#include <QJsonObject>

namespace Halvoren::Fixtures {

// One named case of a fixture file: the files hold one JSON object mapping case names to the objects
// that the service sends. A missing file or case fails the running test.
QJsonObject Load(const char* file, const char* name);

// The local time that an ISO 8601 text with a zone names.
QDateTime LocalTime(const char* isoText);

} // namespace Halvoren::Fixtures
