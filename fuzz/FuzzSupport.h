#pragma once

// What every fuzz target sets up once, before the first input: a temporary home (configuration, data
// and logs go there, never into the real one), the backend service pointed at a closed loopback port
// (nothing a parser triggers can reach a real host), an application object (sockets, timers and
// futures need one) and a log file that takes errors only (a log line per input slows the search).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <QCoreApplication>

#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "config/ConnectionInfo.h"
#include "log/Logger.h"
#include "platform/DataLocation.h"
#include "support/TestHome.h"

namespace Halvoren::Fuzz {

inline void Start()
{
    Test::SetUpTestHome();
    DataLocation::Get();
    Logger::SetFileLogLevel(Logger::Error);
    Configuration::SetPropertyString("HostServer", "127.0.0.1");
    Configuration::SetPropertyString("HostPort", "9");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Lives as long as the process; libFuzzer ends it with exit().
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
    Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
}

// Delivers what the input queued for the event loop (queued signals, deferred deletions).
inline void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline std::string Text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Splits the input at its first newline: a small selector or name, then the rest.
inline std::pair<std::string, std::string> SplitFirstLine(const uint8_t* data, size_t size)
{
    const std::string text = Text(data, size);
    const size_t end = text.find('\n');
    if (end == std::string::npos)
        return {std::string(), text};
    return {text.substr(0, end), text.substr(end + 1)};
}

} // namespace Halvoren::Fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Halvoren::Fuzz::Start();
    return 0;
}
