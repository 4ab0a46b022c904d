#pragma once

// What every fuzz target sets up once, before the first input: a temporary home (configuration, data
// and logs go there, never into the real one), the backend service pointed at a closed loopback port
// (nothing a parser triggers can reach a real host), an application object (sockets, timers and
// futures need one) and a log file that takes errors only (a log line per input slows the search).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>

#include "backend/BackendAPIService.h"
#include "backend/transport/Client.h"
#include "config/Configuration.h"
#include "config/ConnectionInfo.h"
#include "log/Logger.h"
#include "platform/DataLocation.h"
#include "support/TestHome.h"

namespace Halvoren::Fuzz {

// libFuzzer ends the process with exit(), the application object still alive, so the backend's network
// access manager and its HTTP thread live on into the exit handlers, which run in the reverse order of
// their registration. Qt's network globals are made on the first request, after the application, and so
// were torn down under the HTTP thread while it still worked on the last inputs' requests. One request at
// start makes those globals before the handler below is registered, so the handler runs first and ends
// the thread while they exist.
inline void StopNetworkThreadAtExit()
{
    auto backend = Backend::BackendAPIService::Instance();
    QFuture<Backend::DAMSidecarEntity> refused = backend->GetDAMSidecarData("fuzz-warm-up");
    const QDeadlineTimer deadline(10000);
    while (!refused.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::atexit([] {
        // Quits the manager's thread and waits for it.
        Backend::BackendAPIService::Instance()->GetHttpClient()->GetNetworkManager()->clearConnectionCache();
    });
}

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
    StopNetworkThreadAtExit();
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
