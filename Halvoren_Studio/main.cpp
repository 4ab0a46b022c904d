// Halvoren: the desktop program. It creates the GUI library's application, presents its main window
// (top-level, or inside the X11 window given with --parent=<window id>), hands a link given on the
// command line to it, and runs the event loop.
#include <QCoreApplication>
#include <QString>
#include <cstring>
#include <string>

#include "Interface.h"
#include "ShellCallbacks.h"
#include "log/Logger.h"
#include "platform/ProcessExit.h"

namespace {

// A developer's more detailed log file: HALVOREN_LOG_LEVEL=debug (or verbose) before the start.
void ApplyLogLevelFromEnvironment()
{
    const QByteArray level = qgetenv("HALVOREN_LOG_LEVEL").toLower();
    if (level == "debug")
        Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Debug);
    else if (level == "verbose")
        Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Verbose);
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long long parent = 0;
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--parent=", 0) == 0)
            parent = std::stoull(argument.substr(9), nullptr, 0);
        else if (argument.rfind("--", 0) != 0)
            link = argument;
    }
    ApplyLogLevelFromEnvironment();
    GUI_CreateQtApp();
    int result = 0;
    {
        ShellCallbacks shell;
        // Before presentation a link waits as the pending one and the main window starts with it.
        if (!link.empty())
            GUI_HandleLink(link.c_str());
        GUI_PresentQtApp(reinterpret_cast<const void*>(static_cast<quintptr>(parent)), shell.Table());
        shell.WatchMainWindow();
        result = QCoreApplication::exec();
    }
    GUI_DestroyQtApp();
    Halvoren::ExitWithoutLibraryTeardown(result);
}
