/*
 * Checks that a chat message gives the same record whether it is read from the REST form or from
 * the event form, and which objects are turned down. Each case is loaded by name from chat.json,
 * passed to Create or CreateFromEvent, and comes back as an optional that is empty on rejection.
 * Two kinds of bad input are kept apart: some cost the whole record, others only leave a default
 * in the member they concern.
 */
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "backend/model/ChatMessageEntity.h"

namespace Halvoren::Backend {
namespace {

ChatMessageEntity FullMessage()
{
    ChatMessageEntity message;
    message.id = "m-81c2";
    message.profileId = "u-17";
    message.profileDisplayName = "Noor";
    message.sessionId = "s-4";
    message.sessionTime = 125;
    message.content = "Can we see the last take again?";
    message.createdAt = Fixtures::LocalTime("2024-06-11T14:03:07.512Z");
    // This text has no milliseconds while createdAt has .512, so both spellings of a time have to
    // parse. deletedAt is not set here and must stay invalid for the comparison to hold.
    message.updatedAt = Fixtures::LocalTime("2024-06-11T14:03:07Z");
    return message;
}

TEST(ChatMessageEntityTest, BothFormsGiveTheSameRecord)
{
    const auto rest = ChatMessageEntity::Create(Fixtures::Load("chat.json", "rest"));
    const auto event = ChatMessageEntity::CreateFromEvent(Fixtures::Load("chat.json", "event"));
    ASSERT_TRUE(rest.has_value());
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(*rest, FullMessage());
    EXPECT_EQ(*event, FullMessage());
    // QDateTime equality compares instants, not time specs, so the comparisons above would also
    // pass for a UTC value; the conversion to local time needs its own check.
    EXPECT_EQ(rest->createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(rest->createdAt.time().msec(), 512);
    EXPECT_FALSE(rest->deletedAt.isValid());
}

TEST(ChatMessageEntityTest, RequiredMembers)
{
    struct Case {
        const char* name;
        bool fromEvent;
        bool accepted;
    };
    // The two forms differ on blanks: rest_profile_empty is accepted, while event_empty_name is
    // rejected just like event_without_name.
    const Case cases[] = {
        {"rest_without_profile", false, false},
        {"rest_profile_string", false, false},
        {"rest_profile_empty", false, true},
        {"rest_empty_id", false, false},
        {"rest_numeric_id", false, false},
        {"empty", false, false},
        {"event", false, false}, // camelCase keys are not the REST form
        {"rest", true, false},   // nor the other way round
        {"event_without_name", true, false},
        {"event_empty_name", true, false},
        {"empty", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.fromEvent ? " as event" : " as REST"));
        const QJsonObject object = Fixtures::Load("chat.json", c.name);
        const auto message = c.fromEvent ? ChatMessageEntity::CreateFromEvent(object) : ChatMessageEntity::Create(object);
        EXPECT_EQ(message.has_value(), c.accepted);
    }
}

TEST(ChatMessageEntityTest, WrongTypesTakeDefaults)
{
    const auto message = ChatMessageEntity::Create(Fixtures::Load("chat.json", "rest_bad_values"));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->profileDisplayName, "");
    EXPECT_EQ(message->sessionTime, 0);
    EXPECT_EQ(message->content, "");
    EXPECT_FALSE(message->createdAt.isValid());
    EXPECT_FALSE(message->updatedAt.isValid());
}

} // namespace
} // namespace Halvoren::Backend
