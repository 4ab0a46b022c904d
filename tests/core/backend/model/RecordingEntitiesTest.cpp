/*
 * Checks the records around recordings: the recording itself, attached devices, stream
 * configurations, two kinds of auth token, and sidecars with their limit. Each case of
 * recordings.json goes through the Create of its type, and the optional result is compared with a
 * full record or expected to be empty. Much of the checking concerns the line between a member
 * that may be absent and one that rejects the object.
 */
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "backend/model/RecordingEntities.h"

namespace Halvoren::Backend {
namespace {

QJsonObject RecordingFixture(const char* name)
{
    return Fixtures::Load("recordings.json", name);
}

TEST(RecordingEntitiesTest, Recordings)
{
    const auto recording = RecordingEntity::Create(RecordingFixture("recording"));
    ASSERT_TRUE(recording.has_value());
    // The members are given by position, so a change in their order in RecordingEntity has to be
    // followed here. The two {} are default QDateTimes, which are invalid; stoppedAt and deletedAt
    // are expected to be so below.
    const RecordingEntity expected{"rec-1",
                                   "janus-88",
                                   "u-17",
                                   "r-1",
                                   "Session 3",
                                   Fixtures::LocalTime("2024-06-11T14:03:07.250Z"),
                                   {},
                                   Fixtures::LocalTime("2024-06-11T14:03:00Z"),
                                   {},
                                   Fixtures::LocalTime("2024-06-11T14:03:05.100Z"),
                                   true};
    EXPECT_EQ(*recording, expected);
    // Equality of QDateTime looks at the instant alone, so the local time spec is checked
    // separately.
    EXPECT_EQ(recording->startedAt.timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(recording->stoppedAt.isValid());
    EXPECT_FALSE(recording->deletedAt.isValid());

    for (const char* name : {"recording_no_id", "recording_empty_id", "empty"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(RecordingEntity::Create(RecordingFixture(name)));
    }
}

TEST(RecordingEntitiesTest, DevicesConfigsAndTokens)
{
    EXPECT_EQ(DeviceAttachEntity::Create(RecordingFixture("device")),
              (DeviceAttachEntity{"u-1", "u-2", "Living room", "dc-9", true}));
    // Missing members read as "" and false as long as the object has something to offer; the empty
    // object below gives no record.
    EXPECT_EQ(DeviceAttachEntity::Create(RecordingFixture("device_partial")), (DeviceAttachEntity{"", "", "Living room", "", false}));
    EXPECT_FALSE(DeviceAttachEntity::Create(RecordingFixture("empty")));

    EXPECT_EQ(StreamConfigEntity::Create(RecordingFixture("stream_config")),
              (StreamConfigEntity{"live_8c1e2f", "wss://media.example.test/janus"}));
    // A key of the wrong type counts as no key and the record survives, but without the URL there
    // is no record at all.
    EXPECT_EQ(StreamConfigEntity::Create(RecordingFixture("stream_config_numeric_key")),
              (StreamConfigEntity{std::nullopt, "wss://media.example.test/janus"}));
    EXPECT_FALSE(StreamConfigEntity::Create(RecordingFixture("stream_config_no_url")));

    EXPECT_EQ(IntegrationsAuthTokenEntity::Create(RecordingFixture("integration_token")), IntegrationsAuthTokenEntity{"box-token"});
    // An empty token is still a token and is accepted, whereas null, a number or a missing member
    // is not.
    EXPECT_EQ(IntegrationsAuthTokenEntity::Create(RecordingFixture("integration_token_empty")), IntegrationsAuthTokenEntity{""});
    EXPECT_FALSE(IntegrationsAuthTokenEntity::Create(RecordingFixture("integration_token_null")));
    EXPECT_EQ(SidecarAuthTokenEntity::Create(RecordingFixture("sidecar_token")), SidecarAuthTokenEntity{"sc-token"});
    EXPECT_FALSE(SidecarAuthTokenEntity::Create(RecordingFixture("sidecar_token_number")));
    EXPECT_FALSE(SidecarAuthTokenEntity::Create(RecordingFixture("empty")));
}

TEST(RecordingEntitiesTest, Sidecars)
{
    EXPECT_EQ(SidecarEntity::Create(RecordingFixture("sidecar")),
              (SidecarEntity{"sc-1", "u-1", "r-1", "https://sc.example.test", "wss://sc.example.test/ws"}));
    // The second URL is optional and becomes nullopt, while a missing owner rejects the sidecar.
    EXPECT_EQ(SidecarEntity::Create(RecordingFixture("sidecar_no_ws")),
              (SidecarEntity{"sc-1", "u-1", "r-1", "https://sc.example.test", std::nullopt}));
    EXPECT_FALSE(SidecarEntity::Create(RecordingFixture("sidecar_no_owner")));

    struct Case {
        const char* name;
        std::optional<SidecarListEntity> expected;
    };
    // A missing member and a member of the wrong type are treated differently. Without the list or
    // the limit there is no record, but a limit sent as a string reads as 0 and a list that is no
    // array reads as empty.
    const Case cases[] = {
        {"sidecars", SidecarListEntity{2, {"a", "b", "c"}}},
        {"sidecars_missing_list", std::nullopt},
        {"sidecars_missing_limit", std::nullopt},
        {"sidecars_limit_string", SidecarListEntity{0, {"a"}}},
        {"sidecars_limits_not_object", std::nullopt},
        {"sidecars_list_not_array", SidecarListEntity{3, {}}},
        {"empty", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals covers both questions at once: nullopt equals only nullopt, and two
        // records must agree in their members.
        EXPECT_EQ(SidecarListEntity::Create(RecordingFixture(c.name)), c.expected);
    }
    // Three sidecars against a limit of 2 count as reached; no sidecars against a limit of 3 do
    // not.
    EXPECT_TRUE(SidecarListEntity::Create(RecordingFixture("sidecars"))->IsLimitReached());
    EXPECT_FALSE(SidecarListEntity::Create(RecordingFixture("sidecars_list_not_array"))->IsLimitReached());
}

} // namespace
} // namespace Halvoren::Backend
