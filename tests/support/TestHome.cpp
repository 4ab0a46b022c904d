#include "support/TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace Halvoren::Test {
namespace {

std::string home;

void RemoveTestHome()
{
    if (!home.empty() && !std::getenv("HALVOREN_KEEP_TEST_HOME")) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
}

} // namespace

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
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    std::atexit(RemoveTestHome);
}

} // namespace Halvoren::Test
