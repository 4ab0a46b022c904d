#pragma once

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QtGlobal>

class QMessageLogContext;
class QString;

namespace Halvoren {

// The one sink of diagnostic messages: every accepted message goes to the system log on a channel
// of its category, and, when it passes the file threshold, as one line to this run's log file in
// the Logs folder of the data folder it is given.
// Any thread may log. openFileMutex guards the clean-up, the opening, logPath, fileOpened and
// earlyLines; dataFolderMutex guards dataFolder; loggersMutex guards the channel map; the
// thresholds are atomics, read by every message without a lock.
class Logger {
public:
    enum Level : int {
        Error = 1,
        Warning = 2,
        Info = 3,
        Debug = 4,
        Verbose = 5,
    };

    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    struct LogEntry {
        TimePoint time;
        Level level;
        std::string category;
        std::string message;
    };

    // A system-log channel: syslog has no per-category handles, so the channel carries the
    // category that goes in front of each message.
    struct Channel {
        std::string category;
    };

    static void Log(Level level, const std::string& category, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));
    static void Log(const LogEntry& entry);

    static std::string FormatTimestamp(TimePoint time, const char* format, bool withMicroseconds);
    // The folder whose Logs folder takes the log files, handed over by whoever fixes the data folder
    // at start. File lines logged before then wait in memory and go first into the file.
    static void SetDataFolder(const std::string& folder);
    // Empty while no data folder is known or when its Logs folder cannot be made.
    static std::string GetLogsDir();
    static void CleanUpOldLogFiles();
    static void OpenLogFile();
    static bool EnsureLogFileOpened();
    static std::string GetLogFilePath();

    static void SetConsoleLogLevel(Level level);
    static void SetFileLogLevel(Level level);
    static bool WillLogToConsole(Level level);

    static const Channel* GetLogger(const std::string& category);
    static void LogQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    // The ten-character tag of a level in the file line.
    static const char* LevelTag(int level);

private:
    static void PrepareLogFileLocked();
    static bool HasDataFolder();

    static inline std::string logPath;
    static inline FILE* logFile = nullptr;
    static inline bool fileOpened = false;
    static inline std::vector<std::string> earlyLines;
    static inline std::mutex openFileMutex;
    static inline std::string dataFolder;
    static inline std::mutex dataFolderMutex;
};

} // namespace Halvoren

extern std::map<std::string, Halvoren::Logger::Channel> loggers;
extern std::mutex loggersMutex;

void LOG(Halvoren::Logger::Level level, const std::string& category, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same without a category, for callers that cannot use the C++ signature.
extern "C" void LOG_C(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
