#pragma once

#include <string>

// The core's diagnostics service: the user agent every HTTP and WebSocket client sends, and the
// description of the machine, the process and the network. Any thread may call these.
namespace Halvoren::Diagnostics {

// "Halvoren/<version> (Desktop; Linux <version>)"
std::string GetUserAgent();

} // namespace Halvoren::Diagnostics
