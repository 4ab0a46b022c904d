/*
 * Checks connectivity statistics, watermarks and stream keys as read from stats_watermark.json.
 * Each Create gives an optional, and the tests separate three outcomes: a full record, a record
 * with defaults where a value was unusable, and none at all. Expiry times get special attention,
 * because a watermark keeps the offset it was sent with.
 */
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "backend/model/StatsWatermarkEntities.h"

namespace Halvoren::Backend {
namespace {

QJsonObject WatermarkFixture(const char* name)
{
    return Fixtures::Load("stats_watermark.json", name);
}

TEST(StatsWatermarkEntitiesTest, ConnectivityStats)
{
    const auto stats = ConnectivityStatsEntity::Create(WatermarkFixture("stats"));
    ASSERT_TRUE(stats.has_value());
    // The doubles can be compared exactly because 2450.5 and 18000.0 have exact binary forms.
    EXPECT_EQ(*stats, (ConnectivityStatsEntity{"2024-06-11T14:03:07.512Z", "cs-1", "camera-u17", 2450.5, 18000.0, 12,
                                               48, "wifi", "linux", "Debian GNU/Linux 12", "6.1.0", "x86_64", "23.5",
                                               "41.0"}));

    const auto wrong = ConnectivityStatsEntity::Create(WatermarkFixture("stats_wrong_types"));
    ASSERT_TRUE(wrong.has_value());
    // What the reply lacks reads as 0, not as the "not measured" of a fresh local sample.
    EXPECT_EQ(*wrong, (ConnectivityStatsEntity{"", "cs-2", "", 0.0, 0.0, 0, 0, "", "", "", "", "", "", ""}));

    // The id is the member that decides: wrong types elsewhere gave a record above, an empty id
    // gives none.
    EXPECT_FALSE(ConnectivityStatsEntity::Create(WatermarkFixture("stats_empty_id")));
    EXPECT_FALSE(ConnectivityStatsEntity::Create(WatermarkFixture("empty")));
}

TEST(StatsWatermarkEntitiesTest, Watermarks)
{
    const auto utc = WatermarkEntity::Create(WatermarkFixture("watermark"));
    ASSERT_TRUE(utc.has_value());
    EXPECT_EQ(utc->expiresAt, QDateTime(QDate(2024, 6, 11), QTime(15, 0), Qt::UTC));
    EXPECT_EQ(utc->expiresAt.timeSpec(), Qt::UTC);

    // An offset is kept as sent, not converted.
    const auto offset = WatermarkEntity::Create(WatermarkFixture("watermark_offset"));
    ASSERT_TRUE(offset.has_value());
    EXPECT_EQ(offset->content, "data:image/png;base64,iVBORw0KGgo=");
    // 7200 seconds are two hours, so this value shows 17:00 where the other shows 15:00 UTC. The
    // next comparison holds all the same, since QDateTime compares instants; that is why the
    // offset is checked by itself.
    EXPECT_EQ(offset->expiresAt.offsetFromUtc(), 7200);
    EXPECT_EQ(offset->expiresAt, utc->expiresAt);

    for (const char* name : {"watermark_no_expiry", "watermark_bad_expiry"}) {
        SCOPED_TRACE(name);
        const auto watermark = WatermarkEntity::Create(WatermarkFixture(name));
        ASSERT_TRUE(watermark.has_value());
        // A missing or unreadable expiry leaves an invalid time and keeps the watermark, so a
        // reader of expiresAt has to check isValid first.
        EXPECT_FALSE(watermark->expiresAt.isValid());
    }
    EXPECT_FALSE(WatermarkEntity::Create(WatermarkFixture("watermark_empty_type")));
    EXPECT_FALSE(WatermarkEntity::Create(WatermarkFixture("watermark_numeric_content")));
    EXPECT_FALSE(WatermarkEntity::Create(WatermarkFixture("empty")));

    const auto list = WatermarkListEntity::Create(WatermarkFixture("watermarks"));
    ASSERT_TRUE(list.has_value());
    // Stops the test before the indexing below if the list is shorter than expected.
    ASSERT_EQ(list->watermarks.size(), 2u);
    EXPECT_EQ(list->watermarks[0].id, "w1");
    EXPECT_EQ(list->watermarks[1].id, "w2");
    const auto none = WatermarkListEntity::Create(WatermarkFixture("watermarks_empty"));
    ASSERT_TRUE(none.has_value());
    // An empty array is a valid answer with no watermarks, unlike a missing member or an object in
    // its place, which give no list.
    EXPECT_TRUE(none->watermarks.empty());
    for (const char* name : {"watermarks_object", "watermarks_missing", "empty"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WatermarkListEntity::Create(WatermarkFixture(name)));
    }
}

TEST(StatsWatermarkEntitiesTest, StreamKeys)
{
    struct Case {
        const char* name;
        std::optional<StreamKeyEntity> expected;
    };
    // Null and a number both lead to a default record, not to a rejection; among these cases only
    // the empty object gives nullopt.
    const Case cases[] = {
        {"stream_key", StreamKeyEntity{"live_8c1e2f"}},
        {"stream_key_null", StreamKeyEntity{}},
        {"stream_key_empty", StreamKeyEntity{""}},
        {"stream_key_number", StreamKeyEntity{}},
        {"empty", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StreamKeyEntity::Create(WatermarkFixture(c.name)), c.expected);
    }

    EXPECT_EQ(StreamKeyInfoEntity::Create(WatermarkFixture("stream_key_info")), (StreamKeyInfoEntity{"u-17", "dev-3"}));
    // Both ids are required, so there is no half-filled record.
    EXPECT_FALSE(StreamKeyInfoEntity::Create(WatermarkFixture("stream_key_info_no_device")));
    EXPECT_FALSE(StreamKeyInfoEntity::Create(WatermarkFixture("empty")));
}

} // namespace
} // namespace Halvoren::Backend
