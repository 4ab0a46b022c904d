#include "support/TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace Halvoren::Test {
namespace {

std::string home;

} // namespace

void RemoveTestHome()
{
    if (!home.empty() && !std::getenv("HALVOREN_KEEP_TEST_HOME")) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
}

const std::string& TestHome()
{
    return home;
}

void SetUpTestHome()
{
    if (!home.empty())
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "halvoren-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home");
    home = pattern;
    // GStreamer keeps its plugin registry in the cache folder: in a fresh one every test process
    // (and every child a death test re-executes) would scan all plugins again, seconds each on a
    // busy machine. The registry describes the installed plugins, not a test, so the test processes
    // share one; GStreamer replaces the file whole when it rewrites it.
    const std::string registry = (std::filesystem::temp_directory_path() / "halvoren-test-gstreamer-registry.bin").string();
    setenv("GST_REGISTRY", registry.c_str(), 0);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    std::atexit(RemoveTestHome);
}

} // namespace Halvoren::Test
