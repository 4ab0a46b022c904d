/*
 * Leaves a small text report when a fatal signal ends the process, and reads it back in a later
 * run. Arm opens the file and publishes its descriptor before installing the handler, which then
 * needs only that descriptor and a stack buffer. TakePreviousReport has to run before Arm, because
 * Arm truncates the same file. Disarm undoes Arm in reverse and deletes the file.
 */
#include "telemetry/CrashHandler.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "log/Logger.h"
#include "platform/DataLocation.h"

namespace Halvoren::Telemetry::CrashHandler {
namespace {

constexpr char kCategory[] = "Telemetry";
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Read by the handler: plain values, set before it is installed.
volatile sig_atomic_t reportFd = -1;

// Appends the decimal digits of value at out; returns the end.
char* AppendNumber(char* out, long long value)
{
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the most negative long long correct, where a plain
    // minus would overflow.
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    // Digits come out last first: 120 is stored as 0, 2, 1 and then copied backwards. The do loop
    // makes zero yield one digit.
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (negative)
        *out++ = '-';
    while (count)
        *out++ = digits[--count];
    return out;
}

char* AppendText(char* out, const char* text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

void OnFatalSignal(int signal)
{
    const int fd = reportFd;
    if (fd >= 0) {
        // The longest text is 45 characters: 7 for "signal ", 11 for an int, 6 for the time label,
        // 20 for a long long and a final newline. AppendText and AppendNumber check no bounds, so
        // recount before adding fields.
        char buffer[96];
        char* end = AppendText(buffer, "signal ");
        end = AppendNumber(end, signal);
        end = AppendText(end, "\ntime ");
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        end = AppendNumber(end, now.tv_sec);
        *end++ = '\n';
        const char* from = buffer;
        // write may accept only part of the text, so the loop continues from where it stopped; an
        // error or zero ends it.
        while (from < end) {
            const ssize_t written = write(fd, from, end - from);
            if (written <= 0)
                break;
            from += written;
        }
    }
    // SA_RESETHAND put the default action back: the signal, delivered again once this returns,
    // ends the process as it would have.
    raise(signal);
}

} // namespace

std::string ReportPath()
{
    GetAppDataPath();
    const std::string dir = Logger::GetLogsDir();
    // The name is joined on directly, so the folder string has to end in its own separator.
    return dir.empty() ? std::string() : dir + "crash-report";
}

bool Arm()
{
    const std::string path = ReportPath();
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        LOG(Logger::Error, kCategory, "Cannot open crash report file %s", path.c_str());
        return false;
    }
    // When armed twice, the new descriptor is published before the old one is closed, so the
    // handler does not pick up a closed one.
    const int previous = reportFd;
    reportFd = fd;
    if (previous >= 0)
        close(previous);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
    return true;
}

void Disarm()
{
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    const int fd = reportFd;
    reportFd = -1;
    // Without an armed file nothing is deleted, so a report from an earlier run survives.
    if (fd < 0)
        return;
    close(fd);
    const std::string path = ReportPath();
    if (!path.empty())
        unlink(path.c_str());
}

std::optional<CrashRecord> TakePreviousReport()
{
    const std::string path = ReportPath();
    if (path.empty())
        return std::nullopt;
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    // Removed before parsing, so a malformed report is met only once.
    unlink(path.c_str());
    const std::string content = text.str();
    if (content.empty())
        return std::nullopt;
    CrashRecord record;
    std::istringstream fields(content);
    std::string signalWord, timeWord;
    // "signal 11\ntime 1700000000\n" gives signal 11 and time 1700000000. Both labels must match
    // and the signal must be positive.
    if (!(fields >> signalWord >> record.signal >> timeWord >> record.time) || signalWord != "signal"
        || timeWord != "time" || record.signal <= 0) {
        LOG(Logger::Error, kCategory, "Dropped an unreadable crash report (%zu bytes)", content.size());
        return std::nullopt;
    }
    return record;
}

} // namespace Halvoren::Telemetry::CrashHandler
