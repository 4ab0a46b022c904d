#include "diagnostics/Report.h"

#include <sys/utsname.h>

namespace Halvoren::Diagnostics::Report {

std::string GetShortOSVersion()
{
    utsname name {};
    if (uname(&name) != 0)
        return {};
    const std::string release = name.release;
    const size_t end = release.find_first_not_of("0123456789.");
    std::string version = release.substr(0, end);
    return version.empty() ? release : version;
}

std::string GetUserAgent()
{
    std::string agent = "Halvoren/";
    agent.append(HALVOREN_VERSION).append(" (Desktop; Linux ").append(GetShortOSVersion()).append(")");
    return agent;
}

} // namespace Halvoren::Diagnostics::Report
