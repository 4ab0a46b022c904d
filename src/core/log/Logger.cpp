/*
 * Filters messages by two thresholds, formats them, hands them to syslog when /dev/log is writable
 * and writes them as lines to the run's log file. The file is opened lazily: a line first has the
 * provider fix the data folder, then cleans up old files, opens the new one and writes. While the
 * folder is unknown, lines queue in earlyLines, up to a limit, until SetDataFolder writes them
 * out. Where both are held, openFileMutex is taken before dataFolderMutex, and code running under
 * openFileMutex must not log, since Log locks it too.
 */
#include "log/Logger.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMessageLogContext>
#include <QString>

#include "log/LogDataFolder.h"

std::map<std::string, Halvoren::Logger::Channel> loggers;
std::mutex loggersMutex;

namespace Halvoren {
namespace {

// Includes the terminating zero, so a message keeps at most 8191 characters and vsnprintf cuts the
// rest.
constexpr size_t kMessageBufferSize = 8192;
constexpr double kMaxLogFileAgeDays = 10.0;
constexpr int kMaxSameSecondRuns = 100;
// Lines logged before the data folder is known; more than a start-up writes.
constexpr size_t kMaxEarlyLines = 1000;

// Constant-initialized, so a provider stored while another file's globals are being constructed is
// not overwritten later.
std::atomic<LogDataFolderProvider> dataFolderProvider {nullptr};

// Called outside openFileMutex: the provider hands the folder back through SetDataFolder. Lines it
// logs itself while it makes the folder wait with the early ones.
void FixDataFolder(bool known)
{
    // Per thread, because the provider may log on the thread it runs on: without the flag that
    // line would enter the provider again before its first run has ended.
    thread_local bool fixing = false;
    const LogDataFolderProvider provider = dataFolderProvider.load(std::memory_order_acquire);
    if (known || !provider || fixing)
        return;
    fixing = true;
    provider();
    fixing = false;
}

// Read by every message on any thread while the settings may change them; a message that races a
// change may go by the old threshold, so nothing stronger than relaxed order is needed.
std::atomic<Logger::Level> consoleLogLevel{static_cast<Logger::Level>(0)};
std::atomic<Logger::Level> fileLogLevel{Logger::Info};

int SyslogPriority(int level)
{
    switch (level) {
    case Logger::Error:
    case Logger::Warning:
        return LOG_ERR;
    case Logger::Info:
        return LOG_INFO;
    default:
        return LOG_DEBUG;
    }
}

// syslog(3) reconnects on every call when no log daemon listens, which would make every line
// cost a failed connect; without /dev/log the system-log channel is simply off.
bool SystemLogAvailable()
{
    static const bool available = access("/dev/log", W_OK) == 0;
    return available;
}

void OpenSystemLog()
{
    // openlog keeps the pointer it is given instead of copying the text, so the string must
    // outlive the syslog calls and not change once set. GetLogger calls this with loggersMutex
    // held, which guards the string.
    static std::string ident;
    if (!ident.empty())
        return;
    // The first channel fixes the name: logging before the QCoreApplication exists leaves
    // "halvoren" for the whole run.
    ident = QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty()
                ? QCoreApplication::applicationName().toStdString()
                : std::string("halvoren");
    openlog(ident.c_str(), LOG_PID, LOG_USER);
}

void WriteToSystemLog(const Logger::Channel* channel, int level, const char* message)
{
    if (!channel || !SystemLogAvailable())
        return;
    const int priority = SyslogPriority(level);
    if (!(setlogmask(0) & LOG_MASK(priority)))
        return;
    syslog(priority, "[%s] %s", channel->category.c_str(), message);
}

// The file line's time stamp, as FormatTimestamp(time, "%FT%T", true) gives it; the date and time
// of day are formatted once per second and thread, since the file sink runs for every line.
void AppendFileTimestamp(std::string& line, Logger::TimePoint time)
{
    thread_local std::chrono::seconds cachedSecond{-1};
    thread_local char cachedText[64];
    thread_local size_t cachedLength = 0;
    const auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(time);
    if (cachedLength == 0 || seconds.time_since_epoch() != cachedSecond) {
        const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
        std::tm local{};
        localtime_r(&t, &local);
        cachedLength = strftime(cachedText, sizeof cachedText, "%FT%T", &local);
        cachedSecond = seconds.time_since_epoch();
    }
    line.append(cachedText, cachedLength);
    // Digits are filled in from the right and padded with zeros, so 42 microseconds give
    // ".000042". The array has no terminating zero, hence the append by size.
    char fraction[7] = {'.'};
    long long micros = (time - seconds).count();
    for (int i = 6; i >= 1; --i, micros /= 10)
        fraction[i] = static_cast<char>('0' + micros % 10);
    line.append(fraction, sizeof fraction);
}

} // namespace

const char* Logger::LevelTag(int level)
{
    switch (level) {
    case Error:
        return " ERROR  : ";
    case Warning:
        return " WARNING: ";
    case Info:
        return " INFO   : ";
    case Debug:
        return " DEBUG  : ";
    default:
        return " VERBOSE: ";
    }
}

void Logger::Log(Level level, const std::string& category, const char* format, va_list args)
{
    // A message goes on if either threshold admits it. With the console at 0 and the file at Info
    // (3), a Warning (2) passes and a Debug (4) is dropped before any formatting.
    if (level > consoleLogLevel.load(std::memory_order_relaxed) && level > fileLogLevel.load(std::memory_order_relaxed))
        return;
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    char buffer[kMessageBufferSize];
    vsnprintf(buffer, sizeof buffer, format, args);

    if (SystemLogAvailable())
        WriteToSystemLog(GetLogger(category.empty() ? std::string("General") : category), level, buffer);

    Log(LogEntry{now, level, category, buffer});
}

void Logger::Log(const LogEntry& entry)
{
    if (entry.level > fileLogLevel.load(std::memory_order_relaxed))
        return;
    std::string line;
    // The stamp takes 26 characters, the tag 10 and the brackets with their space 3, so 48 covers
    // the fixed part and the line needs no regrowth.
    line.reserve(48 + entry.category.size() + entry.message.size());
    AppendFileTimestamp(line, entry.time);
    line += LevelTag(entry.level);
    if (!entry.category.empty()) {
        line += '[';
        line += entry.category;
        line += "] ";
    }
    line += entry.message;

    FixDataFolder(HasDataFolder());
    FILE* file;
    {
        std::lock_guard lock(openFileMutex);
        if (!HasDataFolder()) {
            if (earlyLines.size() < kMaxEarlyLines)
                earlyLines.push_back(std::move(line));
            return;
        }
        if (!fileOpened)
            PrepareLogFileLocked();
        // Copied under the lock and used after it: the stream stays open once opened, and stdio
        // locks it for each call, so one fprintf per line keeps lines from different threads
        // whole.
        file = logFile;
    }
    if (file) {
        fprintf(file, "%s\n", line.c_str());
        fflush(file);
    }
}

std::string Logger::FormatTimestamp(TimePoint time, const char* format, bool withMicroseconds)
{
    const auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(time);
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[128];
    const size_t length = strftime(text, sizeof text, format, &local);
    std::string result(text, length);
    if (withMicroseconds) {
        const auto micros = (time - seconds).count();
        char fraction[16];
        snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(micros));
        result += fraction;
    }
    return result;
}

