#pragma once

#include <string>

#include <QTest>

#include "log/Logger.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {

// The log from the moment it is made, with debug lines (the signalling log is at debug level).
class DebugLog : public LogTail {
public:
    DebugLog() : LogTail(EnableDebug()) {}
    size_t CountOf(const std::string& text) const
    {
        const std::string all = Text();
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

private:
    static LogTail EnableDebug()
    {
        Logger::SetFileLogLevel(Logger::Debug);
        return LogTail();
    }
};


} // namespace Halvoren::Test
