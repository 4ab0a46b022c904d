#include "DesktopServices.h"

#include "NativeUICaller.h"

namespace DesktopServices {

void StartUpdater(bool updateRequired)
{
    if (updateRequired)
        NativeUICaller::Instance()->SetForceUpdateRequired();
}

} // namespace DesktopServices
