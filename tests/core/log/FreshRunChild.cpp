// A run that logs before anything asked for the data folder: writes its lines, then prints the log
// file's path.
#include <cstdio>
#include <cstdlib>

#include "log/Logger.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const int lines = std::atoi(argv[1]);
    for (int i = 0; i < lines; ++i)
        LOG(Halvoren::Logger::Error, "FreshRun", "line %d", i);
    std::printf("%s\n", Halvoren::Logger::GetLogFilePath().c_str());
    return 0;
}
