#pragma once

#include <string>

namespace Halvoren::Test {

// What the logger writes to this run's file from now on.
class LogTail {
public:
    LogTail();
    std::string Text() const;
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    std::string path;
    size_t start = 0;
};

} // namespace Halvoren::Test