void Logger::SetDataFolder(const std::string& folder)
{
    // Held until the early lines are written, so a line logged meanwhile on another thread waits
    // and lands after them.
    std::lock_guard lock(openFileMutex);
    {
        std::lock_guard folderLock(dataFolderMutex);
        dataFolder = folder;
    }
    if (earlyLines.empty())
        return;
    if (!fileOpened)
        PrepareLogFileLocked();
    if (logFile) {
        for (const std::string& line : earlyLines)
            fprintf(logFile, "%s\n", line.c_str());
        fflush(logFile);
    }
    earlyLines = {};
}

bool Logger::HasDataFolder()
{
    std::lock_guard lock(dataFolderMutex);
    return !dataFolder.empty();
}

void SetLogDataFolderProvider(LogDataFolderProvider provider)
{
    dataFolderProvider.store(provider, std::memory_order_release);
}

std::string Logger::GetLogsDir()
{
    std::string folder;
    {
        std::lock_guard lock(dataFolderMutex);
        folder = dataFolder;
    }
    if (folder.empty())
        return {};
    const std::string dir = folder + "/Logs/";
    struct stat info {};
    if (stat(dir.c_str(), &info) == 0)
        return dir;
    // Logs name rooms, people and addresses: the user's own to read.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return dir;
}

