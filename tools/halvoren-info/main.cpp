// Starts the core the way the application does and prints what it finds: the data directory and
// log file, the connection settings and user agent, the platform checks and the system
// information that the application logs at start. Useful on a new machine before the application
// itself is there; --json prints the system information alone, as one JSON object; --devices lists
// the cameras, microphones, audio outputs and screens with the indexes the core knows them by.
#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QFutureWatcher>
#include <iostream>
#include <nlohmann/json.hpp>

#include "config/ConnectionInfo.h"
#include "diagnostics/Diagnostics.h"
#include "diagnostics/Report.h"
#include "log/Logger.h"
#include "platform/DataLocation.h"
#include "platform/Platform.h"
#include "room/Console.h"

using nlohmann::json;
namespace Report = Halvoren::Diagnostics::Report;

namespace {

json SystemInformation()
{
    const std::pair<const char*, void (*)(json&)> sections[] = {
        {"app", Report::GetAppInfo},       {"system", Report::GetSystemInfo}, {"cpu", Report::GetCPUInfo},
        {"gpu", Report::GetGPUInfo},       {"memory", Report::GetMemoryInfo}, {"disk", Report::GetDiskInfo},
        {"connection", Report::GetConnectionInfo},
    };
    json all = json::object();
    for (const auto& [name, section] : sections) {
        json info = json::object();
        section(info);
        all[name] = info;
    }
    return all;
}

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Halvoren");
    // The data folder is fixed first: the log file goes under it.
    Halvoren::DataLocation::Get();
    qInstallMessageHandler(Halvoren::Logger::LogQtMessage);
    const bool jsonOnly = argc > 1 && std::strcmp(argv[1], "--json") == 0;
    if (argc > 1 && std::strcmp(argv[1], "--devices") == 0) {
        // The screens arrive after the call returns: run the event loop until they are out.
        QFutureWatcher<void> screens;
        QObject::connect(&screens, &QFutureWatcher<void>::finished, &app, &QCoreApplication::quit);
        screens.setFuture(
            Halvoren::Console::ListDevices(Halvoren::Console::SystemDevices(), std::cout, std::cerr));
        return app.exec();
    }
    if (jsonOnly) {
        std::printf("%s\n", SystemInformation().dump(4, ' ', false, json::error_handler_t::replace).c_str());
        return 0;
    }

    LOG(Halvoren::Logger::Info, "Info", "Halvoren core %s", HALVOREN_VERSION);
    Halvoren::Diagnostics::LogSystemInfo();
    const auto connection = Halvoren::Configuration::LoadConnectionInfo();

    std::printf("Halvoren core %s\n\n", HALVOREN_VERSION);
    std::printf("Data directory:  %s\n", Halvoren::GetAppDataPath().c_str());
    std::printf("Log file:        %s\n", Halvoren::Logger::GetLogFilePath().c_str());
    std::printf("Service:         https://%s:%s (API v%d)\n", connection.hostname.c_str(), connection.port.c_str(),
                connection.apiVersion);
    std::printf("User agent:      %s\n", connection.userAgent.c_str());
    std::printf("Device tracking: %s\n\n", connection.trackingId.c_str());

    std::printf("Sandboxed:                %s\n", YesNo(Halvoren::IsSandboxed()));
    std::printf("Screen capture:           %s\n", YesNo(Halvoren::IsScreenRecordingAllowed()));
    std::printf("Desktop audio capture:    %s\n", YesNo(Halvoren::AllowsDesktopAudioCapture()));
    std::printf("Wide-colour screen share: %s\n", YesNo(Halvoren::AllowsWCGDesktopCapture()));
    std::printf("HDR screen share:         %s\n\n", YesNo(Halvoren::AllowsHDRDesktopCapture()));

    std::printf("System information:\n%s\n",
                SystemInformation().dump(4, ' ', false, json::error_handler_t::replace).c_str());
    return 0;
}
