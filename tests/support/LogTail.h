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

// Lines of this run's whole log file that contain the text.
int CountLogLines(const std::string& text);
// Waits until at least that many lines contain the text; false when the time ran out first.
bool WaitForLogLines(const std::string& text, int atLeast, int milliseconds = 5000);

} // namespace Halvoren::Test
