#pragma once

#include <string>

namespace Halvoren::Diagnostics::Report {

std::string GetUserAgent();
// The running kernel's version number ("6.1.0" of "6.1.0-18-amd64").
std::string GetShortOSVersion();

} // namespace Halvoren::Diagnostics::Report
