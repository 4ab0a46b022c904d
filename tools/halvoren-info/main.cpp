// Starts the core the way the application does and prints what it found: where its data and log
// live. Useful on a new machine before the application itself is there.
#include <cstdio>

#include <QCoreApplication>

#include "log/Logger.h"
#include "platform/DataLocation.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Halvoren");
    qInstallMessageHandler(Halvoren::Logger::LogQtMessage);
    LOG(Halvoren::Logger::Info, "Info", "Halvoren core %s", HALVOREN_VERSION);
    std::printf("Data directory: %s\n", Halvoren::GetAppDataPath().c_str());
    std::printf("Log file: %s\n", Halvoren::Logger::GetLogFilePath().c_str());
    return 0;
}
