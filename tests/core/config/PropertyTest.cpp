/*
 * Checks the functions that get, set and remove single properties in a JSON settings file, either
 * the default one or a file given by path. Getters return an empty optional or the caller's
 * default when a key is absent or its value has an unsuitable type, and only the latter is logged.
 * Setters rewrite the file when the stored value really changes. Many checks compare the whole
 * file text, so key order and indentation matter, and the tests count on starting without stored
 * properties.
 */
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "support/LogTail.h"

namespace fs = std::filesystem;
using namespace Halvoren::Configuration;
using Halvoren::Test::AppFile;
using Halvoren::Test::LogTail;
using Halvoren::Test::ReadText;
using Halvoren::Test::WriteText;

namespace {

// Turns the typed results into text so that one table can hold them all. An empty optional stays
// empty, and a bool prints as 1 or 0, which is why the table expects "1" for true.
template<typename T>
std::optional<std::string> Text(const std::optional<T>& value)
{
    if (!value)
        return std::nullopt;
    std::ostringstream out;
    out << *value;
    return out.str();
}

// The letter picks the getter: s, b, i and u for string, bool, int and unsigned, and whatever
// else, d in the table, for double.
std::optional<std::string> Read(char kind, const std::string& key, const std::string& path)
{
    switch (kind) {
    case 's':
        return GetPropertyMaybeString(key, path);
    case 'b':
        return Text(GetPropertyMaybeBool(key, path));
    case 'i':
        return Text(GetPropertyMaybeInt(key, path));
    case 'u':
        return Text(GetPropertyMaybeUint32(key, path));
    default:
        return Text(GetPropertyMaybeDouble(key, path));
    }
}

} // namespace

TEST(Property, StoredValuesConvertToEachKind)
{
    struct Case {
        const char* stored;
        char kind;
        std::optional<std::string> expected;
    };
    // Fractions are cut towards zero, and integers keep their low 32 bits: 3000000000 - 4294967296
    // = -1294967296, 4294967301 - 4294967296 = 5, and -1 becomes 4294967295 unsigned. The 1e30
    // rows fit a clamp to the 64-bit range first, as the low half of the largest value is all ones
    // (-1) and that of the smallest is 0. A bool converts to the integer kinds but not to double,
    // and a number is never taken as a bool.
    const Case cases[] = {
        {R"("")", 's', ""},
        {R"("Grüße")", 's', "Grüße"},
        {"1", 's', std::nullopt},
        {"true", 'b', "1"},
        {R"("true")", 'b', std::nullopt},
        {"0", 'b', std::nullopt},
        {"1.9", 'i', "1"},
        {"-1.9", 'i', "-1"},
        {"1.9", 'd', "1.9"},
        {"true", 'i', "1"},
        {"false", 'u', "0"},
        {"true", 'd', std::nullopt},
        {"7", 'd', "7"},
        {"3000000000", 'u', "3000000000"},
        {"3000000000", 'i', "-1294967296"},
        {"-1", 'u', "4294967295"},
        {"4294967301", 'i', "5"},
        {"1e30", 'i', "-1"},
        {"-1e30", 'u', "0"},
        {"null", 'i', std::nullopt},
        {"[1]", 's', std::nullopt},
        {R"({"a":1})", 'd', std::nullopt},
    };
    for (const auto& c : cases) {
        // Each row runs against the default file, chosen by the empty path, and against a custom
        // one, so both must convert alike.
        for (const std::string& path : {std::string(), AppFile("custom")}) {
            WriteText(path.empty() ? AppFile("config") : path, std::string(R"({"X": )") + c.stored + "}");
            LogTail log;
            EXPECT_EQ(Read(c.kind, "X", path), c.expected) << c.stored << " as " << c.kind << " in " << path;
            // Every refused value is a type error and says so; accepted values log nothing.
            EXPECT_EQ(log.Contains("Error getting property (X) from configuration file: [json.exception.type_error"),
                      !c.expected.has_value())
                << c.stored << " as " << c.kind;
        }
    }
}

TEST(Property, AbsentKeysGiveDefaultsSilently)
{
    LogTail log;
    EXPECT_EQ(GetPropertyInt("X", 7), 7);
    EXPECT_FALSE(GetPropertyMaybeInt("X").has_value());
    EXPECT_EQ(GetPropertyString("X", "d"), "d");
    EXPECT_EQ(GetPropertyUint32("X", 9u), 9u);
    EXPECT_EQ(GetPropertyDouble("X", 0.5), 0.5);
    EXPECT_TRUE(GetPropertyBool("X", true));
    // A file whose top level is an array has no keys. That counts as absent rather than as an
    // error, so the log stays empty.
    WriteText(AppFile("config"), "[]");
    EXPECT_EQ(GetPropertyInt("X", 7), 7);
    EXPECT_EQ(log.Text(), "");
}

TEST(Property, SettersStoreTheirJsonKinds)
{
    ASSERT_TRUE(SetPropertyString("X", "text"));
    // Setting X again replaces the text with a number, so a key is not tied to the kind it was
    // first stored with.
    ASSERT_TRUE(SetPropertyInt("X", -5));
    ASSERT_TRUE(SetPropertyUint32("U", 4000000000u));
    ASSERT_TRUE(SetPropertyDouble("D", 0.25));
    ASSERT_TRUE(SetPropertyBool("B", false));
    EXPECT_EQ(ReadText(AppFile("config")),
              "{\n    \"B\": false,\n    \"D\": 0.25,\n    \"U\": 4000000000,\n    \"X\": -5\n}\n");
    EXPECT_TRUE(RemoveProperty("X"));
    // Removing a key that is already gone still succeeds, so callers need not check for it first.
    EXPECT_TRUE(RemoveProperty("X"));
    EXPECT_FALSE(GetPropertyMaybeInt("X").has_value());
}

