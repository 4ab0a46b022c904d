#include "support/HangReport.h"

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace Halvoren::Test {

void ReportStacksBeforeTimeOut()
{
    const char* timeout = std::getenv("HALVOREN_TEST_TIMEOUT");
    const int seconds = timeout ? std::atoi(timeout) : 0;
    // Attaching and reading the symbols of a Qt program takes gdb some seconds on a busy machine.
    const int before = std::max(20, seconds / 8);
    if (seconds <= before)
        return;
    // Where Yama restricts tracing, only a process's declared tracer may attach to it.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::thread([after = seconds - before] {
        std::this_thread::sleep_for(std::chrono::seconds(after));
        std::fprintf(stderr, "\nStill running after %d s; the stacks of its threads follow.\n", after);
        std::fflush(stderr);
        std::fflush(stdout);
        const std::string pid = std::to_string(getpid());
        const char* argv[] = {"gdb", "-p", pid.c_str(), "-batch", "-nx", "-ex", "thread apply all bt", nullptr};
        pid_t gdb = 0;
        if (posix_spawnp(&gdb, "gdb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            std::fprintf(stderr, "gdb could not be started: no stacks.\n");
            return;
        }
        int status = 0;
        waitpid(gdb, &status, 0);
    }).detach();
}

} // namespace Halvoren::Test
