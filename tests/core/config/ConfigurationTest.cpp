/*
 * Tests the configuration store through real files: which file a key belongs to, how misplaced
 * keys are moved, and what happens when reading, writing or locking fails. Property calls take
 * just a key; the core picks the file, and the storage layer reads or rewrites it under that
 * file's lock. The failure tests share one theme: an operation reports false or the default and
 * leaves existing data as it was, except that malformed JSON is deleted. Some tests change
 * process-wide state and must restore it before they end.
 */
#include <csignal>
#include <filesystem>
#include <future>
#include <sys/resource.h>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ConfigTestFiles.h"
#include "config/ConfigurationStorage.h"
#include "support/LogTail.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace Halvoren::Configuration;
using Halvoren::Test::AppFile;
using Halvoren::Test::LogTail;
using Halvoren::Test::ReadText;
using Halvoren::Test::WriteText;

TEST(ConfigurationCore, RoutesKeysByTableThenPrefixThenGeneralFile)
{
    // The trailing rows mark the limits of the prefix rule: "NativeStream.NDIX" still matches, but
    // bare "NativeStream" does not. "Device.MicName" has a place of its own, while the unlisted
    // "Device.Example" falls through to the general file.
    const std::pair<const char*, const char*> routes[] = {
        {"HostServer", "config-session"},
        {"DeviceTrackingId", "config-session"},
        {"Device.MicName", "config-devices"},
        {"SDRLuminanceNits", "config-devices"},
        {"disableTelemetry", "config"},
        {"NativeStream.NDI.Bandwidth", "config-streams"},
        {"Screenshare.Fps", "config-streams"},
        {"NativeStream.NDIX", "config-streams"},
        {"NativeStream", "config"},
        {"Device.Example", "config"},
        {"", "config"},
    };
    auto& core = ConfigurationCore::Get();
    for (const auto& [key, file] : routes)
        EXPECT_EQ(core.GetFilePathForInternalKey(key), AppFile(file)) << key;
}

TEST(ConfigurationCore, MigrationMovesKeysToTheirFilesWithoutOverwriting)
{
    WriteText(AppFile("config"),
              R"({"HostServer":"moved.example","Device.MicName":"Mic","alertsRead":["a"],"zeta":1})");
    // The destination already has this key, so its value wins and the general file's "Mic" is
    // discarded.
    WriteText(AppFile("config-devices"), R"({"Device.MicName": "Already there"})");
    // Migration runs in the constructor, so both files have to exist before this line.
    ConfigurationCore core;

    EXPECT_EQ(ReadText(AppFile("config")), "{\n    \"alertsRead\": [\n        \"a\"\n    ],\n    \"zeta\": 1\n}\n");
    EXPECT_EQ(json::parse(ReadText(AppFile("config-session"))), json::parse(R"({"HostServer":"moved.example"})"));
    EXPECT_EQ(json::parse(ReadText(AppFile("config-devices"))), json::parse(R"({"Device.MicName":"Already there"})"));
}

TEST(ConfigurationCore, MigrationKeepsKeysWhoseFileCannotBeRead)
{
    WriteText(AppFile("config"), R"({"HostServer":"kept.example"})");
    fs::create_directories(AppFile("config-session")); // exists, cannot be read as a file
    ConfigurationCore core;
    // A key may leave the general file just when its destination can be read; removing it
    // regardless would lose the value.
    EXPECT_EQ(json::parse(ReadText(AppFile("config"))), json::parse(R"({"HostServer":"kept.example"})"));
}

TEST(ConfigurationStorage, SavedFileIsPrettyPrintedWithOneFinalNewline)
{
    // Keys are given out of order on purpose. The output is sorted by byte value, which puts "B"
    // before "a", and non-ASCII text is written as it is rather than escaped.
    const json value = json::parse(R"({"b":{"x":[1,2.5,true,null]},"a":"Grüße","B":""})");
    const std::string path = AppFile("layout");
    ASSERT_TRUE(ConfigurationStorage::SaveFile(path, value));
    EXPECT_EQ(ReadText(path), "{\n"
                              "    \"B\": \"\",\n"
                              "    \"a\": \"Grüße\",\n"
                              "    \"b\": {\n"
                              "        \"x\": [\n"
                              "            1,\n"
                              "            2.5,\n"
                              "            true,\n"
                              "            null\n"
                              "        ]\n"
                              "    }\n"
                              "}\n");
    // Only the file itself is left behind, no temporary sibling.
    int entries = 0;
    // Counts each name containing "layout", so a leftover built from the file's name would raise
    // the total to 2.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        entries += entry.path().filename().string().find("layout") != std::string::npos;
    EXPECT_EQ(entries, 1);
}