// A value set again as it is stored leaves the file alone (its inode: a write replaces the file); another
// value, or the same number of another kind, is written.
TEST(Property, SettingTheStoredValueAgainWritesNothing)
{
    ASSERT_TRUE(SetPropertyInt("X", 3));
    ASSERT_TRUE(SetPropertyString("S", "a"));
    // The rows run in order on one file and each text includes what earlier rows left: the third
    // turns 3 into 3.0, the fourth makes it 4, and the fifth adds B in front because keys are
    // sorted.
    const struct {
        const char* name;
        std::function<bool()> set;
        bool written;
        const char* text;
    } cases[] = {
        {"same int", [] { return SetPropertyInt("X", 3); }, false, "{\n    \"S\": \"a\",\n    \"X\": 3\n}\n"},
        {"same string", [] { return SetPropertyString("S", "a"); }, false, "{\n    \"S\": \"a\",\n    \"X\": 3\n}\n"},
        {"same number as a double", [] { return SetPropertyDouble("X", 3.0); }, true, "{\n    \"S\": \"a\",\n    \"X\": 3.0\n}\n"},
        {"another int", [] { return SetPropertyInt("X", 4); }, true, "{\n    \"S\": \"a\",\n    \"X\": 4\n}\n"},
        {"a new key", [] { return SetPropertyBool("B", false); }, true, "{\n    \"B\": false,\n    \"S\": \"a\",\n    \"X\": 4\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat before {};
        ASSERT_EQ(stat(AppFile("config").c_str(), &before), 0);
        EXPECT_TRUE(c.set());
        struct stat after {};
        ASSERT_EQ(stat(AppFile("config").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.written);
        EXPECT_EQ(ReadText(AppFile("config")), c.text);
    }
}

TEST(Property, CustomFilesAreUsedAsGivenAndNeverDeletedByReadsOrWrites)
{
    const std::string path = Halvoren::Test::TestHome() + "/elsewhere/settings.conf";
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_EQ(GetPropertyString("k", "d", path), "d");
    ASSERT_TRUE(SetPropertyString("k", "v", path));
    EXPECT_EQ(ReadText(path), "{\n    \"k\": \"v\"\n}\n");
    EXPECT_EQ(GetPropertyString("k", "d", path), "v");

    WriteText(path, "{broken");
    LogTail log;
    EXPECT_EQ(GetPropertyString("k", "d", path), "d");
    // A setter refuses a file it cannot parse and leaves the text alone, where starting from an
    // empty object would have lost the user's content.
    EXPECT_FALSE(SetPropertyString("k", "w", path));
    EXPECT_EQ(ReadText(path), "{broken");
    EXPECT_TRUE(log.Contains("JSON error parsing file " + path));
    // Removal treats the broken file differently: it returns false as well, but the file is gone
    // afterwards.
    EXPECT_FALSE(RemoveProperty("k", path));
    EXPECT_FALSE(fs::exists(path));
}

TEST(Property, StringLists)
{
    EXPECT_FALSE(FindStringInArrayProperty("alertsRead", "a"));
    EXPECT_TRUE(AddStringToArrayProperty("alertsRead", "a"));
    // Adding the same string twice returns true both times, and a single removal later leaves just
    // b in the list.
    EXPECT_TRUE(AddStringToArrayProperty("alertsRead", "a"));
    EXPECT_TRUE(AddStringToArrayProperty("alertsRead", "b"));
    EXPECT_TRUE(FindStringInArrayProperty("alertsRead", "b"));
    EXPECT_FALSE(FindStringInArrayProperty("alertsRead", "B"));
    EXPECT_TRUE(RemoveStringFromArrayProperty("alertsRead", "a"));
    EXPECT_EQ(ReadText(AppFile("config")), "{\n    \"alertsRead\": [\n        \"b\"\n    ]\n}\n");

    // Removing from a key that does not exist succeeds and stores an empty list under it.
    EXPECT_TRUE(RemoveStringFromArrayProperty("absent", "x"));
    EXPECT_NE(ReadText(AppFile("config")).find("\"absent\": []"), std::string::npos);

    ASSERT_TRUE(SetPropertyString("text", "s"));
    const std::string before = ReadText(AppFile("config"));
    LogTail log;
    // A value that is no list is refused without a log line, while a list holding a non-string
    // logs a type error. Neither file is touched, not even its formatting.
    EXPECT_FALSE(AddStringToArrayProperty("text", "x"));
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(ReadText(AppFile("config")), before);
    WriteText(AppFile("config"), R"({"mixed": ["a", 1]})");
    EXPECT_FALSE(AddStringToArrayProperty("mixed", "x"));
    EXPECT_TRUE(log.Contains("Error getting property (mixed) from configuration file: [json.exception.type_error"));
    EXPECT_EQ(ReadText(AppFile("config")), R"({"mixed": ["a", 1]})");
}

TEST(Property, FileLocationIsTheDataDirectory)
{
    EXPECT_EQ(GetFileLocation(), Halvoren::Test::TestHome() + "/.halvoren");
}
