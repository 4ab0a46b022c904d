/*
 * Forwards application-wide requests to the GUI library's global functions, keeping no state
 * between calls.
 */
#include "HVQtContext.h"

#include "Interface.h"
#include "base/ExceptionCatching.h"

using HalvorenBase::Exception::tryCall;

void HVQtContext::createQtApp()
{
    tryCall([] { GUI_CreateQtApp(); });
}

void HVQtContext::destroyQtApp()
{
    tryCall([] { GUI_DestroyQtApp(); });
}

void HVQtContext::showAboutModal()
{
    tryCall([] { GUI_ShowAboutModal(); });
}

bool HVQtContext::settingsEnabled()
{
    // Set before the guarded call, so an exception there leaves false to return.
    bool enabled = false;
    tryCall([&] { enabled = GUI_IsSettingsEnabled(); });
    return enabled;
}

void HVQtContext::showSettingsModal()
{
    tryCall([] { GUI_ShowSettingsModal(); });
}
