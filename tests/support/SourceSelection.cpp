/*
 * Limits a test program to the cases defined in chosen source files. TakeSourceSelection stores
 * the choice in the file-level variables before GoogleTest parses the arguments;
 * ApplySourceSelection then reads them after InitGoogleTest, when the given filter is known, and
 * replaces that filter with the exact names of the matching cases.
 */
#include "support/SourceSelection.h"

#include <fnmatch.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace Halvoren::Test {
namespace {

constexpr std::string_view kOption = "--halvoren-test-sources=";

// Kept apart from the list so that an option naming no file still counts as a selection: it then
// matches nothing and fails, instead of running everything.
bool g_selected = false;
std::vector<std::string> g_sources;

// Empty parts are dropped, so "a,,b" gives a and b.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// With no flags set, '*' also matches the '/' in the names of parameterised tests.
bool MatchesAny(const std::vector<std::string>& patterns, const std::string& name)
{
    for (const std::string& pattern : patterns)
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
    return false;
}

// GoogleTest's filter syntax: positive patterns, then optionally '-' and negative ones.
bool MatchesFilter(const std::string& filter, const std::string& name)
{
    // "A.*:B.*-A.Slow" splits into the positives A.* and B.* and the negative A.Slow. "-A.Slow"
    // has no positives, which lets every other name through.
    const size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    const std::vector<std::string> positives = Split(positive, ':');
    if (!positives.empty() && !MatchesAny(positives, name))
        return false;
    return !MatchesAny(Split(negative, ':'), name);
}

// The source must be the end of the path and start right after a '/': "room/A.cpp" matches
// "/tests/room/A.cpp" but not "/tests/bigroom/A.cpp". The size check comes first so that the index
// of that '/' cannot wrap below zero.
bool FromSelectedSource(const char* file)
{
    const std::string_view path(file ? file : "");
    for (const std::string& source : g_sources) {
        if (path.size() > source.size() && path.ends_with(source) && path[path.size() - source.size() - 1] == '/')
            return true;
    }
    return false;
}

} // namespace

void TakeSourceSelection(int& argc, char** argv)
{
    // Compacts argv in place, leaving the program name alone; kept never passes i, so no unread
    // argument is overwritten. Repeated options add to the same list.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with(kOption)) {
            g_selected = true;
            for (std::string& source : Split(std::string(argument.substr(kOption.size())), ','))
                g_sources.push_back(std::move(source));
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    // Restores the null that ends argv, now at the shorter length.
    argv[argc] = nullptr;
}

bool ApplySourceSelection()
{
    if (!g_selected)
        return true;
    const std::string given = GTEST_FLAG_GET(filter);
    std::string filter;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            const std::string name = std::string(info.test_suite_name()) + "." + info.name();
            if (!FromSelectedSource(info.file()) || !MatchesFilter(given, name))
                continue;
            filter += filter.empty() ? name : ":" + name;
        }
    }
    if (filter.empty()) {
        std::fprintf(stderr, "No test case of this program is defined in the selected sources or matches "
                             "the filter \"%s\"\n", given.c_str());
        return false;
    }
    // This drops the given filter, which is why each name was already checked against it above.
    GTEST_FLAG_SET(filter, filter);
    return true;
}

} // namespace Halvoren::Test
