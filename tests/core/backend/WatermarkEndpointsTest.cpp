// The watermark endpoint against the local fake service.
#include <QJsonArray>
#include <gtest/gtest.h>

#include "FakeServiceFixture.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

QJsonObject Watermark(const char* id, const char* content, const char* expires)
{
    return QJsonObject{{"id", id}, {"content", content}, {"contentType", "image/png"}, {"expiresAt", expires}};
}

// Joins the ids into one string, so a single comparison covers the count, the order and the
// dropped elements.
std::string Ids(const std::vector<WatermarkEntity>& watermarks)
{
    std::string ids;
    for (const auto& watermark : watermarks)
        ids += watermark.id + ";";
    return ids;
}

using WatermarkEndpointsTest = FakeServiceFixture;

} // namespace

TEST_F(WatermarkEndpointsTest, ListInTheServiceOrder)
{
    // The ids are compared only when the outcome is "ok". In the first case w2 stays although it
    // expired in 2001, while w1 with its empty content and the bare string are dropped, leaving
    // "w2;w3;". An empty array is a valid answer; a missing list or one that is not an array is an
    // error even under status 200.
    const struct {
        const char* name;
        FakeResponse reply;
        std::string outcome;
        std::string ids;
    } cases[] = {
        // Expired images come back like any other; a broken element is dropped.
        {"list",
         FakeResponse::Data(QJsonObject{{"watermarks", QJsonArray{Watermark("w2", "R0lGOD", "2001-01-01T00:00:00Z"),
                                                                  Watermark("w1", "", "2030-01-01T00:00:00Z"), "text",
                                                                  Watermark("w3", "iVBOR", "2030-01-01T00:00:00Z")}}}),
         "ok", "w2;w3;"},
        {"empty", FakeResponse::Data(QJsonObject{{"watermarks", QJsonArray{}}}), "ok", ""},
        {"not an array", FakeResponse::Data(QJsonObject{{"watermarks", QJsonObject{{"id", "w1"}}}}), UnknownContent(200),
         ""},
        {"no list", FakeResponse::Data(QJsonObject{{"items", QJsonArray{}}}), UnknownContent(200), ""},
        {"no data", FakeResponse{200, "{}", {}}, UnknownContent(200), ""},
        {"refused", FakeResponse::Errors(QJsonObject{{"code", "forbidden"}, {"message", "No watermarks"}}, 403),
         "forbidden|No watermarks|403", ""},
        {"outage", FakeResponse{503, "<html/>", {}}, UnknownContent(503), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.reply);
        // The slash and the question mark must be escaped, giving r%2F1%3F. Left as they are, the
        // slash would split the room id into two path segments and the question mark would start a
        // query.
        auto watermarks = api->GetWatermarks("r/1?");
        EXPECT_EQ(Describe(watermarks), c.outcome);
        if (c.outcome == "ok") {
            // Read only on success, since result() on a failed QFuture rethrows its exception.
            EXPECT_EQ(Ids(watermarks.result()), c.ids);
        }
        const ReceivedRequest request = TakeRequest();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/admin-api/api/rooms/r%2F1%3F/watermarks");
    }
}
