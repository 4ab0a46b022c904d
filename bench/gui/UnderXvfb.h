#pragma once

#include <QtGlobal>

#include <unistd.h>

#include <vector>

namespace Halvoren::Bench {

// A benchmark that needs an X display starts itself again under the tests' Xvfb (with openbox when
// it places windows) unless a display is set or it already runs there. Returns only when the program
// goes on here: true, or false when the script could not be started. The program's target defines
// HALVOREN_XVFB_SCRIPT. A screen ("WxH") larger than the script's own is asked for where windows need it.
inline bool RunUnderXvfbUnlessDisplayed(int argc, char** argv, bool windowManager, const char* screen = nullptr)
{
    if (qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("HALVOREN_UNDER_XVFB"))
        return true;
    qputenv("HALVOREN_UNDER_XVFB", "1");
    std::vector<char*> arguments{const_cast<char*>(HALVOREN_XVFB_SCRIPT)};
    if (windowManager)
        arguments.push_back(const_cast<char*>("--openbox"));
    if (screen) {
        arguments.push_back(const_cast<char*>("--screen"));
        arguments.push_back(const_cast<char*>(screen));
    }
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execv(HALVOREN_XVFB_SCRIPT, arguments.data());
    return false;
}

} // namespace Halvoren::Bench
