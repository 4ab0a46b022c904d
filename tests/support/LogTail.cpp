#include "support/LogTail.h"

#include <fstream>
#include <sstream>

#include "log/Logger.h"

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

std::string LogTail::Text() const
{
    const std::string all = ReadAll(path);
    return all.size() > start ? all.substr(start) : std::string();
}

} // namespace Halvoren::Test
