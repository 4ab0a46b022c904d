#pragma once

#include <optional>
#include <string>

// The fatal-signal handler of the reporting client. Arming opens the report file in advance, so the
// handler itself only formats into a stack buffer and calls write(2): nothing that allocates or
// locks. It writes "signal <number>\ntime <seconds>\n" and lets the signal end the process.
namespace Halvoren::Telemetry::CrashHandler {

// "<Logs folder>/crash-report"; empty while the data folder is unknown.
std::string ReportPath();
// Opens (empties) the report file and installs the handler for SIGSEGV, SIGABRT, SIGBUS, SIGFPE
// and SIGILL; false when the file cannot be opened.
bool Arm();
// Restores the handlers and removes the empty report file.
void Disarm();

struct CrashRecord {
    int signal = 0;
    long long time = 0;
};
// Reads and removes a report left by an earlier run. Nothing for no file or an empty one; a
// malformed one is logged and dropped.
std::optional<CrashRecord> TakePreviousReport();

} // namespace Halvoren::Telemetry::CrashHandler
