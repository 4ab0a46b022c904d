/*
 * Turns an integration into its address segment; values other than FrameIO yield "box".
 */
#include "backend/DAMIntegrationType.h"

namespace Halvoren::Backend {

std::string GetIntegrationsApiName(DAMIntegrationType type)
{
    return type == DAMIntegrationType::FrameIO ? "frameio" : "box";
}

} // namespace Halvoren::Backend
