#pragma once

#include <set>
#include <string>
#include <vector>

#include "Interface.h"

// A stand-in for the GUI library's GUI_ functions: each records its call ("HandleLink(halvoren://x)")
// and throws a std::runtime_error when its name is among the failing ones.
namespace Halvoren::Test::GuiStub {

std::vector<std::string>& Calls();
// Names (without the GUI_ prefix) of the functions that throw.
std::set<std::string>& Failing();
// The table the last GUI_PresentQtApp received.
MacCallbacks& PresentedTable();
// What GUI_GetQtAppView answers; GUI_PresentQtApp places that X11 window into the parent it is given.
void SetView(unsigned long long window);
// What GUI_IsSettingsEnabled and GUI_HandleLink answer.
void SetSettingsEnabled(bool enabled);
void SetLinkTaken(bool taken);
void Reset();

} // namespace Halvoren::Test::GuiStub
