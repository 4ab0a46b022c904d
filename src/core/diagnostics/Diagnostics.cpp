#include "diagnostics/Diagnostics.h"

#include "diagnostics/Report.h"

namespace Halvoren::Diagnostics {

std::string GetUserAgent()
{
    return Report::GetUserAgent();
}

} // namespace Halvoren::Diagnostics
