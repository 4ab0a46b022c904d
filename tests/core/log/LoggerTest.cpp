/*
 * Drives the process-wide logger through its static functions and reads the log file back from
 * disk, and also covers the data folder, character codes and the outage messages. Tests read the
 * file right after LOG, so a line has to be there when the call returns. Thresholds, data folder
 * and report interval are shared by the whole process, so a change outlives its test unless it is
 * undone. Where a fresh run matters, a child process does the logging.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QMessageLogContext>
#include <QString>
#include <gtest/gtest.h>

#include "config/Configuration.h"
#include "log/LogUtils.h"
#include "log/Logger.h"
#include "log/OutageLog.h"
#include "platform/DataLocation.h"
#include "support/LogTail.h"
#include "support/TestHome.h"

namespace fs = std::filesystem;
using Halvoren::Logger;

namespace {

// A file that can't be opened gives an empty string, so a missing log shows up as a failed search
// and not as an error here.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LastLine(const std::string& path)
{
    std::string text = ReadFile(path);
    // Without this the text after the last line break would be empty, and that is what would be
    // returned.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    // With no line break left, rfind gives npos, and npos + 1 wraps to 0, so the whole text is the
    // last line.
    return text.substr(text.rfind('\n') + 1);
}

void Touch(const fs::path& path)
{
    // The temporary stream closes at the end of the statement, so the file is complete when Touch
    // returns. An existing file is truncated.
    std::ofstream(path) << "x";
}

} // namespace

TEST(DataLocation, IsDotFolderInHomeAndExists)
{
    const std::string expected = Halvoren::Test::TestHome() + "/.halvoren";
    EXPECT_EQ(Halvoren::GetAppDataPath(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
}

// Logs and settings name rooms, people and addresses: other users of the machine read none of them.
TEST(DataLocation, TheFolderAndItsLogsAndSettingsAreTheUsersAlone)
{
    // Logging a line and setting a property come first so that the log and settings files exist
    // before their permissions are compared.
    LOG(Logger::Error, "Private", "a line");
    ASSERT_TRUE(Halvoren::Configuration::SetPropertyString("Private.Key", "value"));
    const std::pair<std::string, fs::perms> entries[] = {
        {Halvoren::GetAppDataPath(), fs::perms::owner_all},
        {Logger::GetLogsDir(), fs::perms::owner_all},
        {Logger::GetLogFilePath(), fs::perms::owner_read | fs::perms::owner_write},
        {Halvoren::Configuration::GetFilePath("config", ".json"), fs::perms::owner_read | fs::perms::owner_write},
    };
    for (const auto& [path, expected] : entries) {
        ASSERT_TRUE(fs::exists(path)) << path;
        // The mask keeps the nine read, write and execute bits, so folders must be exactly 0700
        // and files 0600.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, expected) << path;
    }
    // A folder an earlier version left open to others is closed at the next start.
    fs::permissions(Halvoren::GetAppDataPath(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                    fs::perms::others_read | fs::perms::others_exec);
    // Constructing a second DataLocation stands for the next start; it has to tighten a folder
    // that already exists.
    Halvoren::DataLocation restarted;
    EXPECT_EQ(fs::status(restarted.GetPath()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Logger, FileLineHasTimestampTagCategoryAndMessage)
{
    LOG(Logger::Warning, "Configuration", "value %d of %s", 42, "x");
    const std::string path = Logger::GetLogFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(Halvoren::GetAppDataPath()) / "Logs");
    // The optional group allows a number after the seconds, for a name that needs more than the
    // time to be unique.
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(),
                                 std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?-log\.txt)")));
    EXPECT_TRUE(std::regex_match(
        LastLine(path), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6} WARNING: \[Configuration\] value 42 of x)")));

    // An empty category leaves out the brackets altogether instead of printing an empty pair.
    LOG(Logger::Error, "", "no category");
    EXPECT_TRUE(std::regex_match(LastLine(path), std::regex(R"(\S+ ERROR  : no category)")));
}

TEST(Logger, ThresholdsDecideWhatReachesTheFile)
{
    // Expects the file threshold to be Info, which is why the tests that lower it set it back.
    const std::string path = Logger::GetLogFilePath();
    LOG(Logger::Info, "T", "info passes");
    EXPECT_NE(LastLine(path).find("INFO   : [T] info passes"), std::string::npos);
    LOG(Logger::Debug, "T", "debug is dropped");
    EXPECT_EQ(ReadFile(path).find("debug is dropped"), std::string::npos);
    // Levels count up from Error = 1 to Verbose = 5, and the higher ones are dropped. 0 lies below
    // every threshold used here, so it passes, and its tag is the fallback VERBOSE.
    LOG(static_cast<Logger::Level>(0), "T", "level zero");
    EXPECT_NE(LastLine(path).find(" VERBOSE: [T] level zero"), std::string::npos);
}

// The settings change the thresholds on their own thread while every other thread logs.
TEST(Logger, ThresholdsChangeWhileOtherThreadsLog)
{
    const std::string path = Logger::GetLogFilePath();
    std::atomic<bool> stop{false};
    std::atomic<int> writing{0};
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 3; ++writer)
        writers.emplace_back([&stop, &writing, writer] {
            LOG(Logger::Debug, "Busy", "writer %d", writer);
            // Counted only after a first line, so the main thread starts changing thresholds when
            // all three writers have logged at least once.
            ++writing;
            while (!stop.load())
                LOG(Logger::Debug, "Busy", "writer %d", writer);
        });
    while (writing.load() < 3)
        std::this_thread::yield();
    // Nothing is asserted in this loop; it has to run without a crash or a data race. The last
    // change, 199, is odd and leaves the file at Info.
    for (int change = 0; change < 200; ++change) {
        Logger::SetFileLogLevel(change % 2 ? Logger::Info : Logger::Debug);
        Logger::SetConsoleLogLevel(change % 2 ? Logger::Error : Logger::Verbose);
        (void)Logger::WillLogToConsole(Logger::Warning);
    }
    // The writers must be gone before the last line is examined, or it could be one of theirs.
    stop = true;
    for (std::thread& writer : writers)
        writer.join();

    Logger::SetConsoleLogLevel(static_cast<Logger::Level>(0));
    Logger::SetFileLogLevel(Logger::Debug);
    LOG(Logger::Debug, "Busy", "debug after the change");
    EXPECT_NE(LastLine(path).find("DEBUG  : [Busy] debug after the change"), std::string::npos);
    // Info is the threshold that other tests count on. The search below looks for "change back"
    // because "after the change" also occurs in the line that was let through.
    Logger::SetFileLogLevel(Logger::Info);
    LOG(Logger::Debug, "Busy", "debug after the change back");
    EXPECT_EQ(ReadFile(path).find("change back"), std::string::npos);
}

// The equal width keeps messages aligned in the file. Numbers outside 1 to 5, here 0 and 6, get
// the VERBOSE tag.
TEST(Logger, LevelTagsAreTenCharacters)
{
    const std::pair<int, const char*> table[] = {
        {1, " ERROR  : "}, {2, " WARNING: "}, {3, " INFO   : "}, {4, " DEBUG  : "},
        {5, " VERBOSE: "}, {0, " VERBOSE: "}, {6, " VERBOSE: "},
    };
    for (const auto& [level, tag] : table) {
        EXPECT_STREQ(Logger::LevelTag(level), tag) << level;
        EXPECT_EQ(strlen(tag), 10u);
    }
}

TEST(Logger, LongMessageKeepsFirst8191Bytes)
{
    const std::string path = Logger::GetLogFilePath();
    const std::string big(10000, 'a');
    LOG(Logger::Error, "Long", "%s", big.c_str());
    const std::string line = LastLine(path);
    // The message starts two characters after the position of "] ", so the subtraction leaves its
    // length alone: time stamp, tag and category do not count towards the 8191 bytes.
    EXPECT_EQ(line.size() - line.find("] ") - 2, 8191u);
}

TEST(Logger, TimestampMicrosecondsArePadded)
{
    // Cut to a whole second, so the fraction is exactly what gets added: 4215 microseconds must
    // print as .004215, with leading zeros.
    const auto base = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    const Logger::TimePoint time = base + std::chrono::microseconds(4215);
    const std::string text = Logger::FormatTimestamp(time, "%FT%T", true);
    EXPECT_EQ(text.substr(text.size() - 7), ".004215");
    EXPECT_EQ(Logger::FormatTimestamp(time, "%S", false).size(), 2u);

    // The file sink's own time stamps read the same, also for a second it has seen before.
    const std::string path = Logger::GetLogFilePath();
    // All four times lie in the same second and do not rise steadily: 0 follows 999999. The entry
    // carries its own time, so the line must show that and not the moment of writing.
    for (const auto micros : {4215, 999999, 0, 17}) {
        const Logger::TimePoint at = base + std::chrono::microseconds(micros);
        Logger::Log(Logger::LogEntry{at, Logger::Error, "T", "stamped"});
        EXPECT_EQ(LastLine(path), Logger::FormatTimestamp(at, "%FT%T", true) + " ERROR  : [T] stamped");
    }
}

TEST(Logger, OldLogFilesAreRemoved)
{
    const fs::path dir = Logger::GetLogsDir();
    // The extra second puts the file past the ten-day limit however quickly the clean-up runs.
    const auto exactlyTenDaysAgo = std::chrono::system_clock::now() - std::chrono::hours(24 * 10) - std::chrono::seconds(1);
    const std::string tenDays = Logger::FormatTimestamp(
        std::chrono::time_point_cast<std::chrono::microseconds>(exactlyTenDaysAgo), "%Y-%m-%d_%H-%M-%S", false);
    const std::string recent = Logger::FormatTimestamp(
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - std::chrono::hours(24)),
        "%Y-%m-%d_%H-%M-%S", false);
    // The flag says whether the file survives. Both a date and ".txt" in the name matter:
    // notes.txt has no date and stays, the old .log file stays too, while the equally old .txt.bak
    // goes.
    const std::pair<std::string, bool> files[] = {
        {"2020-01-01_00-00-00-log.txt", false},
        {"notes.txt", true},
        {"2020-01-01_00-00-00-log.log", true},
        {"2020-01-01_00-00-00.txt.bak", false},
        {tenDays + "-log.txt", false},
        {recent + "-log.txt", true},
    };
    // The files are all created now, so their age can only come from the date in their names.
    for (const auto& [name, kept] : files)
        Touch(dir / name);
    Logger::CleanUpOldLogFiles();
    for (const auto& [name, kept] : files)
        EXPECT_EQ(fs::exists(dir / name), kept) << name;
}

TEST(Logger, RunsInTheSameSecondKeepTheirOwnFiles)
{
    // Each child process is a fresh run with the same home; forked in quick succession they
    // usually share the second of their file name.
    for (int run = 0; run < 3; ++run) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LOG(Logger::Error, "Run", "run %d", run);
            // Leaves without running the test framework's exit handlers or static destructors in
            // the child. No stream is flushed either, so the line must have reached the file
            // already.
            _exit(0);
        }
        int status = 0;
        // Waiting for each child keeps the runs one after another and leaves no zombie process.
        waitpid(child, &status, 0);
    }
    int found = 0;
    for (const auto& entry : fs::directory_iterator(Logger::GetLogsDir())) {
        const std::string text = ReadFile(entry.path());
        // Adds one for each pair of file and run that match. A lost or overwritten line would make
        // the sum less than 3, and a line found in two files would make it more.
        for (int run = 0; run < 3; ++run)
            found += text.find("[Run] run " + std::to_string(run)) != std::string::npos;
    }
    EXPECT_EQ(found, 3);
}

TEST(Logger, LinesLoggedBeforeTheDataFolderIsKnownGoFirstIntoItsFile)
{
    // As at start-up, before the data location hands its folder over.
    Logger::SetDataFolder("");
    EXPECT_EQ(Logger::GetLogsDir(), "");
    LOG(Logger::Error, "Early", "first");
    LOG(Logger::Warning, "Early", "second");
    LOG(Logger::Debug, "Early", "below the threshold");
    // Handing over the folder has to write the waiting lines at once or at the latest before the
    // next one, since "third" must come after them.
    Logger::SetDataFolder(Halvoren::GetAppDataPath());
    LOG(Logger::Error, "Early", "third");

    const std::string path = Logger::GetLogFilePath();
    ASSERT_EQ(fs::path(path).parent_path(), fs::path(Halvoren::GetAppDataPath()) / "Logs");
    const std::string text = ReadFile(path);
    const size_t first = text.find("ERROR  : [Early] first");
    const size_t second = text.find("WARNING: [Early] second");
    const size_t third = text.find("ERROR  : [Early] third");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(text.find("below the threshold"), std::string::npos);
}

TEST(Logger, AFreshRunsFirstLinesFixTheDataFolderAndAllReachTheFile)
{
    // More lines than wait in memory for a folder handed over late; nothing in the child asks for the
    // data folder but the logger itself.
    constexpr int kLines = 1500;
    // A home of its own means the child finds no data folder and has to create it.
    const fs::path home = fs::path(Halvoren::Test::TestHome()) / "fresh-run";
    fs::create_directories(home);
    // The child's path is a string literal supplied by the build and joined to its neighbours. The
    // single quotes keep paths with spaces in one piece.
    const std::string command = "env HOME='" + home.string() + "' '" HALVOREN_LOGGER_FRESH_RUN_CHILD "' " +
                                std::to_string(kLines);
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    char output[4096] = {};
    // Reads until the child closes its output or the buffer is full. Only then does pclose collect
    // the exit status, which is 0 when the child got its one argument.
    const size_t read = fread(output, 1, sizeof output - 1, child);
    ASSERT_EQ(pclose(child), 0);
    std::string path(output, read);
    if (!path.empty() && path.back() == '\n')
        path.pop_back();

    ASSERT_EQ(fs::path(path).parent_path(), home / ".halvoren" / "Logs") << path;
    std::istringstream text(ReadFile(path));
    int next = 0;
    for (std::string line; std::getline(text, line);) {
        if (line.ends_with("[FreshRun] line " + std::to_string(next)))
            ++next;
    }
    EXPECT_EQ(next, kLines);
}

TEST(Logger, QtMessagesBecomeLinesOfCategoryQt)
{
    const std::string path = Logger::GetLogFilePath();
    // A line of -1 and no function leave just the file name in front of the message; the full
    // context below adds both.
    QMessageLogContext withFile("main.qml", -1, nullptr, nullptr);
    Logger::LogQtMessage(QtWarningMsg, withFile, QStringLiteral("broken"));
    EXPECT_NE(LastLine(path).find("WARNING: [Qt] main.qml: broken"), std::string::npos);

    QMessageLogContext full("a.cpp", 7, "void f()", nullptr);
    Logger::LogQtMessage(QtCriticalMsg, full, QStringLiteral("bad"));
    EXPECT_NE(LastLine(path).find("ERROR  : [Qt] a.cpp:7 (void f()): bad"), std::string::npos);

    // A default context has no file, so the message follows the category directly.
    QMessageLogContext none;
    Logger::LogQtMessage(QtInfoMsg, none, QStringLiteral("plain"));
    EXPECT_NE(LastLine(path).find("INFO   : [Qt] plain"), std::string::npos);
}

TEST(LogUtils, FourCharacterCodes)
{
    // '2' sits in the highest byte. Reading from that end gives "2vuy", reading from the lowest
    // byte gives "yuv2".
    const uint32_t code = ('2' << 24) | ('v' << 16) | ('u' << 8) | 'y';
    EXPECT_EQ(Halvoren::LogUtils::FourCCBigEndianToString(code), "2vuy");
    EXPECT_EQ(Halvoren::LogUtils::FourCCToString(code), "yuv2");
    // Three of the four bytes are zero here, and the text must still be four characters long.
    EXPECT_EQ(Halvoren::LogUtils::FourCCToString(0x41).size(), 4u);
}

namespace Halvoren::Test {
namespace {

// The file's lines that name the server, without their time stamps.
std::vector<std::string> LinesAbout(const std::string& text, const std::string& server)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without a line break runs to the end of the text; start then passes the size
        // and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // The time stamp contains no space, so cutting at the first one removes it and keeps the
        // space before the level tag, with which the expected lines begin.
        if (const size_t at = line.find(server); at != std::string::npos)
            lines.push_back(line.substr(line.find(' ')));
        start = end + 1;
    }
    return lines;
}

// What two channels of one server do, and what the log file then says of that server.
TEST(OutageLog, ChannelsOfOneServerAreToldOfOnceThenWithTheirCountAndOnceWhenItIsBack)
{
    using Channels = std::vector<ConnectionAttempts>;
    // In the expected lines % stands for the server's name, which is filled in when the case runs.
    struct Case {
        const char* name;
        std::function<void(Channels&, const std::string&)> run;
        std::vector<std::string> lines;
        Logger::Level level; // of a line about an attempt, afterwards
    };
    const auto refused = [](ConnectionAttempts& channel, const std::string& server) {
        channel.Opening(server);
        // A socket reports a failed attempt both as an error and as a close.
        channel.Ended("Connection refused");
        channel.Ended("Connection refused");
    };
    const std::vector<Case> cases = {
        {"a lost connection is no outage",
         [](Channels& channels, const std::string& server) {
             channels[0].Opening(server);
             channels[0].Connected();
             channels[0].Ended("The remote host closed the connection");
         },
         {}, Logger::Warning},
        {"attempts of both channels are counted, each once",
         [&](Channels& channels, const std::string& server) {
             // Three failed attempts on two channels count as 1, 2 and 3, because the outage
             // belongs to the server and not to the channel. While it lasts, lines about attempts
             // drop from Warning to Debug.
             refused(channels[0], server);
             refused(channels[1], server);
             refused(channels[0], server);
         },
         {" WARNING: [Network] % is unreachable: Connection refused",
          " WARNING: [Network] % is still unreachable: 2 attempts in 0 s, the last: Connection refused",
          " WARNING: [Network] % is still unreachable: 3 attempts in 0 s, the last: Connection refused"},
         Logger::Debug},
        {"back once, and then it is as before",
         [&](Channels& channels, const std::string& server) {
             refused(channels[0], server);
             refused(channels[1], server);
             // The first channel to connect ends the outage and reports it; the other one
             // connecting afterwards must add no line.
             channels[1].Opening(server);
             channels[1].Connected();
             channels[0].Opening(server);
             channels[0].Connected();
         },
         {" WARNING: [Network] % is unreachable: Connection refused",
          " WARNING: [Network] % is still unreachable: 2 attempts in 0 s, the last: Connection refused",
          " INFO   : [Network] % is reachable again, after 2 failed attempts in 0 s"},
         Logger::Warning},
    };
    // Every attempt after the first is reported here: the interval is no time at all.
    OutageLog::SetReportIntervalForTesting(std::chrono::milliseconds(0));
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case keeps an outage left open by one case from counting in the
        // next, and lets LinesAbout separate their lines.
        const std::string server = "Server " + std::to_string(++number) + " of the outage test";
        LogTail log;
        Channels channels(2);
        c.run(channels, server);
        std::vector<std::string> expected;
        for (std::string line : c.lines)
            expected.push_back(line.replace(line.find('%'), 1, server));
        EXPECT_EQ(LinesAbout(log.Text(), server), expected) << log.Text();
        EXPECT_EQ(channels[0].Level(Logger::Warning), c.level);
    }
    // The interval is shared by the process, so a zero left here would make later outages report
    // every attempt.
    OutageLog::SetReportIntervalForTesting(std::chrono::minutes(1));
}

} // namespace
} // namespace Halvoren::Test
