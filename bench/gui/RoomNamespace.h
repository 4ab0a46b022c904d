#pragma once

// The run command's room as a benchmark needs it: a network namespace of its own with a veth pair, a
// PulseAudio null sink and Xvfb with openbox, wide enough for two windows side by side.
#include <QtGlobal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace Halvoren::Test {

// Outside them, runs this program again inside netns-run.sh, with-pulseaudio.sh and run-under-xvfb.sh
// (of the folder support) with the same arguments, and returns false only when that could not start;
// inside them, returns true at once.
inline bool RunInsideRoomNamespace(int argc, char** argv, const char* support)
{
    if (qEnvironmentVariableIsSet("HALVOREN_BENCH_NETNS"))
        return true;
    qputenv("HALVOREN_BENCH_NETNS", "1");
    qputenv("HALVOREN_NETNS_VETH", "1");
    const std::string folder(support);
    std::vector<std::string> wrappers{folder + "/netns-run.sh", folder + "/with-pulseaudio.sh",
                                      folder + "/run-under-xvfb.sh"};
    std::vector<char*> arguments;
    for (std::string& wrapper : wrappers)
        arguments.push_back(wrapper.data());
    for (const char* option : {"--screen", "2600x800", "--openbox"})
        arguments.push_back(const_cast<char*>(option));
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execv(arguments[0], arguments.data());
    std::perror("netns-run.sh");
    return false;
}

} // namespace Halvoren::Test