void Logger::CleanUpOldLogFiles()
{
    const std::string dir = GetLogsDir();
    if (dir.empty())
        return;
    DIR* listing = opendir(dir.c_str());
    if (!listing)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (!strstr(name, ".txt"))
            continue;
        std::tm stamp{};
        stamp.tm_isdst = 0;
        // Only the leading stamp is parsed and the rest of the name ignored; a text file whose
        // name does not begin with one is left alone.
        if (!strptime(name, "%Y-%m-%d_%H-%M-%S", &stamp))
            continue;
        const std::time_t written = mktime(&stamp);
        // A file stamped 820800 seconds ago is 9.5 days old and stays; at 864000 seconds it is
        // deleted.
        if (std::difftime(now, written) / 86400.0 >= kMaxLogFileAgeDays)
            unlink((dir + name).c_str());
    }
    closedir(listing);
}

void Logger::OpenLogFile()
{
    const std::string dir = GetLogsDir();
    if (dir.empty())
        return;
    const std::string stamp = FormatTimestamp(
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()),
        "%Y-%m-%d_%H-%M-%S", false);
    // A second run started within the same second gets its own numbered file instead of
    // truncating the first run's log; names still begin with the time stamp, so clean-up sees them.
    for (int run = 1; run <= kMaxSameSecondRuns && !logFile; ++run) {
        std::string path = dir + stamp + (run == 1 ? "" : "-" + std::to_string(run)) + "-log.txt";
        // O_EXCL makes creation fail when the name exists, so two processes starting together
        // cannot both get the same file.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Just a taken name is worth another number; a full disk or a missing permission would
            // fail for the next name as well.
            if (errno == EEXIST)
                continue;
            break;
        }
        logFile = fdopen(fd, "w");
        if (!logFile)
            close(fd);
        else
            logPath = std::move(path);
    }
    // Set even when no file could be created, so a folder that refuses files is tried once and not
    // again for every line. The early return above leaves it false, so a missing Logs folder is
    // tried again later.
    fileOpened = true;
}

// Callers hold openFileMutex, which keeps two threads from each opening a file.
void Logger::PrepareLogFileLocked()
{
    CleanUpOldLogFiles();
    OpenLogFile();
}

bool Logger::EnsureLogFileOpened()
{
    FixDataFolder(HasDataFolder());
    std::lock_guard lock(openFileMutex);
    if (!fileOpened)
        PrepareLogFileLocked();
    return fileOpened;
}

std::string Logger::GetLogFilePath()
{
    if (fileLogLevel.load(std::memory_order_relaxed) == 0)
        return {};
    FixDataFolder(HasDataFolder());
    std::lock_guard lock(openFileMutex);
    if (!fileOpened)
        PrepareLogFileLocked();
    return logPath;
}

void Logger::SetConsoleLogLevel(Level level)
{
    consoleLogLevel.store(level, std::memory_order_relaxed);
}

void Logger::SetFileLogLevel(Level level)
{
    fileLogLevel.store(level, std::memory_order_relaxed);
}

bool Logger::WillLogToConsole(Level level)
{
    return level <= consoleLogLevel.load(std::memory_order_relaxed);
}

const Logger::Channel* Logger::GetLogger(const std::string& category)
{
    std::lock_guard lock(loggersMutex);
    auto found = loggers.find(category);
    if (found == loggers.end()) {
        OpenSystemLog();
        found = loggers.emplace(category, Channel{category}).first;
    }
    // Nodes of a std::map do not move when others are added, so the address stays valid after the
    // lock is released.
    return &found->second;
}

void Logger::LogQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Level level;
    switch (type) {
    case QtWarningMsg:
        level = Warning;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        level = Error;
        break;
    case QtInfoMsg:
        level = Info;
        break;
    default:
        level = Debug;
        break;
    }
    std::string text;
    // Without a file name the whole prefix is left out; with one it reads like "view.cpp:12
    // (paint): ".
    if (context.file) {
        text = context.file;
        if (context.line >= 0)
            text += ":" + std::to_string(context.line);
        if (context.function)
            text += std::string(" (") + context.function + ")";
        text += ": ";
    }
    text += message.toStdString();
    // The text is passed as an argument, not as the format, since it may contain percent signs.
    LOG(level, "Qt", "%s", text.c_str());
}

} // namespace Halvoren

void LOG(Halvoren::Logger::Level level, const std::string& category, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Halvoren::Logger::Log(level, category, format, args);
    va_end(args);
}

// The empty category becomes "General" in the system log and leaves out the brackets in the file
// line.
extern "C" void LOG_C(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Halvoren::Logger::Log(static_cast<Halvoren::Logger::Level>(level), std::string(), format, args);
    va_end(args);
}
