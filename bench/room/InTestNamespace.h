#pragma once

// Room benchmarks run inside the tests' network namespace (a veth pair, Janus in it): the first start
// re-runs the program there through netns-run.sh; the second, marked by the environment, goes on.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace Halvoren::Bench {

// Returns only inside the namespace; outside it replaces the process, or returns 1 when that fails.
inline int ReExecInTestNamespace(int argc, char** argv)
{
    if (std::getenv("HALVOREN_BENCH_NETNS"))
        return 0;
    setenv("HALVOREN_BENCH_NETNS", "1", 1);
    setenv("HALVOREN_NETNS_VETH", "1", 1);
    std::vector<char*> arguments {const_cast<char*>(HALVOREN_NETNS_RUN)};
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execv(HALVOREN_NETNS_RUN, arguments.data());
    std::perror("netns-run.sh");
    return 1;
}

} // namespace Halvoren::Bench
