#pragma once

#include "config/JsonReading.h"

// Signalling messages are read with the shared JSON readers.
namespace Halvoren::JanusJson {

using namespace JsonReading;

// Logs that a handler found a message it cannot use; false, to be returned by the handler.
bool UnexpectedContent(const char* handler);

} // namespace Halvoren::JanusJson
