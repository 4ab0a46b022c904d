/*
 * Reads the log file afresh on each call: LogTail notes its size when constructed and returns what
 * was added since, while CountLogLines and WaitForLogLines look at the whole file, older lines
 * included.
 */
#include "support/LogTail.h"

#include <fstream>
#include <sstream>

#include "log/Logger.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

LogTail::LogTail()
    : path(Logger::GetLogFilePath())
    , start(ReadAll(path).size())
{
}

int CountLogLines(const std::string& text)
{
    std::ifstream in(Logger::GetLogFilePath());
    std::string line;
    int count = 0;
    while (std::getline(in, line))
        count += line.find(text) != std::string::npos;
    return count;
}

bool WaitForLogLines(const std::string& text, int atLeast, int milliseconds)
{
    return WaitFor([&] { return CountLogLines(text) >= atLeast; }, milliseconds);
}

std::string LogTail::Text() const
{
    const std::string all = ReadAll(path);
    // With 100 bytes at the start and 130 now, the last 30 are returned.
    return all.size() > start ? all.substr(start) : std::string();
}

} // namespace Halvoren::Test
