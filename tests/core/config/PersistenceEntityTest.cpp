/*
 * Checks how versioned settings objects are written to disk and read back, using two small entity
 * types in place of real ones. Writing adds the entity's name and version to its own JSON. Reading
 * checks that envelope first, passes older versions through the entity's migration if it has one,
 * and then hands the object to FromJson. A refusal at any stage gives an empty optional and a log
 * line, which the tests look for.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "config/PersistenceEntity.h"
#include "support/LogTail.h"

namespace fs = std::filesystem;
using namespace Halvoren::Configuration;
using Halvoren::Test::LogTail;
using Halvoren::Test::ReadText;
using Halvoren::Test::WriteText;

namespace {

// A settings entity that can migrate, like the video card's; the test decides whether it can.
struct CardEntity {
    static constexpr char EntityName[] = "DeckLinkConfig";
    static constexpr int CurrentVersion = 1;
    static constexpr char DefaultFileName[] = "decklink-config";
    // Shared by all uses of the type in the process, so a test that turns it off has to turn it on
    // again.
    static inline bool canMigrate = true;

    int port = 0;

    QJsonObject ToJson() const { return QJsonObject{{"port", port}}; }
    static std::optional<CardEntity> FromJson(const QJsonObject& object)
    {
        // Without this refusal an old object that skipped migration would read as port 0 and look
        // like a success.
        if (!object.contains("port"))
            return std::nullopt;
        return CardEntity{object.value("port").toInt()};
    }
    static std::optional<QJsonObject> MigrateToCurrentVersion(const QJsonObject& object, int)
    {
        if (!canMigrate)
            return std::nullopt;
        // Only oldPort feeds the new port, so a port read from a text that has just oldPort proves
        // that migration ran: {"oldPort":4} becomes port 4.
        QJsonObject migrated = object;
        migrated["port"] = object.value("oldPort").toInt();
        return migrated;
    }
};

// One without a migration step, like the capture device's.
struct DeviceEntity {
    static constexpr char EntityName[] = "DeviceConfig";
    static constexpr int CurrentVersion = 1;
    static constexpr char DefaultFileName[] = "device-config";

    std::string name;

    QJsonObject ToJson() const { return QJsonObject{{"name", QString::fromStdString(name)}}; }
    static std::optional<DeviceEntity> FromJson(const QJsonObject& object)
    {
        return DeviceEntity{object.value("name").toString().toStdString()};
    }
};

std::string Named(const std::string& name)
{
    return Halvoren::Test::TestHome() + "/" + name;
}

} // namespace

TEST(PersistenceEntity, DefaultFileRoundTrip)
{
    const std::string path = GetInternalFilePath("decklink-config");
    EXPECT_EQ(path, Halvoren::Test::TestHome() + "/.halvoren/decklink-config.json");
    LogTail log;
    // An empty path stands for the entity's default file. That file does not exist yet, and the
    // log shows its content as null.
    EXPECT_FALSE(ReadFromDisk<CardEntity>("").has_value());
    EXPECT_TRUE(log.Contains("Error parsing configuration JSON (" + path + "): null"));

    ASSERT_TRUE(WriteToDisk(CardEntity{7}, ""));
    // The keys come out in alphabetical order, with the envelope's two beside the entity's own
    // port.
    EXPECT_EQ(ReadText(path), "{\n    \"entityName\": \"DeckLinkConfig\",\n    \"entityVersion\": 1,\n    \"port\": 7\n}\n");
    const auto read = ReadFromDisk<CardEntity>("");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->port, 7);

    // The parent folder is not created on the way, so the write fails and reports it by returning
    // false.
    EXPECT_FALSE(WriteToDisk(CardEntity{1}, Named("missing-folder/x.hvc-decklink")));
}

TEST(PersistenceEntity, EnvelopeDecidesWhatIsRead)
{
    struct Case {
        const char* text;
        std::optional<int> port;
        const char* logged;
    };
    // A missing name is accepted, a different one is not. Version 2 is newer than the current 1
    // and is refused. The text "1", the fraction 1.5 and -3 do not count as the current version,
    // so those rows are migrated and their port comes from oldPort.
    const Case cases[] = {
        {R"({"entityName":"NDIConfig","entityVersion":1,"port":1})", std::nullopt,
         "[PersistenceEntity] Tried to read file DeckLinkConfig but encountered NDIConfig"},
        {R"({"entityVersion":1,"port":2})", 2, nullptr},
        {R"({"entityName":"DeckLinkConfig","entityVersion":2,"port":3})", std::nullopt,
         "Tried to read file DeckLinkConfig with ver. 2 (current ver. 1)"},
        {R"({"entityName":"DeckLinkConfig","entityVersion":"1","oldPort":4})", 4, nullptr},
        {R"({"entityName":"DeckLinkConfig","entityVersion":1.5,"oldPort":5})", 5, nullptr},
        {R"({"entityName":"DeckLinkConfig","entityVersion":-3,"oldPort":6})", 6, nullptr},
        {"[1, 2]", std::nullopt, "[Configuration] Error parsing configuration JSON ("},
        {"{broken", std::nullopt, "[Configuration] Error reading configuration file: "},
    };
    const std::string path = Named("card.hvc-decklink");
    for (const auto& c : cases) {
        WriteText(path, c.text);
        LogTail log;
        const auto read = ReadFromDisk<CardEntity>(path);
        EXPECT_EQ(read ? std::optional<int>(read->port) : std::nullopt, c.port) << c.text;
        if (c.logged)
            EXPECT_TRUE(log.Contains(c.logged)) << c.text << "\n" << log.Text();
        else
            EXPECT_EQ(log.Text(), "") << c.text;
        EXPECT_EQ(ReadText(path), c.text) << "a refused file is left as it was";
    }
    // The log shows the parsed document in compact form, so the space after the comma is gone.
    WriteText(path, "[1, 2]");
    LogTail log;
    ReadFromDisk<CardEntity>(path);
    EXPECT_TRUE(log.Contains("Error parsing configuration JSON (" + path + "): [1,2]"));
}

TEST(PersistenceEntity, MigrationFailureAndEntitiesWithoutMigration)
{
    const std::string path = Named("old.hvc-decklink");
    // With no entityVersion the file counts as version 0, as the log line below confirms.
    WriteText(path, R"({"oldPort": 9})");
    CardEntity::canMigrate = false;
    LogTail log;
    EXPECT_FALSE(ReadFromDisk<CardEntity>(path).has_value());
    CardEntity::canMigrate = true;
    EXPECT_TRUE(log.Contains("Could not migrate file DeckLinkConfig from ver. 0 (current ver. 1)"));

    // The same quoted version sends a CardEntity to migration. DeviceEntity has no such step, so
    // its object is read as it stands.
    WriteText(path, R"({"entityName":"DeviceConfig","entityVersion":"1","name":"Cam"})");
    const auto device = ReadFromDisk<DeviceEntity>(path);
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(device->name, "Cam");
}
