// The core's log and configuration for native code: messages written as they stand, values through
// the core's own files or a storage of its own, and the typed accessors' defaults.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "HVConfig.h"
#include "HVLogger.h"
#include "config/Configuration.h"
#include "support/LogTail.h"

namespace {

using Halvoren::Test::LogTail;

TEST(HVLoggerTest, WritesTheMessageAsItStandsAtItsLevelAndCategory)
{
    LogTail log;
    HVLogger::info(QStringLiteral("100% done, %d of %s"));
    HVLogger::error(QStringLiteral("Update failed"), QStringLiteral("Updater"));
    HVLogger::debug(QStringLiteral("debug only"));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Cocoa"), std::string::npos) << text;
    EXPECT_NE(text.find("100% done, %d of %s"), std::string::npos) << text;
    EXPECT_NE(text.find("Updater"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR"), std::string::npos) << text;
}

TEST(HVConfigTest, ValuesKeysAndLocations)
{
    const HVConfig config;
    // The lower 32 bits of a value too wide for the store.
    EXPECT_TRUE(config.setIntValue(4294967297ll, QStringLiteral("FacadeInt")));
    EXPECT_EQ(config.intValue(QStringLiteral("FacadeInt")), 1);
    EXPECT_TRUE(config.setIntValue(-2, QStringLiteral("FacadeInt")));
    EXPECT_EQ(config.intValue(QStringLiteral("FacadeInt")), -2);
    EXPECT_TRUE(config.setStringValue(QStringLiteral("\xc3\xa9t\xc3\xa9"), QStringLiteral("FacadeText")));
    EXPECT_EQ(config.stringValue(QStringLiteral("FacadeText")), QStringLiteral("\xc3\xa9t\xc3\xa9"));
    // A value of another kind reads as absent.
    EXPECT_EQ(config.boolValue(QStringLiteral("FacadeText")), std::nullopt);
    config.removeValueForKey(QStringLiteral("FacadeText"));
    EXPECT_EQ(config.stringValue(QStringLiteral("FacadeText")), std::nullopt);
    ASSERT_TRUE(HVConfig::locationPath().has_value());
    EXPECT_EQ(*HVConfig::locationPath(), QString::fromStdString(Halvoren::Configuration::GetFileLocation()));

    // A storage of its own keeps its single values apart; arrays stay in the core's own files.
    const QTemporaryDir folder;
    const QString own = folder.path() + QStringLiteral("/facade-own.json");
    const HVConfig custom(own);
    EXPECT_TRUE(custom.setBoolValue(true, QStringLiteral("FacadeFlag")));
    EXPECT_EQ(custom.boolValue(QStringLiteral("FacadeFlag")), true);
    EXPECT_EQ(config.boolValue(QStringLiteral("FacadeFlag")), std::nullopt);
    EXPECT_TRUE(config.arrayAddString(QStringLiteral("4.3"), QStringLiteral("FacadeArray")));
    EXPECT_TRUE(custom.arrayContainsString(QStringLiteral("4.3"), QStringLiteral("FacadeArray")));
    EXPECT_TRUE(custom.arrayRemoveString(QStringLiteral("4.3"), QStringLiteral("FacadeArray")));
    EXPECT_FALSE(config.arrayContainsString(QStringLiteral("4.3"), QStringLiteral("FacadeArray")));
}

TEST(ConfigStorageTest, AnAbsentKeyTakesTheDefaultOnceAndAnAbsentValueRemovesIt)
{
    const HVConfig config;
    config.removeValueForKey(QStringLiteral("FacadeDefault"));
    const ConfigStorage<int> storage(QStringLiteral("FacadeDefault"), 7);
    EXPECT_EQ(storage.get(), 7);
    // Written by the first read: the store holds it now.
    EXPECT_EQ(config.intValue(QStringLiteral("FacadeDefault")), 7);
    config.setIntValue(9, QStringLiteral("FacadeDefault"));
    EXPECT_EQ(storage.get(), 9);

    const OptionalConfigStorage<QString> optional(QStringLiteral("FacadeOptional"));
    optional.set(QStringLiteral("x"));
    EXPECT_EQ(optional.get(), QStringLiteral("x"));
    optional.set(std::nullopt);
    EXPECT_EQ(config.stringValue(QStringLiteral("FacadeOptional")), std::nullopt);
    EXPECT_EQ(optional.get(), std::nullopt);
}

} // namespace
