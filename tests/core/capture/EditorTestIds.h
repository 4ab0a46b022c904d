#pragma once

#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace Halvoren::Test {

// A source identifier of this process alone (cases of one program may run at once in other
// processes); its objects are unlinked when the value goes.
struct EditorTestSource {
    explicit EditorTestSource(const std::string& stem)
        : id(stem + "-" + std::to_string(getpid()))
    {
        Unlink();
    }
    // One of the known sources under a channel prefix of this process (OVLSourceManager::SetChannelPrefix).
    EditorTestSource(const std::string& prefix, const std::string& known)
        : id(prefix + known)
    {
        Unlink();
    }
    static std::string ChannelPrefix() { return "t" + std::to_string(getpid()) + "-"; }
    ~EditorTestSource() { Unlink(); }

    void Unlink() const
    {
        for (const char* suffix : {"_metadata", "_control", "_video", "_audio"})
            shm_unlink(("/" + id + suffix).c_str());
    }
    std::string Object(const char* suffix) const { return "/" + id + suffix; }

    std::string id;
};

} // namespace Halvoren::Test
