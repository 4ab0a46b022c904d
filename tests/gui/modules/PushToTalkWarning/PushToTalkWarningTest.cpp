// When the push-to-talk reminder is made: never by default (nothing stores the opt-out as false), and
// never for a stored key that names no key, which is logged instead of stopping the room.
#include <gtest/gtest.h>

#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "modules/PushToTalkWarning/PushToTalkWarningController.h"
#include "support/LogTail.h"

namespace Config = Halvoren::Configuration;

namespace {

TEST(PushToTalkWarningTest, NoReminderByDefaultOrForAMalformedKey)
{
    Halvoren::Test::LogTail log;
    Config::RemoveProperty(Config::PushToTalkNotificationDisabledConfigKey);
    EXPECT_EQ(PushToTalkWarningController::Create(nullptr, "16777248"), nullptr) << "nothing stored: off";
    EXPECT_FALSE(log.Contains("malformed"));

    Config::SetPropertyBool(Config::PushToTalkNotificationDisabledConfigKey, false);
    for (const std::string key : {"", "abc", "12x", "99999999999999999999"}) {
        EXPECT_EQ(PushToTalkWarningController::Create(nullptr, key), nullptr) << key;
        EXPECT_TRUE(log.Contains("No reminder for the malformed push-to-talk key \"" + key + "\"")) << key;
    }
    EXPECT_EQ(PushToTalkWarningController::Create(nullptr, "16777248"), nullptr) << "a key but no window";
    Config::RemoveProperty(Config::PushToTalkNotificationDisabledConfigKey);
}

} // namespace