TEST(ConfigurationStorage, FailedWriteReportsFalseAndKeepsTheOldFile)
{
    const std::string path = AppFile("config-devices");
    ASSERT_TRUE(ConfigurationStorage::SaveFile(path, json{{"Device.MicName", "Old"}}));
    const std::string before = ReadText(path);

    // A file-size limit makes the write fail half-way, as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    // Ignoring the signal makes a write beyond the limit return an error instead of ending the
    // process.
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    // Lowering just the soft limit allows it to be raised again afterwards. Sixteen bytes are far
    // too few for the 4096-character value.
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
    const bool saved = SetPropertyString("Device.CameraName", std::string(4096, 'c'));
    // Restored before any check runs, because the limit covers every file the process writes.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadText(path), before);
    EXPECT_EQ(GetPropertyString("Device.MicName", ""), "Old");
    // Saving does not create missing parent folders.
    EXPECT_FALSE(ConfigurationStorage::SaveFile(AppFile("missing-folder/x"), json::object()));
}

TEST(ConfigurationStorage, UnreadableFileIsNeitherReadNorReplaced)
{
    const std::string path = AppFile("config-devices");
    // A directory at the file's path can't be read as a file. Unlike malformed content, this must
    // not lead to deletion, since nothing is known about what is there.
    fs::create_directories(path);
    LogTail log;
    EXPECT_EQ(GetPropertyString("Device.MicName", "default"), "default");
    EXPECT_FALSE(SetPropertyString("Device.MicName", "new"));
    EXPECT_FALSE(RemoveProperty("Device.MicName"));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(log.Contains("Cannot read configuration file " + path));
}

TEST(ConfigurationStorage, MalformedApplicationFileIsDeletedAndReadsEmpty)
{
    const std::string path = AppFile("config-devices");
    // Zero bytes are not a JSON document, so an empty file counts as malformed.
    WriteText(path, "");
    LogTail log;
    // Even a read deletes the broken file, which lets the later write start afresh.
    EXPECT_FALSE(GetPropertyMaybeString("Device.MicName").has_value());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(log.Contains("JSON error parsing file " + path + ": "));
    EXPECT_TRUE(log.Contains("WARNING: [Configuration] Removed configuration file " + path + " due to malformed JSON"));

    ASSERT_TRUE(SetPropertyString("Device.MicName", "Mic"));
    EXPECT_EQ(ReadText(path), "{\n    \"Device.MicName\": \"Mic\"\n}\n");
}

TEST(ConfigurationStorage, TypeErrorsAreLoggedAndLeaveTheFileAlone)
{
    const std::string missing = AppFile("nothing-here");
    LogTail log;
    // Erasing a key from a value that isn't an object makes nlohmann::json throw type_error 307;
    // the storage layer catches it, logs it and returns false.
    EXPECT_FALSE(ConfigurationStorage::RemoveProperty(missing, true, "k"));
    EXPECT_TRUE(log.Contains("ERROR  : [Configuration] Error removing property (k) from configuration file: "
                             "[json.exception.type_error.307]"));

    const std::string array = AppFile("config-streams");
    // An array is well-formed JSON, so the file is kept, but it can't take a named property.
    WriteText(array, "[1, 2]");
    EXPECT_FALSE(SetPropertyInt("NativeStream.URL.Port", 5));
    EXPECT_TRUE(log.Contains("Error setting property (NativeStream.URL.Port) in configuration file: "
                             "[json.exception.type_error."));
    EXPECT_EQ(ReadText(array), "[1, 2]");
}

TEST(ConfigurationStorage, WritingSwitchedOffReportsSuccessAndChangesNothing)
{
    SetShouldWriteToDisk(false);
    EXPECT_TRUE(SetPropertyBool("disableTelemetry", true));
    // Switched back on at once, as the setting outlives this call and other tests depend on
    // writing.
    SetShouldWriteToDisk(true);
    // Passes both when the file is absent and when it exists without the key.
    EXPECT_FALSE(fs::exists(AppFile("config")) && ReadText(AppFile("config")).find("disableTelemetry") != std::string::npos);
}

TEST(ConfigurationCore, AFileLockHeldTooLongMakesOperationsFail)
{
    ASSERT_TRUE(SetPropertyString("HostServer", "h"));
    auto& core = ConfigurationCore::Get();
    std::promise<void> locked;
    std::promise<void> release;
    // The lock is held by a second thread so that the calls below meet real contention. Until the
    // join, use EXPECT rather than ASSERT: an early return would destroy a running thread object
    // and terminate the process.
    std::thread holder([&] {
        std::lock_guard hold(core.LockForFile(AppFile("config-session")));
        locked.set_value();
        release.get_future().wait();
    });
    // Waits until the lock is really held; otherwise the first call could slip in before it.
    locked.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RemoveProperty("HostServer"));
    EXPECT_FALSE(SetPropertyString("HostServer", "x"));
    EXPECT_EQ(GetPropertyString("HostServer", "default"), "default");
    // The bound covers the three blocked calls together, about 97 ms each on average, so giving up
    // immediately would fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
    // Other files have locks of their own.
    EXPECT_TRUE(SetPropertyString("Device.MicName", "m"));
    // Must come before the join, since the holder waits for this signal and joining first would
    // hang.
    release.set_value();
    holder.join();
    // The original value shows that the failed removal and write were dropped, not carried out
    // later.
    EXPECT_EQ(GetPropertyString("HostServer", "default"), "h");
}
