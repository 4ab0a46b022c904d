#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <QTest>

#include "log/Logger.h"

namespace Halvoren::Test {

// What the logger writes to this run's file from the moment it is made, at debug level.
class DebugLog {
public:
    DebugLog()
    {
        Logger::SetFileLogLevel(Logger::Debug);
        path = Logger::GetLogFilePath();
        start = Read().size();
    }
    std::string Text() const { return Read().substr(start); }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
    size_t CountOf(const std::string& text) const
    {
        const std::string all = Text();
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

private:
    std::string Read() const
    {
        std::ifstream file(path);
        std::stringstream buffer;
        buffer << file.rdbuf();
        return buffer.str();
    }
    std::string path;
    size_t start = 0;
};

// Runs the event loop until the predicate holds or the time is up.
template <typename Predicate> bool WaitFor(Predicate predicate, int milliseconds = 10000)
{
    return QTest::qWaitFor(predicate, milliseconds);
}

} // namespace Halvoren::Test
